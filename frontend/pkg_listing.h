// The package side of devid, pkgver, verify, list and view.
#pragma once

#include <cstdint>

#include "frontend/options.h"

// The maker's PCI vendor id: what devid prints for packages, and the default subsystem vendor id.
constexpr uint16_t QRELNVM_PCI_VENDOR_ID = 0x1F3A;

// Lists one package file for the command: 0 or a status (-57 for a file that is not a package).
int32_t qrelnvm_list_pkg_items(const char* file, int command_index, const cli_option_block& block);
