/*
 * Decodes packages from raw bytes and keeps nothing between calls. The header gives P and T, P
 * leads to the manifest, and the manifest gives the place and stride of the records, so each step
 * relies on the checks of the one before. read_package needs the exact length, since it finds the
 * trailer from the end; package_length works that length out for an area with other bytes behind
 * the package. Property lookups need just the header and the stream.
 */
#include "pkgkit/reader.h"

#include <algorithm>
#include <cstring>

namespace pkgkit {

namespace {

constexpr size_t HEADER_SIZE = 12;
constexpr size_t MANIFEST_HEADER_SIZE = 20;
constexpr size_t PART_ONE_READ = 64;
constexpr size_t PART_TWO_READ = 24;

bool starts_with(const uint8_t* p, const char* magic) { return std::memcmp(p, magic, 4) == 0; }

// The header fields when the package's first bytes are a header that fits `length`.
bool read_header(const uint8_t* pkg, size_t length, uint32_t& trailer, uint32_t& prop_end) {
    if (length < HEADER_SIZE || !starts_with(pkg, "PKG0")) return false;
    trailer = le32(pkg + 4);
    prop_end = le32(pkg + 8);
    // P is compared with the length first, because the subtraction would wrap for a larger P. With
    // length 100 and P = 60, T may be at most 40.
    return prop_end >= HEADER_SIZE && prop_end <= length && trailer <= length - prop_end;
}

struct ManifestHeader {
    uint32_t first_offset = 0, count = 0, part_one = 0, part_two = 0;
    uint64_t stride() const { return uint64_t(part_one) + part_two; }
    uint64_t records_end(uint32_t prop_end) const { return uint64_t(prop_end) + first_offset + stride() * count; }
};

// The manifest header at P when it lies before `end`.
bool read_manifest(const uint8_t* pkg, uint32_t prop_end, size_t end, ManifestHeader& m) {
    // `end` is the start of the trailer for read_package, but the whole area for package_length,
    // which does not know the end yet.
    if (uint64_t(prop_end) + MANIFEST_HEADER_SIZE > end || !starts_with(pkg + prop_end, "Man0")) return false;
    m.first_offset = le32(pkg + prop_end + 4);
    m.count = le32(pkg + prop_end + 8);
    m.part_one = le32(pkg + prop_end + 12);
    m.part_two = le32(pkg + prop_end + 16);
    if (m.first_offset < MANIFEST_HEADER_SIZE || uint64_t(prop_end) + m.first_offset > end) return false;
    // A zero stride would let a huge count repeat one offset without ever reaching the end of the
    // package.
    return m.count == 0 || m.stride() != 0;
}

// One record at `at`: what fits of its two parts, the rest zero.
Record read_record(const uint8_t* at, const ManifestHeader& m) {
    // Zeroed first, so fields a short part lacks read as 0: with part_two 8, type to attr are read
    // and the location, lengths and checksum are 0. The caller has checked that the whole stride
    // can be read.
    uint8_t one[PART_ONE_READ] = {}, two[PART_TWO_READ] = {};
    std::memcpy(one, at, std::min<size_t>(m.part_one, sizeof one));
    std::memcpy(two, at + m.part_one, std::min<size_t>(m.part_two, sizeof two));
    Record r;
    r.directive = one[0];
    // A 63-byte description has no NUL, so the search for one is bounded.
    r.description.assign(reinterpret_cast<const char*>(one + 1), strnlen(reinterpret_cast<const char*>(one + 1), 63));
    r.entry.type = le16(two);
    r.entry.ordinal = le16(two + 2);
    r.entry.ext = le16(two + 4);
    r.entry.attr = le16(two + 6);
    r.entry.location = le32(two + 8);
    r.entry.length = le32(two + 12);
    r.entry.data_length = le32(two + 16);
    r.entry.checksum = le32(two + 20);
    return r;
}

// Walks the property stream 12 .. P; false when a record's head or value runs past P.
template <typename Visit>
bool walk_properties(const uint8_t* pkg, uint32_t prop_end, Visit visit) {
    size_t at = HEADER_SIZE;
    while (at < prop_end) {
        if (at + 3 > prop_end) return false;
        const uint8_t type = pkg[at];
        const uint16_t n = le16(pkg + at + 1);
        // Type 0 ends the stream whatever its length says; bytes between it and P are not looked
        // at.
        if (type == 0) return true;
        if (at + 3 + n > prop_end) return false;
        // A visitor that returns true ends the walk with success, leaving later records unchecked.
        if (visit(type, pkg + at + 3, n)) return true;
        at += 3 + size_t(n);
    }
    return true;
}

uint32_t padded4(uint64_t n) { return uint32_t((n + 3) / 4 * 4); }

}  // namespace

uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t le32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

ReadResult read_package(const uint8_t* pkg, size_t length, PackageContents& out) {
    out = PackageContents();
    ReadResult result;
    if (!read_header(pkg, length, out.trailer_length, out.prop_end)) {
        result.fault = ReadFault::header;
        return result;
    }
    // This visitor never stops the walk, so that each record up to P or the end record is checked.
    if (!walk_properties(pkg, out.prop_end, [](uint8_t, const uint8_t*, size_t) { return false; })) {
        result.fault = ReadFault::properties;
        return result;
    }
    const size_t end = length - out.trailer_length;
    ManifestHeader m;
    if (!read_manifest(pkg, out.prop_end, end, m)) {
        result.fault = ReadFault::manifest;
        return result;
    }
    out.first_offset = m.first_offset;
    out.part_one = m.part_one;
    out.part_two = m.part_two;
    uint64_t at = uint64_t(out.prop_end) + m.first_offset;
    for (uint32_t i = 0; i < m.count; ++i, at += m.stride()) {
        // Tested before the record is read. On failure the records already read are dropped, but
        // the header and manifest fields in `out` stay filled.
        if (at + m.stride() > end) {
            result.fault = ReadFault::record;
            result.bad_record = int(i);
            out.records.clear();
            return result;
        }
        out.records.push_back(read_record(pkg + at, m));
    }
    out.records_end = size_t(at);
    return result;
}

std::optional<bytes> package_property(const uint8_t* pkg, size_t length, uint8_t type) {
    uint32_t trailer = 0, prop_end = 0;
    if (type == 0 || !read_header(pkg, length, trailer, prop_end)) return std::nullopt;
    std::optional<bytes> found;
    // The walk's result is not needed: a match ahead of a broken record still counts, and without
    // a match `found` stays empty.
    walk_properties(pkg, prop_end, [&](uint8_t t, const uint8_t* value, size_t n) {
        if (t != type) return false;
        found = bytes(value, value + n);
        return true;
    });
    return found;
}

std::string package_text_property(const uint8_t* pkg, size_t length, uint8_t type) {
    const std::optional<bytes> value = package_property(pkg, length, type);
    if (!value) return std::string();
    const std::string text(value->begin(), value->end());
    // Without a NUL, find gives npos and the whole value is kept.
    return text.substr(0, text.find('\0'));
}

size_t package_length(const uint8_t* area, size_t size) {
    uint32_t trailer = 0, prop_end = 0;
    ManifestHeader m;
    if (!read_header(area, size, trailer, prop_end) || !read_manifest(area, prop_end, size, m)) return 0;
    const uint64_t records_end = m.records_end(prop_end);
    if (records_end > size) return 0;
    // The last item's data may or may not be padded, so both ends are tracked. For 5 bytes at 300
    // they are 305 and 308, which with T = 4 gives lengths 309 and 312.
    uint64_t exact = records_end, padded = records_end;
    const uint8_t* record = area + prop_end + m.first_offset;
    for (uint32_t i = 0; i < m.count; ++i, record += m.stride()) {
        const RecordEntry e = read_record(record, m).entry;
        // The location of an item without data means nothing here and must not move the end.
        if (e.data_length == 0) continue;
        exact = std::max<uint64_t>(exact, uint64_t(e.location) + e.data_length);
        padded = std::max<uint64_t>(padded, uint64_t(e.location) + padded4(e.data_length));
    }
    for (const uint64_t data_end : {padded, exact}) {
        const uint64_t candidate = data_end + trailer;
        if (candidate > size) continue;
        // The padded layout is tried first, so without a checksum it wins whenever it fits the
        // area.
        if (trailer < 4) return size_t(candidate);  // no checksum to tell the layouts apart
        const size_t covered = size_t(data_end);
        if (crc32(area, covered) == le32(area + candidate - 4)) return size_t(candidate);
    }
    return 0;
}

}  // namespace pkgkit
