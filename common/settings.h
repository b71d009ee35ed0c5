// Settings of the online package lookup, read from the configuration file beside the log level: the document
// search host, an optional bundle of trusted certificate authorities and the time-out of one transfer.
#pragma once

#include <cstdint>
#include <string>

// The search host used when the configuration names none.
extern const char* const QRELNVM_DEFAULT_ONLINE_HOST;
constexpr uint32_t QRELNVM_DEFAULT_ONLINE_TIMEOUT = 600;  // seconds
constexpr uint32_t QRELNVM_MAX_ONLINE_TIMEOUT = 86400;

struct online_settings {
    std::string host = QRELNVM_DEFAULT_ONLINE_HOST;  // host name or address, with an optional ":port"
    std::string ca_file;                             // PEM bundle; empty: the system's store
    uint32_t timeout_seconds = QRELNVM_DEFAULT_ONLINE_TIMEOUT;
};

// The settings of this run (the defaults until a configuration file was read).
const online_settings& qrelnvm_online_settings();
// Back to the defaults; the configuration reader calls it before it reads the file.
void qrelnvm_reset_settings();
// Takes one line of the configuration file: a line that begins with a setting's key and "=" sets it, every other
// line is left alone. Returns whether the line was a setting.
bool qrelnvm_take_setting_line(const char* line);
