// Signed firmware images (BIN header or trailer), the type an image claims, and the per-item check.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/byte_order.h"
#include "image/nvm_types.h"

constexpr uint32_t BIN_DEVICE_FAMILY = 19;
constexpr size_t BIN_HEADER_MIN = 28;
constexpr size_t IMAGE_TRAILER_SIZE = 288;
constexpr size_t TRAILER_TAIL_SIZE = 32;

// Offsets in the 32-byte trailer tail.
enum : size_t {
    TAIL_VERSION_KIND = 2,
    TAIL_VERSION_LENGTH = 3,
    TAIL_VERSION = 4,
    TAIL_VERSION_SIZE = 16,
    TAIL_IMAGE_TYPE = 20,
    TAIL_TRAILER_LENGTH = 22,
    TAIL_MAGIC = 24,
    TAIL_CRC = 28,
};

// A trailer as read from an image: the signature, then the tail.
struct image_trailer {
    uint8_t signature[256];
    uint8_t tail[32];
};
static_assert(sizeof(image_trailer) == IMAGE_TRAILER_SIZE, "trailer record is 288 bytes");

[[nodiscard]] int32_t qrelnvmVerifyBinImage(const uint8_t* image, size_t length);
[[nodiscard]] int32_t qrelnvmReadTrailer(const uint8_t* base, size_t offset, size_t length, image_trailer* out);
[[nodiscard]] int32_t qrelnvmGetTrailer(const uint8_t* image, size_t length, image_trailer* out);
[[nodiscard]] int32_t qrelnvmVerifyImage(const uint8_t* image, size_t length);
[[nodiscard]] int32_t qrelnvmVerifyImageAt(const uint8_t* base, size_t offset, size_t length);
uint32_t qrelnvmGetImageDirType(const uint8_t* base, size_t offset, size_t length);
[[nodiscard]] int32_t qrelnvmCheckImageType(const uint8_t* base, size_t offset, size_t length, uint32_t type);
// Checks the entry's data_length bytes at base + offset against the entry.
[[nodiscard]] int32_t qrelnvmVerifyItemAt(const nvm_dir_entry* entry, const uint8_t* base, size_t offset);
[[nodiscard]] int32_t qrelnvmVerifyItem(const nvm_dir_entry* entry, const uint8_t* data);

// The standard CRC-32 of an item's data, when a check computed it.
struct item_crc {
    bool known = false;
    uint32_t crc = 0;
};
// qrelnvmVerifyItemAt, which also hands out the CRC-32 of the data when it computed one (the package verifier
// builds the package's CRC from them instead of reading the items again).
[[nodiscard]] int32_t verify_item_reporting_crc(const nvm_dir_entry* entry, const uint8_t* base, size_t offset, item_crc* data_crc);
