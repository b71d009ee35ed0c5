// The core dump collection: the version record, the segment list, each segment through the temporary file, the
// closing record; and the command around it.
#include "diag/coredump.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "common/byte_order.h"
#include "common/command_ids.h"
#include "common/log.h"
#include "common/progress.h"
#include "device/coredump_methods.h"
#include "device/platform_services.h"
#include "device/selection.h"
#include "image/status_codes.h"
#include "platform/files.h"
#include "platform/system.h"

namespace {

constexpr size_t CORE_NAME_SIZE = 512;
constexpr size_t TEMP_NAME_SIZE = 256;
constexpr size_t LIST_ENTRY_SIZE = 16;
constexpr uint16_t VERSION_COMPONENT = 2;
constexpr size_t PACKED_VERSION_END = 116;  // the packed version is read from bytes 112 to 115
constexpr int32_t FIRMWARE_NOT_RESPONDING = 0x8100;
// A segment longer than this, or handed out in more pieces, comes from a firmware that does not end it.
constexpr uint32_t MAX_SEGMENT_PIECES = 16384;
constexpr uint64_t MAX_SEGMENT_BYTES = 256ull << 20;

constexpr int32_t RESULT_NO_ADAPTER = 30;
constexpr int32_t RESULT_NOT_SUPPORTED = 7;

struct segment_entry {
    uint16_t component_id, segment_id, max_instances;
    uint8_t version_hi, version_low, seg_flags;
};

segment_entry entry_at(const std::vector<uint8_t>& list, size_t i) {
    const uint8_t* e = list.data() + i * LIST_ENTRY_SIZE;
    return {le16_at(e), le16_at(e + 2), le16_at(e + 4), e[6], e[7], e[8]};
}

uint32_t elapsed_ms() {
    uint32_t ms = 0;
    (void)qrel_nvm_get_elapsed_ms(ms);  // the stopwatch always answers
    return ms;
}

// Errors of making a file: a full disk is -4, anything else -101.
int32_t create_failure(int error) {
    return error == ENOSPC ? HVCRETVAL_INSUFFICIENT_SPACE : HVCRETVAL_FILE_OPEN_FAILURE;
}

// The version record: header and CoredumpVerGet bytes. Only the bytes that arrived are written, and the packed
// version is read only when they reach it.
int32_t qrel_nvm_coredump_ver_segment(const char* adapter, platform::RecordFile& core_file, uint16_t pci_function,
                                      uint32_t& packed_version) {
    packed_version = 0;
    qrel_nvm_start_timer();
    bool present = false;
    std::vector<uint8_t> response;
    if (qrel_nvm_coredump_ver_get(adapter, present, response) != 0) return HVCRETVAL_DEVICE_DRIVER_INTERFACE_FAILURE;
    if (present && response.size() >= PACKED_VERSION_END)
        packed_version = static_cast<uint32_t>(le16_at(response.data() + 112)) << 16 |
                         static_cast<uint32_t>(response[114]) << 8 | response[115];
    coredump_header_fields header;
    header.component_id = VERSION_COMPONENT;
    header.pci_function = pci_function;
    header.data_length = present ? static_cast<uint32_t>(response.size()) : 0;
    header.duration_ms = elapsed_ms();
    const int32_t status = write_coredump_segment_header(core_file, header);
    if (status != 0) return status;
    return append_buffer_to_file(core_file, present ? response.data() : nullptr, present ? response.size() : 0);
}

// The segment list, asked piece by piece. `answered_total` is total_segments of the last answer read. A list
// that is never said to be complete is no list: a piece that brings nothing, or a list already full, while more
// is promised ends it. Only the entries that arrived are counted.
bool qrel_nvm_coredump_list(const char* adapter, std::vector<uint8_t>& list, size_t& count, uint32_t& answered_total) {
    list.clear();
    count = 0;
    size_t received = 0;
    for (uint32_t seq = 0;; ++seq) {
        coredump_piece piece;
        if (!qrel_nvm_coredump_list_piece(adapter, seq, piece)) return false;
        answered_total = piece.total_segments;
        if (piece.total_segments == 0) return false;
        if (seq == 0) list.assign(static_cast<size_t>(piece.total_segments) * LIST_ENTRY_SIZE, 0);
        const size_t copied = std::min(piece.bytes.size(), list.size() - received);
        if (copied != 0) std::memcpy(list.data() + received, piece.bytes.data(), copied);
        received += copied;
        if (piece.flags == 0) {
            count = std::min<size_t>(piece.total_segments, received / LIST_ENTRY_SIZE);
            // Segments promised and none brought: a dump without a segment holds nothing.
            if (count == 0)
                qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR, "%s: %u segments listed, no entry received\n",
                            "qrel_nvm_coredump_list", static_cast<unsigned>(piece.total_segments));
            return count != 0;
        }
        if (piece.bytes.empty() || received == list.size()) {
            qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR, "%s: more was promised after answer %u, %s\n",
                        "qrel_nvm_coredump_list", seq + 1, piece.bytes.empty() ? "which was empty" : "the list is full");
            return false;
        }
    }
}

