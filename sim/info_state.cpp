#include "sim/info_state.h"

#include <cstdio>
#include <cstdlib>

#include "sim/firmware_state.h"
#include "sim/hex.h"

namespace sim {

using nlohmann::json;

namespace {
json registers_json(const std::map<uint32_t, uint32_t>& regs) {
    json j = json::object();
    for (const auto& r : regs) {
        char key[16];
        std::snprintf(key, sizeof key, "0x%08x", r.first);
        j[key] = r.second;
    }
    return j;
}

void registers_from(const json& j, std::map<uint32_t, uint32_t>& regs) {
    if (!j.is_object()) return;
    regs.clear();
    for (const auto& r : j.items())
        regs[static_cast<uint32_t>(std::strtoul(r.key().c_str(), nullptr, 0))] = r.value().get<uint32_t>();
}

void bytes_from(const json& j, const char* name, std::vector<uint8_t>& out) {
    if (j.contains(name) && j[name].is_string()) from_hex(j[name].get<std::string>(), out);
}

}  // namespace

json info_to_json(const DeviceInfoState& s) {
    json j;
    j["temperature"] = to_hex(s.temperature);
    j["state_valid"] = s.state_valid;
    j["slot_status"] = s.slot_status;
    j["backup_power_supported"] = s.backup_power_supported;
    j["backup_power"] = json::array();
    for (uint32_t w : s.backup_power) j["backup_power"].push_back(w);
    j["pcie_counters"] = s.pcie_counters;
    j["pci_config"] = registers_json(s.pci_config);
    j["bar0"] = registers_json(s.bar0);
    return j;
}

void info_from_json(const json& j, DeviceInfoState& s) {
    if (!j.is_object()) return;
    bytes_from(j, "temperature", s.temperature);
    take_json_field(j, "state_valid", s.state_valid);
    take_json_field(j, "slot_status", s.slot_status);
    take_json_field(j, "backup_power_supported", s.backup_power_supported);
    if (j.contains("backup_power"))
        for (size_t i = 0; i < 6 && i < j["backup_power"].size(); ++i) s.backup_power[i] = j["backup_power"][i];
    take_json_field(j, "pcie_counters", s.pcie_counters);
    if (j.contains("pci_config")) registers_from(j["pci_config"], s.pci_config);
    if (j.contains("bar0")) registers_from(j["bar0"], s.bar0);
}

}  // namespace sim
