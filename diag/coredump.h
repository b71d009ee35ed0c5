// The coredump command: the firmware's core dump segments collected into one core file in the current directory.
#pragma once

#include <cstdint>
#include <vector>

#include "common/argument_table.h"
#include "common/command_failure.h"
#include "common/option_block.h"
#include "platform/files.h"

// What the front end lends the command: its failure text and its file deletion (which reports each deletion when
// the verbose delete flag is set).
struct coredump_front {
    command_failure_printer failure_text = nullptr;
    void (*delete_file)(const char* path) = nullptr;
};

// The command for the selected adapter; the argument is slot 3 of the command line. The result is the exit code.
[[nodiscard]] int32_t qrelnvm_coredump_command(const char* selector, int argc, const argument_table& args,
                                               const cli_option_block& block, const coredump_front& front);

// The whole collection; `name_out` (512 bytes) receives the core file name. `closing_status` is the failure of the
// closing record (0 when it was written or not due): a core file without it is incomplete.
[[nodiscard]] int32_t qrelnvm_collect_coredump(const char* adapter, uint32_t domain, uint32_t bus, uint32_t device,
                                               uint32_t function, int32_t verbosity, char* name_out,
                                               int32_t& closing_status, const coredump_front& front);

// The core file's records, each appended through the file's one descriptor: 0, or -4 when the write fails (a
// full disk).
struct coredump_header_fields {
    uint32_t component_id = 0;
    uint32_t segment_id = 0;
    uint8_t version_low = 0;
    uint8_t version_hi = 0;
    uint16_t pci_function = 0;
    uint32_t data_length = 0;
    int32_t status = 0;
    uint32_t duration_ms = 0;
};
constexpr size_t COREDUMP_HEADER_SIZE = 64;
constexpr size_t COREDUMP_TRAILER_SIZE = 1024;

struct coredump_instant {
    uint16_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    int16_t offset_minutes = 0;
};

[[nodiscard]] int32_t write_coredump_segment_header(platform::RecordFile& core_file,
                                                    const coredump_header_fields& fields);
[[nodiscard]] int32_t write_coredump_trailer(platform::RecordFile& core_file, uint32_t count,
                                             const coredump_instant& start, uint32_t packed_version);
// The bytes as they are, without a copy; -28 (logged) for no bytes.
[[nodiscard]] int32_t append_buffer_to_file(platform::RecordFile& file, const uint8_t* buffer, size_t length);
// The 64-byte header and the 1024-byte closing record as they go into the file.
std::vector<uint8_t> coredump_header_bytes(const coredump_header_fields& fields);
std::vector<uint8_t> coredump_trailer_bytes(const char* computer, uint32_t count, const coredump_instant& start,
                                            const coredump_instant& end, int32_t os_major, int32_t os_minor,
                                            const char* os_name, uint32_t packed_version);
