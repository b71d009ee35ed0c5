#include "image/crc32.h"

#include <array>

namespace {

std::array<uint32_t, 256> make_table() {
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? (0xEDB88320u ^ (c >> 1)) : (c >> 1);
        table[i] = c;
    }
    return table;
}

const std::array<uint32_t, 256> kTable = make_table();

uint32_t fold(uint32_t c, const uint8_t* p, size_t n) {
    for (size_t i = 0; i < n; ++i) c = kTable[(c ^ p[i]) & 0xFF] ^ (c >> 8);
    return c;
}

}  // namespace

uint32_t calc_crc32(uint32_t start, const void* data, size_t n) {
    return ~fold(start, static_cast<const uint8_t*>(data), n);
}

uint32_t calc_file_crc32(FILE* stream, uint64_t limit) {
    uint32_t c = 0xFFFFFFFFu;
    uint64_t total = 0;
    uint8_t block[8192];
    for (;;) {
        size_t want = sizeof block;
        if (limit != 0 && limit - total < want) want = static_cast<size_t>(limit - total);
        if (want == 0) break;
        size_t got = fread(block, 1, want, stream);
        if (got == 0) break;
        c = fold(c, block, got);
        total += got;
    }
    return total == 0 ? 0 : ~c;
}
