#include "statement.h"

#include <cctype>
#include <iterator>
#include <string_view>

namespace dosbuild {

namespace {

bool starts_with(const std::string &s, const std::string &p) {
    return s.compare(0, p.size(), p) == 0;
}

bool ends_with(const std::string &s, const std::string &p) {
    return s.size() >= p.size() && s.compare(s.size() - p.size(), p.size(), p) == 0;
}

// "nN: db 'NAME'", the name line of a dictionary header.
bool header_name_line(const std::string &text, Statement &out) {
    size_t i = 1;
    if (text.empty() || text[0] != 'n') return false;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
    if (i == 1 || text.compare(i, 6, ": db '") != 0) return false;
    size_t open = i + 6;
    if (text.size() < open + 1 || text.back() != '\'') return false;
    out.label = text.substr(0, i);
    out.op = "db";
    out.verbatim = true;
    out.bytes.assign(text.begin() + static_cast<long>(open), text.end() - 1);
    return true;
}

// ' db "TEXT",0', the line of an ascii directive.
bool ascii_line(const std::string &text, Statement &out) {
    const std::string head = " db \"", tail = "\",0";
    if (!starts_with(text, head) || !ends_with(text, tail) ||
        text.size() < head.size() + tail.size())
        return false;
    out.op = "db";
    out.verbatim = true;
    out.bytes.assign(text.begin() + static_cast<long>(head.size()),
                     text.end() - static_cast<long>(tail.size()));
    out.bytes.push_back(0);
    return true;
}

// Moves toks[begin, end) into a new operand of out.
void take_arg(std::vector<Token> &toks, size_t begin, size_t end, Statement &out) {
    const auto first = toks.begin() + static_cast<long>(begin);
    const auto last = toks.begin() + static_cast<long>(end);
    out.args.emplace_back(std::make_move_iterator(first), std::make_move_iterator(last));
}

// Moves toks[from, end) into out.args, one operand per run of tokens
// between commas outside [ ] and ( ); each operand gets its tokens at once.
bool split_args(std::vector<Token> &toks, size_t from, Statement &out, std::string &error) {
    int depth = 0;
    size_t start = from;
    for (size_t i = from; i < toks.size(); ++i) {
        const Token &t = toks[i];
        if (is_punct(t, '[') || is_punct(t, '(')) ++depth;
        if (is_punct(t, ']') || is_punct(t, ')')) --depth;
        if (depth < 0) {
            error = "unbalanced brackets";
            return false;
        }
        if (depth == 0 && is_punct(t, ',')) {
            if (i == start) {
                error = "empty operand";
                return false;
            }
            take_arg(toks, start, i, out);
            start = i + 1;
        }
    }
    if (depth != 0) {
        error = "unbalanced brackets";
        return false;
    }
    if (start < toks.size())
        take_arg(toks, start, toks.size(), out);
    else if (!out.args.empty()) {
        error = "empty operand";
        return false;
    }
    return true;
}

bool is_name_directive(const Token &t) {
    return is_word(t, "proc") || is_word(t, "endp") || is_word(t, "db") || is_word(t, "dw") ||
           is_word(t, "equ");
}

bool is_rep_prefix(std::string_view w) {
    return w == "rep" || w == "repe" || w == "repz" || w == "repne" || w == "repnz";
}

}  // namespace

bool parse_statement(const std::string &text, int line, Statement &out, std::string &error) {
    out = Statement{};
    out.line = line;
    if (header_name_line(text, out) || ascii_line(text, out)) return true;
    std::vector<Token> toks;
    toks.reserve(16);  // room for the tokens of every usual line at once
    if (!tokenize(text, toks, error)) return false;
    size_t i = 0;
    if (toks.size() >= 2 && toks[0].kind == TokKind::ident && is_punct(toks[1], ':')) {
        out.label = toks[0].text;
        i = 2;
    }
    if (i >= toks.size()) return true;
    if (toks[i].kind != TokKind::ident) {
        error =
            "a line starts with a label, an instruction or a directive, not '" + toks[i].text + "'";
        return false;
    }
    if (i + 1 < toks.size() && is_name_directive(toks[i + 1])) {
        if (!out.label.empty()) {
            error = "two labels on one line";
            return false;
        }
        out.op = lower(toks[i + 1].text);
        if (out.op == std::string_view("endp"))
            out.endp_name = toks[i].text;
        else
            out.label = toks[i].text;
        return split_args(toks, i + 2, out, error);
    }
    out.op = lower(toks[i].text);
    ++i;
    if (is_rep_prefix(out.op)) {
        if (i >= toks.size() || toks[i].kind != TokKind::ident) {
            error = out.op + " needs a string instruction after it";
            return false;
        }
        out.prefix = out.op;
        out.op = lower(toks[i].text);
        ++i;
    }
    return split_args(toks, i, out, error);
}

}  // namespace dosbuild
