// The livepatch command: shows the firmware live-patch versions of an adapter, activates and deactivates the
// patch held in NVM, and hands a patch from a live-patch package (.pkg) or a bare patch image (.bin) to the
// firmware, which runs it without a reboot. Adapters of generation 8 and above patch their common and secure
// firmwares, older ones their management firmware.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/option_block.h"

// The front end's whole-file reader: the data (allocated with malloc) or null with the status, 9 for a file that
// cannot be opened.
using whole_file_reader = uint8_t* (*)(const char* path, const char* mode, size_t* length, int32_t* status);

// The command on the adapter named by `selector`; `words` are the words after the command word (operation,
// target, file). The result is the exit code.
[[nodiscard]] int32_t qrelnvm_livepatch_command(const char* selector, const std::vector<std::string>& words,
                                  const cli_option_block& block, whole_file_reader reader);

// Prints the running and NVM patch versions of each firmware; returns the status of the query.
[[nodiscard]] int32_t qrelnvm_show_livepatch_versions(const char* device, uint32_t generation);
// Prints the outcome text of a live-patch operation's result.
void qrelnvm_print_livepatch_status(int32_t result, const char* operation, const char* firmware_name);
// The patch data for the firmware whose patch items have `dir_type` (allocated with malloc; the caller frees
// it), or null with `status` set: 16 no file, 50 neither .pkg nor .bin, the reader's status for a .bin, the
// package reader's for a .pkg.
[[nodiscard]] uint8_t* qrelnvm_load_livepatch_file(const char* device, const char* file, uint16_t dir_type,
                                     const char* firmware_name, uint32_t& length, int32_t& status, int32_t verbose,
                                     whole_file_reader reader);
// The data of the first item of `dir_type` in a live-patch package that is sound and applies to the adapter, or
// null with `status`: 8 adapter unknown, 12 unreadable or unsound package, 1 other read failure, 4 not for this
// adapter, 48 no such item (or an empty one), 6 no memory.
[[nodiscard]] uint8_t* qrelnvm_read_livepatch_pkg_file(const char* device, const char* file, uint32_t& length, int32_t& status,
                                         uint16_t dir_type, int32_t verbose);
