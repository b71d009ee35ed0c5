// The front end's printer of a command's failure text, lent to the commands that end with it (the option
// commands, the core dump, the eye scope), so that they need not call upwards.
#pragma once

#include <cstdint>

// Prints the failure text for a command (the busy text for 16, the syntax text for -30) and returns the exit
// code.
using command_failure_printer = int32_t (*)(int command_index, int32_t status);
