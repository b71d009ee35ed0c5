/*
 * One describe function maps the adapter's device information to JSON and back; it has to stand
 * before the conversions macro, whose two generated functions call it.
 */
#include "sim/info_state.h"

#include "sim/json_fields.h"

namespace sim {

SIM_DESCRIBE(DeviceInfoState) {
    io("temperature", hex_bytes(s.temperature));
    io("state_valid", s.state_valid);
    io("slot_status", s.slot_status);
    io("backup_power_supported", s.backup_power_supported);
    io("backup_power", s.backup_power);
    io("pcie_counters", s.pcie_counters);
    io("pci_config", register_map(s.pci_config));
    io("bar0", register_map(s.bar0));
}

SIM_JSON_CONVERSIONS(DeviceInfoState)

}  // namespace sim
