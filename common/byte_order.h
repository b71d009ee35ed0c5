// Little-endian field readers and writers: every multi-byte field on the wire, in packages and in the NVM is
// little-endian and is read and written byte by byte, never by casting raw bytes to a struct.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

inline uint16_t le16_at(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t le32_at(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}
inline uint64_t le64_at(const uint8_t* p) {
    return static_cast<uint64_t>(le32_at(p)) | (static_cast<uint64_t>(le32_at(p + 4)) << 32);
}
inline void put_le16_at(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void put_le32_at(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

// The package reader's names for the 16-bit field accessors.
inline uint16_t get_le16(const uint8_t* p) { return le16_at(p); }
inline void put_le16(uint8_t* p, uint16_t v) { put_le16_at(p, v); }

// The 32-bit field at `at` of an answer of unknown length; 0 when the field reaches past its end.
inline uint32_t le32_within(const std::vector<uint8_t>& bytes, size_t at) {
    return at + 4 <= bytes.size() ? le32_at(bytes.data() + at) : 0;
}
