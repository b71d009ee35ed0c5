// The program's run sequence: logging, the version line, discovery, the dispatcher.
#pragma once

#include <cstdint>

#include "common/tool_version.h"

// Runs one command line; the result is the process exit code.
int32_t qrelnvm_main(int argc, char** argv);
