// The firmware's reading of a live-patch image: the code, its signature, then a 32-byte trailer whose last
// four bytes are a CRC-32; the trailer holds the version (count at 3, bytes from 4), the NVM item type at 20,
// the trailer length at 22 and the marker "Trlr" at 24.
#include <cstdio>
#include <cstring>

#include "common/byte_order.h"
#include "sim/live_patch.h"

namespace sim {

namespace {

constexpr size_t TRAILER_SIZE = 32;

}  // namespace

bool read_live_patch_trailer(const std::vector<uint8_t>& image, LivePatchTrailer& out) {
    if (image.size() < TRAILER_SIZE) return false;
    const uint8_t* tail = image.data() + image.size() - TRAILER_SIZE;
    if (std::memcmp(tail + 24, "Trlr", 4) != 0) return false;
    out.patch_type = le16_at(tail + 20);
    // The version: 16-bit numbers, as many as the count's bytes hold (at most eight).
    const size_t count = tail[3] < 16 ? tail[3] : 16;
    std::string text;
    for (size_t i = 0; i + 1 < count; i += 2) {
        char number[8];
        std::snprintf(number, sizeof number, "%s%u", text.empty() ? "" : ".", le16_at(tail + 4 + i));
        text += number;
    }
    out.version = text;
    return true;
}

}  // namespace sim
