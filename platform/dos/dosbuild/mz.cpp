#include "mz.h"

#include <algorithm>

namespace dosbuild {

namespace {

constexpr uint32_t kHeaderBytes = 512;

void put16(std::vector<uint8_t> &out, size_t at, uint32_t value) {
    out[at] = static_cast<uint8_t>(value & 0xFF);
    out[at + 1] = static_cast<uint8_t>((value >> 8) & 0xFF);
}

uint32_t paragraphs(uint32_t bytes) { return (bytes + 15) / 16; }

}  // namespace

std::vector<uint8_t> make_exe(const ExeLayout &layout) {
    std::vector<uint8_t> out(kHeaderBytes + layout.image.size(), 0);
    const uint32_t file_size = kHeaderBytes + static_cast<uint32_t>(layout.image.size());
    uint32_t need = layout.memory_end > layout.stack_top ? layout.memory_end : layout.stack_top;
    uint32_t image_par = paragraphs(static_cast<uint32_t>(layout.image.size()));
    uint32_t extra = paragraphs(need) > image_par ? paragraphs(need) - image_par : 0;
    out[0] = 'M';
    out[1] = 'Z';
    put16(out, 2, file_size % 512);          // bytes in the last page
    put16(out, 4, (file_size + 511) / 512);  // pages
    put16(out, 6, 0);                        // relocations
    put16(out, 8, kHeaderBytes / 16);        // header paragraphs
    put16(out, 10, extra);                   // memory needed beyond the image
    put16(out, 12, 0xFFFF);                  // memory wanted at most: all there is
    put16(out, 14, 0);                       // SS
    put16(out, 16, layout.stack_top);        // SP
    put16(out, 18, 0);                       // checksum
    put16(out, 20, layout.entry);            // IP
    put16(out, 22, 0);                       // CS
    put16(out, 24, 0x1C);                    // relocation table offset
    put16(out, 26, 0);                       // overlay
    std::copy(layout.image.begin(), layout.image.end(), out.begin() + kHeaderBytes);
    return out;
}

}  // namespace dosbuild
