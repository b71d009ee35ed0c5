// VPD images: a chain of PCI VPD resources (ID string, read-only and writable keyword sections, END).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

enum vpd_tag : uint8_t {
    VPD_TAG_ID = 2,
    VPD_TAG_END = 15,
    VPD_TAG_VPD_R = 16,
    VPD_TAG_VPD_W = 17,
};

// One keyword field: the two keyword characters as one value (first character in the low byte), length, data.
struct vpd_keyword {
    uint16_t keyword;
    uint8_t length;
    uint8_t data[255];
};

// 0 when the image is valid; else the first fault. `last`, when given, points at the last resource examined.
[[nodiscard]] int32_t validate_vpd_image(const uint8_t* image, size_t length, const uint8_t** last);
// -61 for a field of length 0, -60 for a keyword that occurs twice (fields before the checksum field), -3.
[[nodiscard]] int32_t check_vpd_keywords(const uint8_t* section, size_t length, uint32_t tag);
// Fields before the section's checksum field, stopping at a first keyword byte of 0 and at the section end.
[[nodiscard]] int32_t count_vpd_keywords(const uint8_t* section, size_t length, uint32_t tag);
// Copies up to `max` fields before the checksum field into `out`; returns how many.
[[nodiscard]]
int32_t list_vpd_keywords(const uint8_t* section, size_t length, uint32_t tag, vpd_keyword* out, size_t max);
// The first field with the two-character keyword; -80 when the section ends first.
[[nodiscard]] int32_t find_vpd_keyword(const uint8_t* section, size_t length, const char* keyword, vpd_keyword* out);
// The data of the first field with the keyword (keyword and length copied to `header`), or nullptr.
const uint8_t* get_vpd_keyword_data(const uint8_t* section, size_t length, const char* keyword, vpd_keyword* header);
// True for "RV" in a VPD-R section and "RW" in a VPD-W section; `field` points at the two keyword characters.
bool is_vpd_checksum_keyword(uint32_t tag, const uint8_t* field);
const char* vpd_tag_name(uint32_t tag);

void dump_vpd_resources(const uint8_t* image, size_t length, uint32_t detail, FILE* stream);
void print_vpd_field(const uint8_t* data, size_t length, FILE* stream);
void hex_dump(const uint8_t* data, size_t length, FILE* stream);

// One resource of an image as the walkers see it. Returns false when no whole resource head starts at `pos`;
// `data_length` may reach past the image (callers decide).
struct vpd_resource {
    uint8_t raw;  // the tag byte
    uint32_t tag;
    size_t data_offset;
    size_t data_length;
};
bool read_vpd_resource(const uint8_t* image, size_t length, size_t pos, vpd_resource* out);
