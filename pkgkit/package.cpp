/*
 * Builds a package in memory from the front to the back: header, property stream, manifest, a
 * block of equal-stride records, item data and trailer. Locations and checksums are taken from the
 * bytes as laid out, while an override replaces just the number written, so the bytes around a
 * wrong field stay where they were. The package checksum is computed last and therefore covers
 * overridden values too. After editing a finished package, fix_pkg_crc renews that checksum;
 * envelope puts a checksummed prefix in front.
 */
#include "pkgkit/package.h"

namespace pkgkit {

Prop text_prop(uint8_t type, const std::string& text) { return {type, bytes(text.begin(), text.end()), {}}; }

Prop u16_prop(uint8_t type, const std::vector<uint16_t>& values) {
    Prop p{type, {}, {}};
    for (uint16_t v : values) append16(p.value, v);
    return p;
}

bytes property_stream(const std::vector<Prop>& props, bool end_record) {
    bytes s;
    for (const auto& p : props) {
        s.push_back(p.type);
        // The field has 16 bits, so a value must stay below 65536 bytes for its recorded length to
        // match.
        append16(s, p.length ? *p.length : uint16_t(p.value.size()));
        append(s, p.value);
    }
    if (end_record) {
        s.push_back(0);
        append16(s, 0);
    }
    return s;
}

bytes package(const PackageDescription& desc) {
    bytes stream = property_stream(desc.props, desc.end_record);
    const uint32_t p = uint32_t(12 + stream.size());
    const size_t n = desc.items.size();
    const size_t stride = size_t(desc.part_one) + desc.part_two;
    bytes b = {'P', 'K', 'G', '0'};
    append32(b, desc.header_trailer ? *desc.header_trailer : desc.trailer_length);
    append32(b, desc.prop_end ? *desc.prop_end : p);
    append(b, stream);
    b.insert(b.end(), {'M', 'a', 'n', '0'});
    append32(b, desc.first_offset);
    append32(b, desc.count ? *desc.count : uint32_t(n));
    append32(b, desc.part_one);
    append32(b, desc.part_two);
    // first_offset counts from P, not from the end of the manifest header: 32 leaves 12 zero bytes
    // after the 20 header bytes, and 8 cuts the header short.
    b.resize(p + size_t(desc.first_offset), 0);
    const size_t records_at = b.size();
    // Room for the records comes first, so that each item's location is known when its record is
    // filled in.
    b.resize(records_at + n * stride, 0);
    for (size_t i = 0; i < n; ++i) {
        const Item& it = desc.items[i];
        uint32_t location = 0;
        if (!it.data.empty()) {
            location = uint32_t(b.size());
            append(b, it.data);
            // Each item's data are padded to a multiple of 4 of their own length.
            if (it.data.size() % 4) b.resize(b.size() + 4 - it.data.size() % 4, 0);
        }
        bytes rec(64, 0);
        rec[0] = it.directive;
        for (size_t k = 0; k < it.description.size() && k < 63; ++k) rec[1 + k] = uint8_t(it.description[k]);
        uint32_t size = uint32_t(it.data.size());
        append16(rec, it.type);
        append16(rec, it.ordinal);
        append16(rec, it.ext);
        append16(rec, it.attr);
        append32(rec, it.location ? *it.location : location);
        append32(rec, it.length ? *it.length : size);
        append32(rec, it.data_length ? *it.data_length : size);
        append32(rec, it.checksum ? *it.checksum : (size ? crc32(it.data) : 0));
        // Records shorter or longer than 64 + 24 bytes take what fits of each part.
        size_t at = records_at + i * stride;
        for (size_t k = 0; k < desc.part_one && k < 64; ++k) b[at + k] = rec[k];
        // The second part starts at part_one even beyond 64: with part_one 70, bytes 64 to 69 stay
        // zero.
        for (size_t k = 0; k < desc.part_two && k < 24; ++k) b[at + desc.part_one + k] = rec[64 + k];
    }
    if (desc.trailer_length >= 4) {
        b.resize(b.size() + desc.trailer_length - 4, 0);
        append32(b, crc32(b));
    } else {
        b.resize(b.size() + desc.trailer_length, 0);
    }
    return b;
}

bool fix_pkg_crc(bytes& file, size_t start) {
    if (start > file.size() || file.size() - start < 8) return false;
    const size_t length = file.size() - start;
    const uint32_t t = uint32_t(file[start + 4]) | (uint32_t(file[start + 5]) << 8) |
                       (uint32_t(file[start + 6]) << 16) | (uint32_t(file[start + 7]) << 24);
    // The checksum goes into the trailer's last 4 bytes, which must not reach into the 8 bytes just read.
    if (t < 4 || t > length - 8) return false;
    // T counts from the end: a 200-byte package with T = 4 has its first 196 bytes summed and the
    // result stored at 196.
    put32(file, file.size() - 4, crc32(file.data() + start, length - t));
    return true;
}

size_t envelope_length(const EnvelopeImage& desc) { return desc.length >= 23 ? desc.length : 23; }

bytes envelope(const bytes& pkg, const EnvelopeImage& desc) {
    bytes b = {0xF0, 0x18, 0x87, 0x8C, 0xCB, 0x7D, 0x49, 0x43, 0x98, 0x00, 0xA0, 0x2F, 0x05, 0x9A, 0xCA, 0x02};
    b.push_back(desc.version);
    // The length is written as given, though the layout uses at least 23 (16 + 1 + 2 + 4 bytes).
    append16(b, desc.length);
    b.resize(envelope_length(desc) - 4, 0xEE);
    append32(b, crc32(b) ^ (desc.bad_crc ? 0x100u : 0u));
    append(b, pkg);
    return b;
}

size_t record_offset(const bytes& pkg, size_t index) {
    uint32_t p = uint32_t(pkg[8]) | (uint32_t(pkg[9]) << 8) | (uint32_t(pkg[10]) << 16) | (uint32_t(pkg[11]) << 24);
    // Assumes first_offset 20: with P = 12, record 2 is at 12 + 20 + 176 = 208.
    return p + 20 + index * 88;
}

}  // namespace pkgkit
