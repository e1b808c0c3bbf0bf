#include "mz_loader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace dosrun {
namespace {

constexpr size_t kHeaderSize = 0x1C;  // the fixed part of the MZ header
constexpr uint32_t kPage = 512;
constexpr uint32_t kParagraph = 16;
constexpr uint16_t kPspParagraphs = 0x10;

// The fixed MZ header fields, by their word offsets.
struct MzHeader {
    uint16_t last_page_bytes;    // 02h: bytes used in the last 512-byte page, 0 = all
    uint16_t pages;              // 04h: pages in the file, the last one included
    uint16_t relocations;        // 06h: entries in the relocation table
    uint16_t header_paragraphs;  // 08h
    uint16_t min_alloc;          // 0Ah: paragraphs needed after the image
    uint16_t max_alloc;          // 0Ch: paragraphs wanted after the image
    uint16_t ss, sp;             // 0Eh, 10h
    uint16_t ip, cs;             // 14h, 16h
    uint16_t relocation_table;   // 18h: file offset of the table
};

uint16_t word(const uint8_t *bytes, size_t at) {
    return static_cast<uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

uint16_t word(const std::vector<uint8_t> &bytes, size_t at) { return word(bytes.data(), at); }

void putWord(uint8_t *memory, uint32_t at, uint16_t value) {
    memory[at] = value & 0xFF;
    memory[at + 1] = value >> 8;
}

std::string format(const char *pattern, unsigned a, unsigned b = 0, unsigned c = 0) {
    char text[160];
    std::snprintf(text, sizeof text, pattern, a, b, c);
    return text;
}

MzHeader readHeader(const std::vector<uint8_t> &file) {
    MzHeader h;
    h.last_page_bytes = word(file, 0x02);
    h.pages = word(file, 0x04);
    h.relocations = word(file, 0x06);
    h.header_paragraphs = word(file, 0x08);
    h.min_alloc = word(file, 0x0A);
    h.max_alloc = word(file, 0x0C);
    h.ss = word(file, 0x0E);
    h.sp = word(file, 0x10);
    h.ip = word(file, 0x14);
    h.cs = word(file, 0x16);
    h.relocation_table = word(file, 0x18);
    return h;
}

// The file's extent as the header gives it, after the checks of its fields.
std::string checkLayout(const std::vector<uint8_t> &file, const MzHeader &h, uint32_t &image_start,
                        uint32_t &image_size) {
    if (h.pages == 0 || h.last_page_bytes >= kPage)
        return format("malformed MZ header: %u pages with %u bytes in the last", h.pages,
                      h.last_page_bytes);
    uint32_t file_size = h.pages * kPage - (h.last_page_bytes ? kPage - h.last_page_bytes : 0);
    if (file.size() < file_size)
        return format("truncated: the MZ header gives %u bytes, the file has %u", file_size,
                      static_cast<unsigned>(file.size()));
    image_start = h.header_paragraphs * kParagraph;
    if (image_start < kHeaderSize || image_start > file_size)
        return format("malformed MZ header: a header of %u paragraphs in a file of %u bytes",
                      h.header_paragraphs, file_size);
    uint32_t table_end = h.relocation_table + 4u * h.relocations;
    if (h.relocations > 0 && table_end > file_size)
        return format("malformed MZ header: %u relocations at %04Xh lie outside the file",
                      h.relocations, h.relocation_table);
    image_size = file_size - image_start;
    if (uint32_t{h.cs} * kParagraph + h.ip >= image_size)
        return format("malformed MZ header: the entry point %04X:%04X lies outside the image", h.cs,
                      h.ip);
    return "";
}

// Adds the load segment to every word that the relocation table names.
std::string relocate(const std::vector<uint8_t> &file, const MzHeader &h, uint8_t *memory,
                     uint16_t load_segment, uint32_t image_size) {
    for (unsigned i = 0; i < h.relocations; ++i) {
        size_t entry = h.relocation_table + 4u * i;
        uint16_t offset = word(file, entry);
        uint16_t segment = word(file, entry + 2);
        uint32_t at = uint32_t{segment} * kParagraph + offset;
        if (at + 2 > image_size)
            return format("malformed MZ header: relocation %u at %04X:%04X lies outside the image",
                          i, segment, offset);
        uint32_t linear = uint32_t{load_segment} * kParagraph + at;
        putWord(memory, linear, static_cast<uint16_t>(word(memory, linear) + load_segment));
    }
    return "";
}

// The fields of the PSP that a program may look at.
void buildPsp(uint8_t *memory, uint16_t psp, uint16_t memory_end) {
    uint8_t *p = memory + uint32_t{psp} * kParagraph;
    std::memset(p, 0, kPspParagraphs * kParagraph);
    p[0x00] = 0xCD;  // INT 20h, the old way to end a program
    p[0x01] = 0x20;
    putWord(p, 0x02, memory_end);  // first segment beyond the program's memory
    p[0x50] = 0xCD;                // INT 21h / RETF, the far-call entry to DOS
    p[0x51] = 0x21;
    p[0x52] = 0xCB;
    std::memset(p + 0x5D, ' ', 11);  // two empty FCBs (drive 0, blank name)
    std::memset(p + 0x6D, ' ', 11);
    p[0x80] = 0;  // empty command tail
    p[0x81] = 0x0D;
}

}  // namespace

std::string loadExecutable(const std::vector<uint8_t> &file, uint8_t *memory, ProgramStart &start) {
    bool signed_mz = file.size() >= 2 &&
                     ((file[0] == 'M' && file[1] == 'Z') || (file[0] == 'Z' && file[1] == 'M'));
    if (!signed_mz) return "not an MZ executable";
    if (file.size() < kHeaderSize)
        return format("truncated: the MZ header needs %u bytes, the file has %u",
                      static_cast<unsigned>(kHeaderSize), static_cast<unsigned>(file.size()));
    MzHeader h = readHeader(file);
    uint32_t image_start = 0, image_size = 0;
    std::string fault = checkLayout(file, h, image_start, image_size);
    if (!fault.empty()) return fault;

    uint32_t image_paragraphs = (image_size + kParagraph - 1) / kParagraph;
    uint32_t available = kMemoryEndSegment - kPspSegment;
    uint32_t needed = kPspParagraphs + image_paragraphs + h.min_alloc;
    if (needed > available)
        return format("does not fit in memory: it needs %u bytes, DOS has %u", needed * kParagraph,
                      available * kParagraph);
    uint32_t wanted = kPspParagraphs + image_paragraphs + h.max_alloc;
    uint32_t block = std::clamp(wanted, needed, available);

    uint16_t load_segment = kPspSegment + kPspParagraphs;
    std::copy_n(file.begin() + image_start, image_size,
                memory + uint32_t{load_segment} * kParagraph);
    fault = relocate(file, h, memory, load_segment, image_size);
    if (!fault.empty()) return fault;
    buildPsp(memory, kPspSegment, static_cast<uint16_t>(kPspSegment + block));

    start.psp = kPspSegment;
    start.cs = static_cast<uint16_t>(h.cs + load_segment);
    start.ip = h.ip;
    start.ss = static_cast<uint16_t>(h.ss + load_segment);
    start.sp = h.sp;
    return "";
}

}  // namespace dosrun
