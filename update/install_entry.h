// One adapter chosen for an install or a reset: its name (the first field, so the entry can stand for a device
// selector), its adapter key and PCI place.
#pragma once

#include <cstdint>

#include "device/device_record.h"

struct install_entry {
    char name[256];
    char adapter_key[ADAPTER_KEY_SIZE];
    uint32_t domain, bus, device, function;
    uint16_t vendor_id, device_id;
};

install_entry make_install_entry(const device_record& record);
