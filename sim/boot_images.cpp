#include "sim/boot_images.h"

namespace sim {

namespace {

struct BootImage {
    uint16_t type;
    uint32_t mismatch_bit;
};
constexpr BootImage BOOT_IMAGES[] = {{NVM_TYPE_SBIIMAGE, 0x2}, {NVM_TYPE_SRTIMAGE, 0x8}, {NVM_TYPE_CRTIMAGE, 0x20}};

bool copies_differ(const NvmImage& nvm, uint16_t type) {
    const int32_t primary = nvm.find(type, 0, 0), secondary = nvm.find(type, 1, 0);
    if (primary < 0 || secondary < 0) return false;
    return nvm.data_of(static_cast<uint32_t>(primary)) != nvm.data_of(static_cast<uint32_t>(secondary));
}

}  // namespace

uint32_t boot_image_mismatch_bits(const NvmImage& nvm) {
    uint32_t bits = 0;
    for (const BootImage& b : BOOT_IMAGES)
        if (copies_differ(nvm, b.type)) bits |= b.mismatch_bit;
    return bits;
}

uint16_t sync_boot_images(NvmImage& nvm) {
    for (const BootImage& b : BOOT_IMAGES) {
        if (!copies_differ(nvm, b.type)) continue;
        const uint32_t primary = static_cast<uint32_t>(nvm.find(b.type, 0, 0));
        const nvm_dir_entry e = nvm.entries()[primary];
        const uint16_t code = nvm.put_item(b.type, 1, 0, e.attr, e.length, nvm.data_of(primary));
        if (code != 0) return code;
    }
    return 0;
}

}  // namespace sim
