// The per-adapter executor: runs one device command on one adapter.
#pragma once

#include <cstdint>

#include "common/argument_table.h"
#include "frontend/options.h"

// Runs `command_index` (devid, pkgver, backup, verify, saveoptions, device_temperature, pcie_counters, list,
// view) on `adapter`; returns the command's status.
int32_t qrelnvm_exec_device_command(const char* adapter, int command_index, const package_file_list& files,
                                    cli_option_block& block, int argc, const argument_table& args);
