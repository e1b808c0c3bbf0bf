#include "support.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#if defined(__arm__)
#include <sys/mman.h>

area::area(uint32_t size) : bytes(size) {
    void *p =
        mmap(nullptr, size, PROT_READ | PROT_WRITE | PROT_EXEC, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) std::abort();
    host = static_cast<unsigned char *>(p);
    base = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p));
}

area::~area() { munmap(host, bytes); }

void area::use(asmdos::assembler &a) const { a.usememory(host, bytes); }
#else
area::area(uint32_t size) : bytes(size), host(new unsigned char[size]()) {
    static uint32_t next = 0x01000000;
    base = next;
    // Rounds the step up to a whole 0x100000, so areas get separate address ranges: size 0x400
    // moves next from 0x01000000 to 0x01100000.
    next += (size + 0xFFFFF) & ~0xFFFFFu;
}

area::~area() { delete[] host; }

void area::use(asmdos::assembler &a) const { a.usememory(host, bytes, base); }
#endif

std::string hex(uint32_t value) {
    char text[12];
    std::snprintf(text, sizeof text, "%X", value);
    return text;
}

// Replaces {C}, {W}, {+hex} and {-hex}; with address 0x1000, "{+8}" becomes "1008". An unknown key
// keeps its braces, and a "{" without "}" is copied as it is.
std::string expand(const std::string &text, int condition, uint32_t word, uint32_t address) {
    std::string result;
    for (size_t i = 0; i < text.size();) {
        size_t close = text[i] == '{' ? text.find('}', i) : std::string::npos;
        if (close == std::string::npos) {
            result += text[i++];
            continue;
        }
        std::string key = text.substr(i + 1, close - i - 1);
        if (key == "C")
            result += asmdos::cond[condition & 15];
        else if (key == "W")
            result += hex(word);
        else if (!key.empty() && (key[0] == '+' || key[0] == '-')) {
            uint32_t offset = static_cast<uint32_t>(std::strtoul(key.c_str() + 1, nullptr, 16));
            result += hex(key[0] == '+' ? address + offset : address - offset);
        } else {
            result += text.substr(i, close - i + 1);
        }
        i = close + 1;
    }
    return result;
}

// A file that cannot be opened gives an empty string.
std::string readfile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Reads from the start, wherever writing stopped, and closes f, so the caller must not use it
// afterwards.
std::string streamtext(FILE *f) {
    std::rewind(f);
    std::string result;
    for (int c; (c = std::fgetc(f)) != EOF;) result += static_cast<char>(c);
    std::fclose(f);
    return result;
}

void writefile(const std::string &path, const std::string &text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

void asmdostest::SetUp() {
    char cwd[512];
    olddirectory = getcwd(cwd, sizeof cwd) ? cwd : ".";
    // A writable array, because mkdtemp puts the final name in place of the X's.
    char scratch[] = "/tmp/asmdostest.XXXXXX";
    directory = mkdtemp(scratch);
    if (chdir(directory.c_str()) != 0) std::abort();
}

void asmdostest::TearDown() {
    // Leaves the directory first, then empties it, since rmdir removes only empty directories.
    if (chdir(olddirectory.c_str()) != 0) std::abort();
    if (DIR *d = opendir(directory.c_str())) {
        while (dirent *entry = readdir(d))
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                unlink((directory + "/" + entry->d_name).c_str());
        closedir(d);
    }
    rmdir(directory.c_str());
}
