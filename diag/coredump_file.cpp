// The records of the core file: segment headers, data and the closing record, each appended on its own through
// the file's one descriptor.
#include <cstring>

#include "diag/coredump.h"
#include "common/byte_order.h"
#include "common/log.h"
#include "device/platform_services.h"
#include "image/status_codes.h"
#include "platform/files.h"

namespace {

void put16(std::vector<uint8_t>& b, size_t at, uint32_t v) { put_le16_at(b.data() + at, static_cast<uint16_t>(v)); }
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) { put_le32_at(b.data() + at, v); }
void put_text(std::vector<uint8_t>& b, size_t at, size_t room, const char* text) {
    const size_t n = strnlen(text, room);
    std::memcpy(b.data() + at, text, n);
}
void put_instant(std::vector<uint8_t>& b, size_t at, const coredump_instant& t) {
    const uint16_t fields[6] = {t.year, t.month, t.day, t.hour, t.minute, t.second};
    for (size_t i = 0; i < 6; ++i) put16(b, at + 2 * i, fields[i]);
    put16(b, at + 12, static_cast<uint16_t>(t.offset_minutes));
}

coredump_instant local_instant() {
    coredump_instant t;
    uint16_t millisecond = 0;
    (void)qrel_nvm_get_local_time(t.month, t.year, t.hour, t.day, t.second, t.minute, millisecond, t.offset_minutes);
    return t;
}

// Appends the bytes: 0, or -4 when the write fails.
int32_t append_record(platform::RecordFile& file, const uint8_t* bytes, size_t length) {
    return file.append(bytes, length) == 0 ? 0 : HVCRETVAL_INSUFFICIENT_SPACE;
}

}  // namespace

std::vector<uint8_t> coredump_header_bytes(const coredump_header_fields& f) {
    std::vector<uint8_t> b(COREDUMP_HEADER_SIZE, 0);
    std::memcpy(b.data(), "sEgM", 4);
    put32(b, 4, f.component_id);
    put32(b, 8, f.segment_id);
    b[16] = f.version_low;
    b[17] = f.version_hi;
    put16(b, 18, f.pci_function);
    put32(b, 24, f.data_length);
    put32(b, 28, static_cast<uint32_t>(f.status));
    put32(b, 32, f.duration_ms);
    put32(b, 36, COREDUMP_HEADER_SIZE);
    return b;
}

std::vector<uint8_t> coredump_trailer_bytes(const char* computer, uint32_t count, const coredump_instant& start,
                                            const coredump_instant& end, int32_t os_major, int32_t os_minor,
                                            const char* os_name, uint32_t packed_version) {
    std::vector<uint8_t> b(COREDUMP_TRAILER_SIZE, 0);
    std::memcpy(b.data(), "cOrE", 4);
    b[9] = 1;
    put_text(b, 16, 32, computer);
    put_instant(b, 48, start);
    put_text(b, 64, 256, "live");
    put32(b, 320, count + 1);
    put32(b, 324, static_cast<uint32_t>(os_major));
    put32(b, 328, static_cast<uint32_t>(os_minor));
    put_text(b, 336, 32, os_name);
    put_instant(b, 368, end);
    put32(b, 384, packed_version);
    return b;
}

int32_t write_coredump_segment_header(platform::RecordFile& core_file, const coredump_header_fields& fields) {
    const std::vector<uint8_t> header = coredump_header_bytes(fields);
    return append_record(core_file, header.data(), header.size());
}

int32_t write_coredump_trailer(platform::RecordFile& core_file, uint32_t count, const coredump_instant& start,
                               uint32_t packed_version) {
    char computer[256] = {};
    (void)qrel_nvm_get_computer_name(computer);  // a name that cannot be read stays empty
    int32_t major = 0, minor = 0;
    char os_name[32] = {};
    (void)qrel_nvm_get_os_info(major, minor, os_name);  // an unknown system leaves its fields zero
    const coredump_instant end = local_instant();
    const std::vector<uint8_t> trailer =
        coredump_trailer_bytes(computer, count, start, end, major, minor, os_name, packed_version);
    return append_record(core_file, trailer.data(), trailer.size());
}

int32_t append_buffer_to_file(platform::RecordFile& file, const uint8_t* buffer, size_t length) {
    if (buffer == nullptr || length == 0) {
        qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR, "Invalid buffer or length.\n");
        return HVCRETVAL_INVALID_DATA_LENGTH;
    }
    return append_record(file, buffer, length);
}
