// The one log call of the tool: console and log file, selected by destination and level.
#pragma once

#include <cstdint>
#include <cstdio>

enum log_destination : int32_t {
    LOG_DEST_CONSOLE = 1,
    LOG_DEST_FILE = 2,
    LOG_DEST_BOTH = 3,
};

enum log_level : int32_t {
    LOG_LEVEL_ERROR = 1,
    LOG_LEVEL_DEBUG = 2,
    LOG_LEVEL_INFO = 4,
};

// Names of the two files, both in the current directory.
extern const char* const QRELNVM_CONF_FILE;  // "qrelnvm.conf"
extern const char* const QRELNVM_LOG_FILE;   // "qrelnvm.log"
// The text written to a missing configuration file.
extern const char* const QRELNVM_DEFAULT_CONF_TEXT;

// How the log reaches its two files: the host's calls (platform::log_files()), which open only a regular file,
// never through a link and never waiting on a FIFO, and write a file whole under a temporary name.
struct log_file_calls {
    FILE* (*open_regular)(const char* path, bool append);                // null, errno set, when refused
    int (*write_whole_text)(const char* path, const char* text);  // 0 or the error number
};

// Reads the configuration file (the level mask, and the online settings of common/settings.h), writing the default
// text when it cannot be opened, and opens the log file when the mask is not 0. A line longer than 255 characters
// sets no online setting and is named in the log.
void qrelnvm_log_init(const log_file_calls& files);
// The format is checked as the printf that the call forwards to reads it: on MinGW the runtime's own printf
// family when <stdio.h> selects it (GNU conversions such as %hhu and %zu), otherwise the system's.
#if defined(__MINGW32__)
#define QRELNVM_LOG_FORMAT __MINGW_PRINTF_FORMAT
#else
#define QRELNVM_LOG_FORMAT printf
#endif
void qrelnvm_log(int destination, int level, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(QRELNVM_LOG_FORMAT, 3, 4)))
#endif
    ;
void qrelnvm_log_close();

// The configured level mask (0 when logging to file is off); for tests and diagnostics.
uint32_t qrelnvm_log_mask();
