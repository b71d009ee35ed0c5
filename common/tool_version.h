// The tool version 225.0.130.0, shown by the log's version line, the `version` command, the build banner and the
// install banner.
#pragma once

constexpr unsigned QRELNVM_VERSION_MAJOR = 225;
constexpr unsigned QRELNVM_VERSION_MINOR = 0;
constexpr unsigned QRELNVM_VERSION_BUILD = 130;
constexpr unsigned QRELNVM_VERSION_PATCH = 0;
