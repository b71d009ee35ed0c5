// The redundant boot images: types 61 (SBI), 62 (SRT) and 63 (CRT), each as a primary (ordinal 0) that the
// firmware boots from and installs into, and a secondary (ordinal 1) that image synchronisation refreshes.
// While an install writes a primary the firmware marks it unfinished; a primary left so (a power loss) is not
// booted from until it is written whole again or synchronised.
#pragma once

#include <cstdint>

#include "sim/firmware_state.h"
#include "sim/nvm_image.h"

namespace sim {

// The health bits of the boot images: mismatch (0x2 SBI, 0x8 SRT, 0x20 CRT) for copies that differ and for a
// primary left unfinished.
uint32_t boot_image_mismatch_bits(const NvmImage& nvm, const FirmwareState& firmware);

// Before the install writes an item: marks a boot image's primary unfinished and persists the mark. Returns
// the mark to hand to boot_image_write_ended (0 for other items).
uint32_t boot_image_write_begins(FirmwareState& firmware, uint16_t type, uint16_t ordinal, uint16_t ext);
// The write has ended (written or refused): the primary is whole again.
void boot_image_write_ended(FirmwareState& firmware, uint32_t mark);

// Image synchronisation: an unfinished primary gets its secondary (the copy the firmware booted from) and is
// booted from again; every other differing primary is copied over its secondary (the secondary only switches
// once the copy is whole). Clears the image-mismatch health bits. 0, or a driver error.
uint16_t sync_boot_images(NvmImage& nvm, FirmwareState& firmware);

}  // namespace sim
