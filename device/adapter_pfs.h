// An adapter's physical functions (PFs): the device records that share its adapter key, in record order (a PF's
// position in that order is its PF number), the adapter's representative record, their count in the adapter
// table, and the registered virtual-function (VF) count of each PF, kept by position: two PFs of one adapter on
// different buses may have the same PCI function number.
#pragma once

#include <cstdint>
#include <vector>

#include "device/device_record.h"

// The records of this run that share `adapter_key`, in record order.
std::vector<device_record*> qrel_nvm_adapter_records(const char* adapter_key);
// Copies the representative record of the adapter with this key: its function 0, else its lowest function (the
// first of equals). 0, or 17 when no record has the key.
[[nodiscard]] int32_t qrel_nvm_find_device_record(const char* adapter_key, device_record& record);
// The records of the adapter of the function that `device` selects in `mode`; false when it selects none.
[[nodiscard]] bool qrel_nvm_adapter_records_of(const char* device, uint8_t mode, std::vector<device_record*>& records);

// The function count of the adapter-table row with `adapter_key` (0 when there is none).
int qrel_nvm_adapter_pf_count(const char* adapter_key);

struct pf_vf_count {
    bool read = false;   // false when the PF did not answer
    uint16_t count = 0;  // 0 when not read
};
struct pf_vf_counts {
    std::vector<pf_vf_count> pfs;  // by PF position
    uint32_t total = 0;            // of the counts read

    uint16_t at(uint32_t position) const { return position < pfs.size() ? pfs[position].count : 0; }
};

// Asks each of the first `pf_count` PFs of the adapter of `device` (selected in `mode`) for its registered VF
// count; a failed query adds nothing. Returns 0, or 17 when the device is not found.
[[nodiscard]] int32_t qrel_nvm_get_active_vf_count(const char* device, uint8_t mode, int pf_count,
                                                   pf_vf_counts& counts);
