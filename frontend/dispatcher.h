// The dispatcher: turns the command line into one command run; its result is the exit code.
#pragma once

#include <cstdint>

int32_t cliHelper(int argc, char** argv);