// Retrieves one prepared segment into the temporary file, made new for it and held open in `temp` to the end;
// `temp` stays null when anything already has that name (a file, a folder or a link, left as it is). `total` is
// the number of bytes stored.
int32_t retrieve_segment(const char* adapter, const char* temp_file, uint16_t component_id, uint16_t segment_id,
                         std::unique_ptr<platform::RecordFile>& temp, uint32_t& total) {
    total = 0;
    int error = 0;
    temp = platform::create_record_file(temp_file, error);
    if (!temp) {
        qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR, "Failed to create a file %s\n", temp_file);
        return create_failure(error);
    }
    uint64_t stored = 0;
    for (uint32_t seq = 0;; ++seq) {
        if (seq >= MAX_SEGMENT_PIECES || stored > MAX_SEGMENT_BYTES) {
            qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR, "%s: the segment did not end after %u pieces\n",
                        "qrel_nvm_coredump_retrieve", seq);
            return HVCRETVAL_INVALID_DATA_LENGTH;
        }
        coredump_piece piece;
        int32_t status = qrel_nvm_coredump_retrieve_piece(adapter, segment_id, component_id, seq, piece);
        if (status != 0) return status;
        status = append_buffer_to_file(*temp, piece.bytes.data(), piece.bytes.size());
        if (status != 0) return status;
        stored += piece.bytes.size();
        total = static_cast<uint32_t>(stored);
        if (piece.flags == 0) return 0;
    }
}

// The retrieved segment read back from its temporary file: 0, -4 when it does not fit in memory, or the file's
// read error.
int32_t read_back(platform::RecordFile& temp, std::vector<uint8_t>& data) {
    try {
        return temp.read_all(data) == 0 ? 0 : HVCRETVAL_FILE_OPEN_FAILURE;
    } catch (const std::bad_alloc&) {
        data = std::vector<uint8_t>();
        return HVCRETVAL_INSUFFICIENT_SPACE;
    }
}

struct walk_context {
    const char* adapter;
    platform::RecordFile& core_file;
    uint32_t domain, bus, device, function;
    bool verbose;
    const coredump_front& front;
};

void log_entry(int number, const segment_entry& e) {
    qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_DEBUG, "Segment %d:\n", number);
    qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_DEBUG, "component_id  = %d\n", e.component_id);
    qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_DEBUG, "segment_id    = %d\n", e.segment_id);
    qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_DEBUG, "max_instances = %d\n", e.max_instances);
    qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_DEBUG, "version_hi    = %d\n", e.version_hi);
    qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_DEBUG, "version_low   = %d\n", e.version_low);
    qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_DEBUG, "seg_flags     = %d\n", e.seg_flags);
    qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_DEBUG, "\n");
}

