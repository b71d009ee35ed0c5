// The update of one adapter with one package: staging, the firmware's install, the install log, the MAC addresses
// and the reset or reboot advice.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/option_block.h"
#include "image/loaded_package.h"
#include "update/install_entry.h"

// The one device id for which a driver failure at the update area is shown as "Access Denied".
constexpr uint16_t ACCESS_DENIED_DEVICE_ID = 0x1750;

// The exit code of an install refused before anything was written, because the package would write MAC addresses
// and one function's address could not be saved.
constexpr int32_t INSTALL_MAC_NOT_SAVED = 77;

// Installs the package read from `path` into the adapter: `pkg`, the bytes the package choice examined (the file
// may have been replaced since). The result is the exit code.
[[nodiscard]]
int32_t qrelnvm_invoke_firmware_update(const install_entry& entry, const char* path, const shared_package& pkg,
                                       cli_option_block& block, bool cfg_package);

// Prepares the update area and has the firmware install the package: the install status.
[[nodiscard]] int32_t qrelnvm_install_package(const char* device, const uint8_t* package, size_t package_length,
                                int32_t* problem_item, int32_t* reset_required, uint32_t install_type,
                                uint16_t pci_device_id);
