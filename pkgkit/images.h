// NVM item images laid out from their formats: BIN-header images, trailer images, marker images, VPD,
// expansion ROM chains, install logs.
#pragma once

#include <string>
#include <vector>

#include "pkgkit/crypto.h"

namespace pkgkit {

enum class Signer { good, foreign, short_key, sha1_digest_info, none };

// A signature for `data` (256 bytes; a shorter key's signature is left-padded with zeros).
bytes make_signature(Signer signer, const uint8_t* data, size_t n);

struct BinImage {
    uint8_t flags = 0;  // 0x10: version block
    uint8_t code_type = 5;
    uint8_t device = 19;
    uint8_t media = 0;
    std::string version_text = "FW 1.2.3.4";  // 16 bytes at 8 (flag clear) or 32 bytes in the block
    uint8_t numbers[4] = {1, 2, 3, 4};         // shown as numbers[0].numbers[1]...
    uint32_t block_offset = 32;                // flag set: where the version block goes
    size_t payload_size = 64;                  // bytes between header (and block) and signature
    Signer signer = Signer::good;
    bool bad_crc = false;
};
bytes bin_image(const BinImage& desc);

struct TrailerImage {
    bytes payload = bytes(100, 0x5A);
    uint8_t kind = 1;
    bytes version = {1, 0, 2, 0, 3, 0, 4, 0};
    uint16_t image_type = 7;
    uint16_t trailer_length = 288;  // 32: an unsigned trailer (no signature block)
    Signer signer = Signer::good;
    bool bad_crc = false;
};
bytes trailer_image(const TrailerImage& desc);

// Types 61, 62, 63: the 64-byte marker header (at 256 for 61), version at 56 (a little-endian u32 whose bytes
// from the most significant are the numbers a.b.c.d).
bytes marker_image(uint16_t type, uint32_t version, size_t size);

struct VpdField {
    std::string keyword;
    bytes data;
};
struct VpdImage {
    uint32_t version = 0x00010002;
    std::string id = "Test NIC";
    std::vector<VpdField> read_only;  // "RV" is appended with the right checksum
    std::vector<VpdField> writable;   // "RW" is appended when rw_room > 0
    size_t rw_room = 0;
    bool with_end = true;
    int checksum_adjust = 0;  // added to the RV byte (non-zero breaks it)
};
bytes vpd_item(const VpdImage& desc);

struct RomImage {
    uint8_t code_type = 0;  // 0 PXE, 1 FCODE, 3 EFI
    uint16_t units = 1;     // image length in 512-byte units
    uint16_t revision = 0x1281;
    bool last = false;
    uint16_t primary[4] = {0, 0, 0, 0};  // primary version numbers (only the first image's count)
};
bytes option_rom(const std::vector<RomImage>& images);

// Text lines joined with newlines, columns with tabs.
bytes install_log(const std::vector<std::vector<std::string>>& lines);

}  // namespace pkgkit
