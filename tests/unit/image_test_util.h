// Helpers shared by the image library's unit tests.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "image/nvm_types.h"
#include "tools/pkgbuild/crypto.h"

using pkgbuild::bytes;

inline bytes text_bytes(const std::string& s) { return bytes(s.begin(), s.end()); }

inline bytes read_file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void write_file_bytes(const std::string& path, const bytes& b) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

// An entry for `data` with its CRC-32 from the builder's (independent) digest.
inline nvm_dir_entry entry_for(uint16_t type, const bytes& data, uint16_t attr = 0) {
    nvm_dir_entry e{};
    e.type = type;
    e.attr = attr;
    e.length = uint32_t(data.size());
    e.data_length = uint32_t(data.size());
    e.checksum = pkgbuild::crc32(data);
    return e;
}

// Everything `print` writes to a FILE*, as text.
template <typename F>
std::string capture_stream(F print) {
    FILE* f = tmpfile();
    print(f);
    fflush(f);
    rewind(f);
    std::string out;
    int c;
    while ((c = fgetc(f)) != EOF) out += char(c);
    fclose(f);
    return out;
}

inline uint32_t le32(const bytes& b, size_t at) {
    return uint32_t(b[at]) | (uint32_t(b[at + 1]) << 8) | (uint32_t(b[at + 2]) << 16) | (uint32_t(b[at + 3]) << 24);
}
