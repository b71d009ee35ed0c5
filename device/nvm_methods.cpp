#include "device/nvm_methods.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "device/wmi_helper.h"
#include "image/status_codes.h"

namespace {
constexpr int32_t FAILED = HVCRETVAL_DEVICE_DRIVER_INTERFACE_FAILURE;
const char16_t* const NVRAM = u"HLVN_NVRAMAccess";

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
using Area = std::unique_ptr<uint8_t, FreeDeleter>;
Area zeroed_area(size_t bytes) { return Area(static_cast<uint8_t*>(std::calloc(bytes != 0 ? bytes : 1, 1))); }
}  // namespace

int32_t qrel_nvm_get_directory(const char* adapter, uint32_t& count, uint32_t& entry_length, uint8_t* buffer,
                               uint32_t buffer_length) {
    uint32_t entries = 0, length = 0;
    {
        WmiMethodCall info(adapter, NVRAM, u"GetDirectoryInfo");
        if (info.begin() != 0) return FAILED;
        const int32_t status = info.execute(WMI_ERROR_NEGATED);
        if (status != 0) return status;
        if (!wmi_get_u32(info.out(), u"num_dir_entries", entries) ||
            !wmi_get_u32(info.out(), u"dir_entry_length", length))
            return FAILED;
    }
    entry_length = length;
    if (length < NVM_DIR_ENTRY_SIZE) return HVCRETVAL_INVALID_LENGTH_PARAMETER;
    // A directory that does not fit the caller's area is not fetched at all.
    if (static_cast<uint64_t>(entries) * length > buffer_length) return HVCRETVAL_INSUFFICIENT_SPACE;
    count = entries;
    if (entries == 0) return 0;

    WmiMethodCall fetch(adapter, NVRAM, u"GetDirectoryEntries");
    if (fetch.begin() != 0) return FAILED;
    if (!wmi_put_u64(fetch.in(), u"length", buffer_length)) return FAILED;
    const int32_t status = fetch.execute(WMI_ERROR_UNCHANGED);
    if (status != 0) return status;
    uint32_t copied = buffer_length;
    if (!wmi_get_bytes(fetch.out(), u"buffer", buffer, copied)) return FAILED;
    return 0;
}

int32_t qrelnvmGetDir(const char* adapter, uint32_t& count, nvm_dir_entry* entries, uint32_t max_count) {
    count = 0;
    Area area = zeroed_area(NVM_DIRECTORY_AREA);
    if (!area) return HVCRETVAL_MALLOC_FAILURE;
    uint32_t entry_length = 0;
    const int32_t status = qrel_nvm_get_directory(adapter, count, entry_length, area.get(), NVM_DIRECTORY_AREA);
    if (status != 0 || entries == nullptr) return status;
    if (count > max_count) return HVCRETVAL_INSUFFICIENT_SPACE;
    // count x entry length fits the area (checked by the fetch); bytes that did not arrive read as zero.
    for (uint32_t i = 0; i < count; ++i) entries[i] = nvm_dir_entry_from_bytes(area.get() + i * entry_length);
    return 0;
}

int32_t qrel_nvm_find_dir_entry(const char* adapter, uint16_t type, uint16_t ordinal, uint16_t ext,
                                nvm_dir_entry* entry) {
    if (entry != nullptr) std::memset(entry, 0, sizeof *entry);
    std::unique_ptr<nvm_dir_entry, FreeDeleter> list(
        static_cast<nvm_dir_entry*>(std::calloc(NVM_FIND_MAX_ENTRIES, sizeof(nvm_dir_entry))));
    if (!list) return HVCRETVAL_MALLOC_FAILURE;
    uint32_t count = 0;
    const int32_t status = qrelnvmGetDir(adapter, count, list.get(), NVM_FIND_MAX_ENTRIES);
    if (status != 0) return status;
    for (uint32_t i = 0; i < count; ++i) {
        const nvm_dir_entry& e = list.get()[i];
        if (e.type == type && e.ext == ext && e.ordinal == ordinal) {
            if (entry != nullptr) *entry = e;
            return static_cast<int32_t>(i);
        }
    }
    return HVCRETVAL_ITEM_NOT_FOUND;
}

