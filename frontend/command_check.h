// The per-command argument check, run before a command does any work, and the one-line failure texts of commands.
#pragma once

#include <cstdint>

#include "common/argument_table.h"
#include "frontend/options.h"

// Checks that the command line has the shape `command_index` accepts. `argument_count` counts the program name and
// an inserted "-dev="; `args` is the argument table. Returns 0 when accepted, or prints
// "Error: Invalid syntax. Please run "qrelnvm <word> -h" for help." on standard error and returns -30.
// setoption, getoption and optionhelp with four arguments set `block.force`, accepted or not.
int32_t qrelnvm_check_command_syntax(int command_index, int argument_count, const argument_table& args,
                                     cli_option_block& block);

// Prints the failure text of a command that ended with `status` and returns the exit code: 21 for a busy adapter
// (16 or -16), 15 for a syntax failure (-30), otherwise `status` unchanged.
int32_t qrelnvm_print_command_error(int command_index, int32_t status);
