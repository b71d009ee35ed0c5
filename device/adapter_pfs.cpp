#include "device/adapter_pfs.h"

#include <cstring>

#include "common/log.h"
#include "device/fmsg_requests.h"
#include "device/selection.h"

std::vector<device_record*> qrel_nvm_adapter_records(const char* adapter_key) {
    std::vector<device_record*> records;
    for (int i = 0; i < g_device_count; ++i)
        if (std::strcmp(g_device_records[i].adapter_key, adapter_key) == 0) records.push_back(&g_device_records[i]);
    return records;
}

int32_t qrel_nvm_find_device_record(const char* adapter_key, device_record& record) {
    const device_record* best = nullptr;
    for (const device_record* r : qrel_nvm_adapter_records(adapter_key)) {
        if (r->function == 0) {
            best = r;
            break;
        }
        if (best == nullptr || r->function < best->function) best = r;
    }
    if (best == nullptr) return DEVICE_NOT_FOUND;
    record = *best;
    return 0;
}

bool qrel_nvm_adapter_records_of(const char* device, uint8_t mode, std::vector<device_record*>& records) {
    records.clear();
    device_record selected{};
    if (qrel_nvm_find_device(device, mode, selected) != 0) return false;
    records = qrel_nvm_adapter_records(selected.adapter_key);
    return true;
}

int qrel_nvm_adapter_pf_count(const char* adapter_key) {
    for (int r = 0; r < adapter_table.count; ++r)
        if (std::strcmp(adapter_table.rows[r].key, adapter_key) == 0) return adapter_table.rows[r].function_count;
    return 0;
}

int32_t qrel_nvm_get_active_vf_count(const char* device, uint8_t mode, int pf_count, pf_vf_counts& counts) {
    counts = pf_vf_counts();
    std::vector<device_record*> records;
    if (!qrel_nvm_adapter_records_of(device, mode, records)) {
        qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR, "%s: Getting device information failed\n",
                    "qrel_nvm_get_active_vf_count");
        return DEVICE_NOT_FOUND;
    }
    for (int position = 0; position < pf_count && position < static_cast<int>(records.size()); ++position) {
        const device_record& r = *records[position];
        pf_vf_count pf;
        pf.read = qrel_nvm_query_func_cfg_word(r.adapter_name, r.domain, r.bus, r.device, r.function, pf.count) == 0;
        if (!pf.read) pf.count = 0;
        counts.pfs.push_back(pf);
        if (!pf.read) continue;
        qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_DEBUG, "FID 0x%x qrelnvm_reg_vfs[%d] = %d\n", r.function, position,
                    pf.count);
        counts.total += pf.count;
    }
    return 0;
}
