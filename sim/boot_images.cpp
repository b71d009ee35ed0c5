#include "sim/boot_images.h"

#include "sim/machine.h"

namespace sim {

namespace {

struct BootImage {
    uint16_t type;
    uint32_t mismatch_bit;
    uint32_t booted_bit;  // booted from the secondary
};
constexpr BootImage BOOT_IMAGES[] = {
    {NVM_TYPE_SBIIMAGE, 0x2, 0x1}, {NVM_TYPE_SRTIMAGE, 0x8, 0x4}, {NVM_TYPE_CRTIMAGE, 0x20, 0x10}};

bool copies_differ(const NvmImage& nvm, uint16_t type) {
    const int32_t primary = nvm.find(type, 0, 0), secondary = nvm.find(type, 1, 0);
    if (primary < 0 || secondary < 0) return false;
    return nvm.data_of(static_cast<uint32_t>(primary)) != nvm.data_of(static_cast<uint32_t>(secondary));
}

// Writes the data of copy `from` over copy `to`.
uint16_t copy_over(NvmImage& nvm, uint16_t type, uint16_t from, uint16_t to) {
    const int32_t source = nvm.find(type, from, 0);
    if (source < 0) return 0;
    const nvm_dir_entry e = nvm.entries()[static_cast<size_t>(source)];
    return nvm.put_item(type, to, 0, e.attr, e.length, nvm.data_of(static_cast<uint32_t>(source)));
}

}  // namespace

uint32_t boot_image_mismatch_bits(const NvmImage& nvm, const FirmwareState& firmware) {
    uint32_t bits = 0;
    for (const BootImage& b : BOOT_IMAGES)
        if ((firmware.interrupted_boot_images & b.booted_bit) || copies_differ(nvm, b.type)) bits |= b.mismatch_bit;
    return bits;
}

uint32_t boot_image_write_begins(FirmwareState& firmware, uint16_t type, uint16_t ordinal, uint16_t ext) {
    if (ordinal != 0 || ext != 0) return 0;
    for (const BootImage& b : BOOT_IMAGES) {
        if (b.type != type) continue;
        firmware.interrupted_boot_images |= b.booted_bit;
        persist_description();  // the mark must outlive a power loss during the write
        return b.booted_bit;
    }
    return 0;
}

void boot_image_write_ended(FirmwareState& firmware, uint32_t mark) { firmware.interrupted_boot_images &= ~mark; }

uint16_t sync_boot_images(NvmImage& nvm, FirmwareState& firmware) {
    for (const BootImage& b : BOOT_IMAGES) {
        uint16_t code = 0;
        if (firmware.interrupted_boot_images & b.booted_bit) {
            code = copy_over(nvm, b.type, 1, 0);
            if (code == 0) {
                firmware.interrupted_boot_images &= ~b.booted_bit;
                firmware.health_status &= ~b.booted_bit;
            }
        } else if (copies_differ(nvm, b.type)) {
            code = copy_over(nvm, b.type, 0, 1);
        }
        if (code != 0) return code;
    }
    firmware.health_status &= ~HEALTH_IMAGE_MISMATCH_BITS;
    return 0;
}

}  // namespace sim
