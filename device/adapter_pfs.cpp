#include "device/adapter_pfs.h"

#include <cstring>

#include "common/log.h"
#include "device/device_record.h"
#include "device/fmsg_requests.h"
#include "device/selection.h"

namespace {

// Calls `visit(position, record)` for each record that shares the adapter key of `device`; false when the device
// is not found.
template <typename Visit>
bool for_each_pf(const char* device, Visit visit) {
    device_record selected{};
    if (qrel_nvm_find_device(device, selection_mode, selected) != 0) return false;
    uint32_t position = 0;
    for (int i = 0; i < g_device_count; ++i) {
        if (std::strcmp(g_device_records[i].adapter_key, selected.adapter_key) != 0) continue;
        if (!visit(position++, g_device_records[i])) break;
    }
    return true;
}

}  // namespace

int qrel_nvm_adapter_pf_count(const char* adapter_key) {
    for (int r = 0; r < adapter_table.count; ++r)
        if (std::strcmp(adapter_table.rows[r].key, adapter_key) == 0) return adapter_table.rows[r].function_count;
    return 0;
}

int32_t qrel_nvm_read_vf_count_table(const char* device, int pf_count, vf_count_table& table) {
    std::memset(&table, 0, sizeof table);
    const bool found = for_each_pf(device, [&](uint32_t position, const device_record& r) {
        if (static_cast<int>(position) >= pf_count) return false;
        uint16_t count = 0;
        if (qrel_nvm_query_func_cfg_word(r.adapter_name, r.domain, r.bus, r.device, r.function, count) != 0)
            return true;
        if (r.function >= VF_TABLE_FUNCTIONS) return true;
        table.by_function[r.function] = count;
        qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_DEBUG, "FID 0x%x qrelnvm_reg_vfs[%d] = %d\n", r.function, r.function,
                    count);
        table.total += count;
        return true;
    });
    if (found) return 0;
    qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR, "%s: Getting device information failed\n",
                "qrel_nvm_read_vf_count_table");
    return 17;
}

bool qrel_nvm_pf_function_number(const char* device, uint32_t position, uint32_t& function) {
    bool seen = false;
    for_each_pf(device, [&](uint32_t at, const device_record& r) {
        if (at != position) return true;
        function = r.function;
        seen = true;
        return false;
    });
    return seen;
}
