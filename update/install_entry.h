// One adapter chosen for an install or a reset: its name (the first field, so the entry can stand for a device
// selector), its adapter key and PCI place; and the live-install request, which the install and the reset share.
#pragma once

#include <cstdint>

#include "common/option_block.h"
#include "device/device_record.h"

struct install_entry {
    char name[256];
    char adapter_key[ADAPTER_KEY_SIZE];
    uint32_t domain, bus, device, function;
    uint16_t vendor_id, device_id;
};

install_entry make_install_entry(const device_record& record);

// Whether an option word is exactly "live".
bool qrelnvm_live_requested(const cli_option_block& block);
