// What the simulated driver answers about an adapter beyond its NVM and firmware state: temperatures,
// provisioning, backup power, PCIe counters and the register spaces.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace sim {

struct DeviceInfoState {
    // HLVN_DeviceTemperature.raw_output (bytes 8-10 temperatures, 11 flags, 12-14 offset forms).
    std::vector<uint8_t> temperature = {0, 0, 0, 0, 0, 0, 0, 0, 45, 52, 38, 0, 109, 116, 102, 0};
    uint8_t state_valid = 1, slot_status = 0x05;
    // GetPowerInformation/SetPowerInformation; an adapter without backup power answers driver error 0xFFFF.
    bool backup_power_supported = true;
    uint32_t backup_power[6] = {1, 2500, 30000, 1, 0, 120};
    // QueryPcieStats answers each counter as 8 little-endian bytes.
    std::vector<uint64_t> pcie_counters = {3, 0, 1, 7, 123456789, 987654321, 4096, 8192, 25, 0, 0, 2};
    std::map<uint32_t, uint32_t> pci_config = {{0x0, 0x16611F3A}};  // PCICfgRead32 by offset
    std::map<uint32_t, uint32_t> bar0;                               // Bar0Read32 by offset
};

// The JSON form (sim/json_fields.h): a member missing from the JSON keeps its default.
void to_json(nlohmann::json& j, const DeviceInfoState& value);
void from_json(const nlohmann::json& j, DeviceInfoState& value);

}  // namespace sim
