// Helpers shared by the image library's unit tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "image/nvm_types.h"
#include "pkgkit/crypto.h"
#include "temp_stream.h"

using pkgkit::bytes;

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
    e.checksum = pkgkit::crc32(data);
    return e;
}

// Everything `print` writes to a FILE*, as text.
template <typename F>
std::string capture_stream(F print) {
    FILE* f = temp_stream();
    if (f == nullptr) {
        ADD_FAILURE() << "no temporary stream";
        return "";
    }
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

#include "pkgkit/images.h"
#include "pkgkit/package.h"

// A sound package with every kind of item: BIN image, trailer image, marker image, VPD, a plain configuration
// item, a patch item and a remove record; properties for device ids, revisions, subsystem and prerequisite.
inline pkgkit::PackageDescription rich_package_description() {
    using namespace pkgkit;
    PackageDescription s;
    s.props = {text_prop(1, "Rich test package"), text_prop(9, "2.1"), text_prop(20, "2.0"),
               u16_prop(2, {0x1234, 0x5678}), Prop{3, {1}, {}}, Prop{4, {5}, {}},
               u16_prop(10, {0x1028}), u16_prop(11, {0x0001})};
    auto item = [](uint16_t type, uint8_t directive, const char* desc, bytes data, uint16_t attr = 0) {
        Item it;
        it.type = type;
        it.directive = directive;
        it.description = desc;
        it.data = std::move(data);
        it.attr = attr;
        it.length = uint32_t(it.data.size() + 64);
        return it;
    };
    TrailerImage avs;
    avs.image_type = 7;
    VpdImage vpd;
    vpd.read_only = {{"PN", text_bytes("PN-001")}, {"SN", text_bytes("SN12345")}};
    s.items = {item(4, 0, "boot code", bin_image(BinImage{}) ),
               item(7, 1, "voltage scaling", trailer_image(avs), NVM_ATTR_TRAILER),
               item(62, 0, "srt", marker_image(62, 0x0A0B0C0D, 128)),
               item(5, 2, "vpd", vpd_item(vpd)),
               item(46, 0, "config", bytes(40, 0x11)),
               item(20, 4, "pcie patch", text_bytes("write 0x10 0x20")),
               item(28, 3, "", {})};
    s.items.back().length = 0;
    return s;
}

// The reference package: property 9 "1.0", one type-20 item "cfg" of length 16 holding "ABCDE" (138 bytes).
inline pkgkit::PackageDescription golden_description() {
    pkgkit::PackageDescription s;
    s.props = {pkgkit::text_prop(9, "1.0")};
    pkgkit::Item it;
    it.type = 20;
    it.description = "cfg";
    it.length = 16;
    it.data = text_bytes("ABCDE");
    s.items = {it};
    return s;
}
