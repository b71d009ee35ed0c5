// The adapter side of pkgver, verify, list and view (nvm_commands.cpp), and the per-item check and dump of verify
// and view (nvm_commands_item_check.cpp).
#pragma once

#include <cstdint>

#include "frontend/options.h"
#include "image/nvm_types.h"

// pkgver: the active package version, the version the install log names, and the boot image versions on
// the newest hardware. Always 0.
int32_t qrelnvm_show_package_versions(const char* adapter);
// verify, list or view of the adapter's NVM directory: 0 or the first failing status.
int32_t qrelnvm_walk_nvm_directory(const char* adapter, int command_index, const cli_option_block& block);

// Checks one installed item: its identity is unique, its image is sound and the room after its data is 0xFF.
int32_t qrelnvm_check_item_fill(const char* adapter, uint32_t index, const nvm_dir_entry* row,
                                const cli_option_block& block);
// Prints an installed item's contents: BIN header, install log text or VPD resources.
int32_t qrelnvm_dump_item(const char* adapter, uint32_t index, const nvm_dir_entry* row,
                          const cli_option_block& block);

// Reads `length` bytes from offset 0 of the item into the zeroed `buffer`: a read that brings fewer bytes
// than asked is a failure (-28).
int32_t read_whole_item(const char* adapter, uint32_t index, uint8_t* buffer, uint32_t length);
