// The device_health_check and fw_sync commands: the firmware's health word explained bit by bit (below and above
// generation 8 a read-and-write test of the VPD item instead), and the resynchronisation of the redundant boot
// images and directory header.
#pragma once

#include <cstdint>

#include "common/option_block.h"

// The front end's failure text of a command: prints it and returns the exit code.
using command_error_printer = int32_t (*)(int command_index, int32_t status);

// 0, 65 (VPD missing or unreadable), 66 (VPD write failed), 6 (no memory), or the health query's failure (65
// for a status of 3 on an adapter reached only over PCI). With `verbose` each check's line is printed; every
// warning clears `healthy`.
[[nodiscard]] int32_t qrelnvm_invoke_device_health_check(const char* device, int32_t verbose, bool& healthy);
// 2 (generation below 8), 1 (health query failed), 43 (nothing to synchronise), else the synchronisation's
// result with its status word.
[[nodiscard]] int32_t qrelnvm_invoke_fw_sync(const char* device, uint32_t& sync_status);

// The commands on the adapter named by `selector`; the result is the exit code.
[[nodiscard]] int32_t qrelnvm_device_health_check_command(const char* selector, const cli_option_block& block,
                                            command_error_printer print_error);
[[nodiscard]] int32_t qrelnvm_fw_sync_command(const char* selector, command_error_printer print_error);
