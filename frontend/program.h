// The program's run sequence: logging, the version line, discovery, the dispatcher.
#pragma once

#include <cstdint>

// The tool version 225.0.130.0, shown by the log's version line, the `version` command and the build banner.
constexpr unsigned QRELNVM_VERSION_MAJOR = 225;
constexpr unsigned QRELNVM_VERSION_MINOR = 0;
constexpr unsigned QRELNVM_VERSION_BUILD = 130;
constexpr unsigned QRELNVM_VERSION_PATCH = 0;

// Runs one command line; the result is the process exit code.
int32_t qrelnvm_main(int argc, char** argv);
