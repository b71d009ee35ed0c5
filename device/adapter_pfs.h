// An adapter's physical functions: their count in the adapter table, the PCI function number of the PF at a
// position, and their registered virtual-function counts, kept by PCI function number in a bounded table.
#pragma once

#include <cstdint>

// The function count of the adapter-table row with `adapter_key` (0 when there is none).
int qrel_nvm_adapter_pf_count(const char* adapter_key);

constexpr uint32_t VF_TABLE_FUNCTIONS = 256;  // PCI function numbers 0..255

struct vf_count_table {
    uint16_t by_function[VF_TABLE_FUNCTIONS];  // 0 for a function not asked or not answering
    uint32_t total;
};

// Zeroes `table`, then asks each of the first `pf_count` functions of the adapter of `device` (in record order)
// for its registered VF count; a failed query, or a function number outside the table, adds nothing. Returns 0,
// or 17 when the device is not found.
[[nodiscard]] int32_t qrel_nvm_read_vf_count_table(const char* device, int pf_count, vf_count_table& table);

// The PCI function number of the adapter's PF at `position` (record order among the functions that share the
// adapter key of `device`); false when there is no such PF.
[[nodiscard]] bool qrel_nvm_pf_function_number(const char* device, uint32_t position, uint32_t& function);