// One segment: initiate, retrieve, header, data. `stop` is set when the walk cannot go on.
int32_t collect_segment(const walk_context& w, const char* temp_file, const segment_entry& e, bool& stop) {
    qrel_nvm_start_timer();
    coredump_header_fields header;
    header.component_id = e.component_id;
    header.segment_id = e.segment_id;
    header.version_low = e.version_low;
    header.version_hi = e.version_hi;
    header.pci_function = static_cast<uint16_t>(w.function);
    std::vector<uint8_t> data;
    bool have_data = false;
    int32_t status =
        qrel_nvm_coredump_initiate(w.adapter, w.domain, w.bus, w.device, w.function, e.component_id, e.segment_id);
    if (status != 0) {
        qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR, "Failed to Initiate CoreDump for component %d and segment %d\n",
                    e.component_id, e.segment_id);
    } else {
        uint32_t total = 0;
        std::unique_ptr<platform::RecordFile> temp;
        status = retrieve_segment(w.adapter, temp_file, e.component_id, e.segment_id, temp, total);
        if (status != 0) {
            qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR,
                        "retrieve coredump failed for component %d and segment %d with status %d\n", e.component_id,
                        e.segment_id, status);
            // Only a temporary file this run made is deleted.
            if (temp) {
                temp.reset();
                w.front.delete_file(temp_file);
            }
            if (status == HVCRETVAL_INSUFFICIENT_SPACE || status == FIRMWARE_NOT_RESPONDING) {
                stop = true;
                return status;
            }
        } else {
            header.duration_ms = elapsed_ms();
            const int32_t read = read_back(*temp, data);
            temp.reset();
            w.front.delete_file(temp_file);
            if (read == HVCRETVAL_INSUFFICIENT_SPACE) {
                qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR, "%s: no memory for the %u bytes of segment %d\n",
                            "qrelnvm_retrieve_coredump_segments", total, e.segment_id);
                stop = true;
                return read;
            }
            if (read != 0) {
                qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR, "Failed to open %s\n", temp_file);
                data.clear();
            } else {
                have_data = true;
            }
            if (w.verbose) {
                qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_DEBUG, "Duration = %d\n", header.duration_ms);
                qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_DEBUG, "segment_length = %d\n", total);
                qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_DEBUG, "file_size = %d\n", static_cast<int>(data.size()));
            }
        }
    }
    header.status = status;
    // The header announces exactly the bytes that follow it.
    header.data_length = have_data ? static_cast<uint32_t>(data.size()) : 0;
    const int32_t header_status = write_coredump_segment_header(w.core_file, header);
    if (header_status != 0) {
        // Data without its header would make the rest of the file unreadable.
        stop = true;
        return header_status;
    }
    const int32_t result = append_buffer_to_file(w.core_file, have_data ? data.data() : nullptr, data.size());
    stop = result == HVCRETVAL_INSUFFICIENT_SPACE;
    return result;
}

int32_t qrelnvm_retrieve_coredump_segments(const walk_context& w, const std::vector<uint8_t>& list, size_t count) {
    qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_DEBUG, "total_no_of_segments = %d\n", static_cast<int>(count));
    char temp_file[TEMP_NAME_SIZE] = {};
    std::snprintf(temp_file, sizeof temp_file, "_qrel_tmp_core_dump_%d.core",
                  static_cast<int>(platform::get_current_process_id()));
    int32_t result = 0;
    for (size_t i = 0; i < count; ++i) {
        const segment_entry e = entry_at(list, i);
        if (w.verbose) log_entry(static_cast<int>(i + 1), e);
        bool stop = false;
        result = collect_segment(w, temp_file, e, stop);
        if (stop) break;
    }
    return result;
}

}  // namespace

int32_t qrelnvm_collect_coredump(const char* adapter, uint32_t domain, uint32_t bus, uint32_t device, uint32_t function,
                                 int32_t verbosity, char* name_out, int32_t& closing_status,
                                 const coredump_front& front) {
    closing_status = 0;
    char computer[256] = {};
    (void)qrel_nvm_get_computer_name(computer);  // a name that cannot be read stays empty
    coredump_instant start;
    uint16_t millisecond = 0;
    (void)qrel_nvm_get_local_time(start.month, start.year, start.hour, start.day, start.second, start.minute,
                                  millisecond, start.offset_minutes);
    std::snprintf(name_out, CORE_NAME_SIZE, "%s_%02u%02u%02u_%02u%02u%02u_%d.core", computer, start.year, start.month,
                  start.day, start.hour, start.minute, start.second,
                  static_cast<int>(platform::get_current_process_id()));
    qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_DEBUG, "filename = %s\n", name_out);
    // The core file is always a new one: an entry of the same name (an earlier dump, a link) is left as it is
    // and fails the run. It stays open from here to its closing record.
    int error = 0;
    const std::unique_ptr<platform::RecordFile> core = platform::create_record_file(name_out, error);
    if (!core) {
        qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR, "Failed to create a file %s\n", name_out);
        return create_failure(error);
    }
    uint32_t packed_version = 0;
    int32_t result = qrel_nvm_coredump_ver_segment(adapter, *core, static_cast<uint16_t>(function), packed_version);
    if (result != 0) return result;
    std::vector<uint8_t> list;
    size_t count = 0;
    uint32_t answered_total = 0;
    if (!qrel_nvm_coredump_list(adapter, list, count, answered_total)) {
        qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR, "Failed to get coredump component list.\n");
        result = HVCRETVAL_FAILURE;
    } else {
        const walk_context w{adapter, *core, domain, bus, device, function, verbosity != 0, front};
        result = qrelnvm_retrieve_coredump_segments(w, list, count);
        if (result != 0) qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR, "Failed to enumerate coredump segments\n");
    }
    closing_status = write_coredump_trailer(*core, answered_total, start, packed_version);
    if (closing_status != 0)
        qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR, "Failed to write the closing record of %s\n", name_out);
    return result;
}

