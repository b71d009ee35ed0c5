#include "device/device_record.h"

#include <cstring>

device_record g_device_records[DEVICE_RECORD_SLOTS];
uint8_t g_device_count = 0;
adapter_table_t adapter_table;

void qrel_nvm_build_adapter_table() {
    adapter_table.count = 0;
    for (int i = 0; i < g_device_count; ++i) {
        const char* key = g_device_records[i].adapter_key;
        bool taken = false;
        for (int r = 0; r < adapter_table.count && !taken; ++r) taken = std::strcmp(adapter_table.rows[r].key, key) == 0;
        if (taken) continue;
        adapter_table_row& row = adapter_table.rows[adapter_table.count++];
        std::memset(&row, 0, sizeof row);
        std::strncpy(row.key, key, ADAPTER_KEY_SIZE - 1);
    }
}

void qrel_nvm_count_adapter_functions() {
    for (int r = 0; r < adapter_table.count; ++r) {
        uint16_t n = 0;
        for (int i = 0; i < g_device_count; ++i)
            if (std::strcmp(g_device_records[i].adapter_key, adapter_table.rows[r].key) == 0) ++n;
        adapter_table.rows[r].function_count = n;
    }
}

void qrel_nvm_clear_device_records() {
    std::memset(g_device_records, 0, sizeof g_device_records);
    g_device_count = 0;
    std::memset(&adapter_table, 0, sizeof adapter_table);
}
