// The redundant boot images: types 61 (SBI), 62 (SRT) and 63 (CRT), each as a primary (ordinal 0) that the
// firmware boots from and installs into, and a secondary (ordinal 1) that image synchronisation refreshes.
#pragma once

#include <cstdint>

#include "sim/nvm_image.h"

namespace sim {

// Health bits of the boot images whose two copies differ (0x2 SBI, 0x8 SRT, 0x20 CRT).
uint32_t boot_image_mismatch_bits(const NvmImage& nvm);
// Copies each differing primary over its secondary (the secondary only switches once the copy is whole).
// 0, or a driver error.
uint16_t sync_boot_images(NvmImage& nvm);

}  // namespace sim
