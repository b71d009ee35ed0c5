// Package files laid out from the format: header, property stream, manifest, item data, checksum; with
// overrides for every field so that broken variants can be made one fault at a time.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "pkgkit/crypto.h"

namespace pkgkit {

struct Prop {
    uint8_t type;
    bytes value;
    std::optional<uint16_t> length;  // recorded length when it should differ from the value's size
};
Prop text_prop(uint8_t type, const std::string& text);
Prop u16_prop(uint8_t type, const std::vector<uint16_t>& values);

struct Item {
    uint8_t directive = 0;
    std::string description;  // up to 63 bytes; 63 leaves no NUL
    uint16_t type = 0;
    uint16_t ordinal = 0;
    uint16_t ext = 0;
    uint16_t attr = 0;
    bytes data;
    std::optional<uint32_t> length;       // default: the data size (at least 1)
    std::optional<uint32_t> data_length;  // default: the data size
    std::optional<uint32_t> location;     // default: where the data were laid out (0 without data)
    std::optional<uint32_t> checksum;     // default: CRC-32 of the data
};

struct PackageDescription {
    std::vector<Prop> props;
    bool end_record = false;  // append a type-0 record to the stream
    std::vector<Item> items;
    uint32_t trailer_length = 4;
    uint32_t part_one = 64;
    uint32_t part_two = 24;
    uint32_t first_offset = 20;
    std::optional<uint32_t> count;           // N as written
    std::optional<uint32_t> prop_end;        // P as written
    std::optional<uint32_t> header_trailer;  // T as written (layout still uses trailer_length)
};

bytes property_stream(const std::vector<Prop>& props, bool end_record);
bytes package(const PackageDescription& desc);

// Recomputes the checksum in the last 4 bytes of the package that starts at `start` of `file` and runs to its
// end. False, changing nothing, when those bytes hold no header or a trailer length T below 4 or beyond the
// bytes after the header's first 8.
[[nodiscard]] bool fix_pkg_crc(bytes& file, size_t start = 0);

struct EnvelopeImage {
    uint16_t length = 23;  // L
    uint8_t version = 1;
    bool bad_crc = false;
};
bytes envelope(const bytes& pkg, const EnvelopeImage& desc);
size_t envelope_length(const EnvelopeImage& desc);  // where the package starts: L, at least 23

// Offsets of the record for item i and of its entry fields in a package built with A = 64, B = 24.
size_t record_offset(const bytes& pkg, size_t index);
constexpr size_t ENTRY_AT = 64;

}  // namespace pkgkit