int32_t qrelnvm_coredump_command(const char* selector, int argc, const argument_table& args,
                                 const cli_option_block& block, const coredump_front& front) {
    if (selector == nullptr || selector[0] == '\0') {
        std::fputs("device information missing \n", stderr);
        return RESULT_NO_ADAPTER;
    }
    uint32_t generation = 0;
    qrel_nvm_get_device_kind(selector, generation);
    if (generation == 1) {
        qrelnvm_log(LOG_DEST_CONSOLE, LOG_LEVEL_ERROR, "Command not supported on this Hardware.\n");
        return RESULT_NOT_SUPPORTED;
    }
    const char* argument = argc > 3 ? args[3] : "";
    const bool ddr = std::strcmp(argument, "ddr") == 0;
    if (generation < 8 && ddr) {
        qrelnvm_log(LOG_DEST_CONSOLE, LOG_LEVEL_ERROR,
                    "Coredump command doesn't support option \"ddr_dump\" on this Hardware.\n");
        return RESULT_NOT_SUPPORTED;
    }
    nvm_option_request target{};
    device_record record;
    if (qrel_nvm_fill_option_target(selector, selection_mode, target) != 0 ||
        qrel_nvm_find_device(selector, selection_mode, record) != 0) {
        std::fputs("specified device not found\n", stderr);
        return RESULT_NO_ADAPTER;
    }
    (void)qrel_nvm_check_secure_mode(selector);  // its outcome does not stop the dump
    if (ddr) {
        qrelnvm_log(LOG_DEST_BOTH, LOG_LEVEL_ERROR,
                    "Coredump command doesn't support option \"ddr\" on this platform.\n");
        return RESULT_NOT_SUPPORTED;
    }
    // The verbose flag: the -v count, or -debug.
    const int32_t verbosity = block.verbosity != 0 ? block.verbosity : block.debug;
    char name[CORE_NAME_SIZE] = {};
    int32_t closing_status = 0;
    std::printf("\nRetrieving CoreDump, please wait...");
    start_progress_thread();
    const int32_t result = qrelnvm_collect_coredump(record.adapter_name, target.pci_domain, target.pci_bus,
                                                    target.pci_device, target.pci_function, verbosity, name,
                                                    closing_status, front);
    stop_progress_thread();
    int32_t exit_code = result;
    if (result == HVCRETVAL_INSUFFICIENT_SPACE) {
        std::printf("\n\nError: Insufficient memory in the system to generate coredump file\n");
    } else if (result == FIRMWARE_NOT_RESPONDING) {
        std::printf("\n\nError: Firmware not responding. Failed to retrieve coredump.\n");
    } else if (result != 0) {
        exit_code = front.failure_text(CMD_COREDUMP, result);
    }
    // A file without its closing record does not hold what it says: kept, and named as incomplete.
    if (closing_status != 0) {
        std::printf("\n\nError: CoreDump file %s is incomplete: its closing record could not be written.\n", name);
        return exit_code != 0 ? exit_code : closing_status;
    }
    if (result != 0) return exit_code;
    std::printf("\n\nGenerated CoreDump file %s\n", name);
    return 0;
}
