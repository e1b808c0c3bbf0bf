// The notation's reference, asmdos/README.md: every example line or block in
// it is assembled at 1000 and must give the words written beside it.
//
// A table row whose first cell is a code span is an example: that cell is the
// line ("\|" stands for "|") and the second cell, a code span, its words. A
// block fenced as ```asmdos is an example text, and the first line after it
// that is not empty reads "Words: `...`".
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "support.h"

using namespace asmdos;

namespace {

struct example {
    int line;  // in the README
    std::string text;
    std::string words;  // as written: hexadecimal words separated by blanks
};

// The code span that begins `cell` (after blanks), or false.
bool codespan(const std::string &cell, std::string &code) {
    size_t open = cell.find_first_not_of(' ');
    if (open == std::string::npos || cell[open] != '`') return false;
    size_t close = cell.find('`', open + 1);
    if (close == std::string::npos) return false;
    code = cell.substr(open + 1, close - open - 1);
    return true;
}

std::vector<std::string> cells(const std::string &row) {
    std::vector<std::string> result;
    std::string cell;
    for (size_t i = 1; i < row.size(); ++i) {
        if (row[i] == '\\' && i + 1 < row.size() && row[i + 1] == '|') {
            cell += '|';
            ++i;
        } else if (row[i] == '|') {
            result.push_back(cell);
            cell.clear();
        } else {
            cell += row[i];
        }
    }
    return result;
}

// The examples of the README; a row or block whose words cannot be read is
// reported as a failure.
std::vector<example> examples(const std::string &readme) {
    std::vector<example> found;
    std::istringstream in(readme);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        std::string text, words;
        if (line.rfind("| `", 0) == 0) {
            std::vector<std::string> row = cells(line);
            if (row.size() < 2 || !codespan(row[0], text) || !codespan(row[1], words))
                ADD_FAILURE() << "README line " << number << ": no words in " << line;
            found.push_back({number, text, words});
        } else if (line == "```asmdos") {
            int start = number;
            while (std::getline(in, line) && (++number, line != "```")) text += line + "\n";
            while (std::getline(in, line) && (++number, line.empty())) {}
            if (line.rfind("Words: ", 0) != 0 || !codespan(line.substr(7), words))
                ADD_FAILURE() << "README line " << number << ": a block without its words";
            found.push_back({start, text, words});
        }
    }
    return found;
}

// The words that `text` assembles to at 1000, as the README writes them.
std::string assembled(const std::string &text) {
    assembler a;
    std::vector<unsigned char> memory(0x400, 0);
    a.usememory(memory.data(), static_cast<uint32_t>(memory.size()), 0x1000);
    int end = a.asmem(reinterpret_cast<instr *>(memory.data()), text.c_str());
    if (a.status != outcome::done) return "(left the memory)";
    std::string words;
    for (uint32_t at = 0; at + 4 <= static_cast<uint32_t>(end) - 0x1000; at += 4) {
        instr w;
        std::memcpy(&w, memory.data() + at, sizeof w);
        char hexword[10];
        std::snprintf(hexword, sizeof hexword, "%08X", w);
        words += (words.empty() ? "" : " ") + std::string(hexword);
    }
    return words;
}

}  // namespace

TEST(readme, everyexampleassemblestoitswords) {
    std::string readme = readfile(ASMDOS_README);
    ASSERT_FALSE(readme.empty()) << "cannot read " << ASMDOS_README;
    std::vector<example> found = examples(readme);
    EXPECT_FALSE(found.empty());
    for (const example &e : found)
        EXPECT_EQ(assembled(e.text), e.words) << "README line " << e.line << ": " << e.text;
}
