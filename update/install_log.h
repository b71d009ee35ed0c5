// The install log the firmware keeps in the NVM (item type 1): reporting its new lines to the event log, writing
// it back, the version of the last installed package, and the active package version that falls back on it.
//
// A line is "<date>\t<kind>\t<version>\t<field 3>\t<outcome>\t<marker>\n"; the marker 'F' says the line is not
// reported yet, '0' that it is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

constexpr size_t INSTALL_LOG_KEEP_BYTES = 4096;
constexpr size_t INSTALL_LOG_SLOT_SIZE = 24;
constexpr size_t ACTIVE_PKG_VERSION_SIZE = 256;
constexpr uint32_t INSTALL_EVENT_ID = 0x20100;
extern const char* const INSTALL_EVENT_SOURCE;  // "QRELNVM"

// Reports each unreported line to the event log and marks it reported once its event is written, trims the log to
// its last 4,096 bytes of whole lines and writes it back. A log that cannot be read is left as it is and its
// status returned; otherwise the status of the write-back, or -3. The package arguments are not used.
[[nodiscard]] int32_t qrelnvm_report_install_log(const char* device, const uint8_t* package, size_t package_length);

// The version of the last installed package that is not a live patch, into `version` (at least 24 bytes); left
// unchanged when the log is absent, empty, unreadable or has no such line.
void qrel_nvm_get_installed_pkg_version(const char* device, char* version);

// The active package version into `text` (ACTIVE_PKG_VERSION_SIZE bytes): the driver's answer, else the install
// log's version; empty when neither gives one. An adapter reached only over PCI has no driver to ask.
void qrelnvm_read_active_pkg_version(const char* adapter, char* text);

// Writes `text` as the install log (type 1), its length rounded up to a multiple of 4 with NUL bytes; the old
// data after it is cleared. On an adapter reached only over PCI the unsupported answer.
[[nodiscard]] int32_t write_install_log_text(const char* device, const std::string& text);

// Splits the text into lines and fields; for each line that is not a live patch and has the field, stores it (at
// most 23 characters) in the next slot. When the slots are full the last one keeps the newest. Returns how many
// lines gave the field.
[[nodiscard]]
int parse_install_log(int field_index, const char* text, size_t length, char (*slots)[INSTALL_LOG_SLOT_SIZE],
                      int slot_count);
