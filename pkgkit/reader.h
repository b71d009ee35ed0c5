// Reading package files on their own terms, for the simulated firmware and the tests: header, property stream,
// manifest and item records, all bounds checked against the bytes given. Shares no code with the tool's reader,
// so that a reader fault of the tool cannot hide behind the same fault on the firmware's side.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pkgkit/crypto.h"

namespace pkgkit {

uint16_t le16(const uint8_t* p);
uint32_t le32(const uint8_t* p);

// The 24-byte NVM directory entry a manifest record carries.
struct RecordEntry {
    uint16_t type = 0, ordinal = 0, ext = 0, attr = 0;
    uint32_t location = 0, length = 0, data_length = 0, checksum = 0;
};

struct Record {
    uint8_t directive = 0;
    std::string description;
    RecordEntry entry;
};

struct PackageContents {
    uint32_t trailer_length = 0;  // T
    uint32_t prop_end = 0;        // P
    uint32_t first_offset = 0, part_one = 0, part_two = 0;
    std::vector<Record> records;
    size_t records_end = 0;  // offset just past the last record
};

enum class ReadFault { none, header, properties, manifest, record };

struct ReadResult {
    ReadFault fault = ReadFault::none;
    int bad_record = -1;  // the record at fault, for ReadFault::record
    bool ok() const { return fault == ReadFault::none; }
};

// Reads the package that is exactly `length` bytes at `pkg`: the header (magic "PKG0", P and T inside the
// package), the property stream (every record inside P), the manifest ("Man0", H, A, B) and every record, which
// must end before the trailer.
ReadResult read_package(const uint8_t* pkg, size_t length, PackageContents& out);

// The value of the first property of `type` in the package's stream, if there is one that fits.
std::optional<bytes> package_property(const uint8_t* pkg, size_t length, uint8_t type);
std::string package_text_property(const uint8_t* pkg, size_t length, uint8_t type);

// The length of the package at the start of an area of `size` bytes that may hold stale bytes after it, found
// from the package's own header and manifest: the end of its records or of its last item's data (as laid out,
// or padded to 4 of its own length), plus the trailer; with a package checksum, the one whose checksum holds.
// 0 when the area holds no package that fits.
size_t package_length(const uint8_t* area, size_t size);

}  // namespace pkgkit
