// The exit codes that the front end itself produces; every other exit code is a command's own result.
#pragma once

#include <cstdint>

constexpr int32_t EXIT_OK = 0;
constexpr int32_t EXIT_UNKNOWN_COMMAND = 2;
constexpr int32_t EXIT_BAD_DEVICE_SELECTOR = 8;
constexpr int32_t EXIT_BAD_FILE_PATTERN = 12;
constexpr int32_t EXIT_BAD_DIRECTORY_TYPE = 13;
constexpr int32_t EXIT_SYNTAX_TEXT_PRINTED = 15;
constexpr int32_t EXIT_UNKNOWN_OPTION = 16;
constexpr int32_t EXIT_ADAPTER_BUSY = 21;
constexpr int32_t EXIT_MISSING_ARGUMENT = 30;
constexpr int32_t EXIT_REFUSED_ON_PLATFORM = 59;
constexpr int32_t EXIT_FAILURE_GENERIC = -1;