int32_t qrelnvmGetItem(const char* adapter, uint32_t index, uint32_t offset, uint8_t* buffer, uint32_t& length) {
    WmiMethodCall call(adapter, NVRAM, u"Read");
    if (call.begin() != 0) return FAILED;
    if (!wmi_put_u32(call.in(), u"dir_index", index) || !wmi_put_u32(call.in(), u"length", length) ||
        !wmi_put_u32(call.in(), u"offset", offset))
        return FAILED;
    const int32_t status = call.execute(WMI_ERROR_NEGATED);
    if (status != 0) return status;
    uint32_t received = length;
    uint64_t held = 0;
    if (!wmi_get_bytes(call.out(), u"buffer", buffer, received, &held)) return FAILED;
    // An answer of more bytes than were asked for is not a read of what was asked: nothing of it is handed on,
    // not even to a caller that shows what it finds in the buffer whatever the status.
    if (held > length) {
        std::memset(buffer, 0, length);
        return HVCRETVAL_INVALID_LENGTH;
    }
    length = received;
    return 0;
}

int32_t qrel_nvm_create_dir_entry(const char* adapter, uint16_t type, uint16_t ordinal, uint16_t ext, uint16_t attr,
                                  uint32_t item_length) {
    WmiMethodCall call(adapter, NVRAM, u"Create");
    if (call.begin() != 0) return FAILED;
    if (!wmi_put_u32(call.in(), u"dir_type", type) || !wmi_put_u32(call.in(), u"dir_ordinal", ordinal) ||
        !wmi_put_u32(call.in(), u"dir_ext", ext) || !wmi_put_u32(call.in(), u"dir_attr", attr) ||
        !wmi_put_u32(call.in(), u"dir_item_length", item_length))
        return FAILED;
    // A failure whose last error reads 0 is -41 here, never index 0.
    const int32_t status = call.execute(WMI_ERROR_NEGATED);
    if (status != 0) return status;
    uint32_t index = 0;
    if (!wmi_get_u32(call.out(), u"dir_index", index) || index > 0x7FFFFFFFu) return FAILED;
    return static_cast<int32_t>(index);
}

int32_t qrel_nvm_modify_item(const char* adapter, uint16_t index, uint32_t start, const uint8_t* item, uint32_t end) {
    WmiHelper helper(WMI_NAMESPACE);
    if (!helper.IsConnected()) return FAILED;
    for (uint32_t position = start; position < end;) {
        const uint32_t piece = end - position < NVM_WRITE_PIECE ? end - position : NVM_WRITE_PIECE;
        std::unique_ptr<ClassObject> in, out;
        if (!helper.GetMethodInParams(NVRAM, u"Modify", in)) return FAILED;
        if (!wmi_put_u32(in.get(), u"dir_index", index) || !wmi_put_u32(in.get(), u"offset", position) ||
            !wmi_put_u32(in.get(), u"length", piece) || !wmi_put_bytes(in.get(), u"buffer", item + position, piece))
            return FAILED;
        if (!helper.ExecMethod(NVRAM, adapter, u"Modify", in.get(), out))
            return wmi_method_failure(adapter, u"Modify", WMI_ERROR_NEGATED);
        position += piece;
    }
    return 0;
}

int32_t qrel_nvm_write_item(const char* adapter, uint16_t type, uint16_t ordinal, uint16_t ext, uint16_t attr,
                            const uint8_t* data, uint32_t length) {
    nvm_dir_entry entry;
    int32_t index = qrel_nvm_find_dir_entry(adapter, type, ordinal, ext, &entry);
    if (index == HVCRETVAL_ITEM_NOT_FOUND) {
        index = qrel_nvm_create_dir_entry(adapter, type, ordinal, ext, attr, length);
        if (index < 0) return index;
        return qrel_nvm_modify_item(adapter, static_cast<uint16_t>(index), 0, data, length);
    }
    if (index < 0) return index;
    // The item keeps its room: data that does not fit would run into the next item.
    if (length > entry.length) return HVCRETVAL_INSUFFICIENT_SPACE;
    // Shorter data than the item held: the old tail is cleared in the same write, so it cannot be read as data.
    const uint32_t old_data = entry.data_length < entry.length ? entry.data_length : entry.length;
    const uint32_t end = length > old_data ? length : old_data;
    Area whole = zeroed_area(end);
    if (!whole) return HVCRETVAL_MALLOC_FAILURE;
    if (length != 0) std::memcpy(whole.get(), data, length);
    return qrel_nvm_modify_item(adapter, static_cast<uint16_t>(index), 0, whole.get(), end);
}

int32_t qrel_nvm_flush(const char* adapter, uint16_t dummy) {
    WmiMethodCall call(adapter, NVRAM, u"FlushNvm");
    if (call.begin() != 0) return FAILED;
    if (!wmi_put_u16(call.in(), u"dummy", dummy)) return FAILED;
    return call.execute(WMI_ERROR_UNCHANGED);
}
