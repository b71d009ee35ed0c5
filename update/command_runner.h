// The command runner: every device command the dispatcher does not handle itself, on one adapter or on each, and
// the install front end.
#pragma once

#include <cstdint>

#include "common/argument_table.h"
#include "common/option_block.h"

// The per-adapter executor the runner calls for every command but install (the front end passes its own).
using device_command_executor = int32_t (*)(const char* adapter, int command_index, const package_file_list& files,
                                            cli_option_block& block, int argc, const argument_table& args);

// Prints the failure text of a command that ended with `status` and returns the exit code it maps to (the front
// end's failure texts, handed down so that the runner needs nothing of the front end).
using command_failure_reporter = int32_t (*)(int command_index, int32_t status);

// `selector` is the adapter named with -dev= (after the dispatcher resolved it), or nullptr for every adapter.
// The result is the process exit code.
[[nodiscard]]
int32_t qrelnvm_run_device_command(const char* selector, int command_index, const package_file_list& files,
                                   cli_option_block& block, int argc, const argument_table& args,
                                   device_command_executor executor, command_failure_reporter report_failure);
