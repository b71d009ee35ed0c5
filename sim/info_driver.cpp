/*
 * Answers the backup power, PCIe counter and register read methods, and fills the properties of
 * two information classes, all from the adapter's `info` state. Callers reach the methods by name
 * through the table, while read_info_properties is called directly with a class name. Setting the
 * power words is the one operation here that changes the state, and it persists the description
 * afterwards.
 */
#include "sim/info_driver.h"

#include "sim/wmi_driver.h"

namespace sim {

namespace {

// The order is that of `backup_power`: a name's index here is the index of its word there, and
// MEASURED_POWER_WORDS uses the same indexes.
const char* const POWER_WORDS[6] = {"bkup_power_info_ver",       "load_milli_watt",   "bkup_time_milli_seconds",
                                    "platform_bkup_power_count", "bkup_power_status", "bkup_power_charge_time"};

// Lowest byte first, so 0x0102 with size 2 is stored as 02 01. Bytes that would fall past the end
// of the buffer are dropped.
void put_le(std::vector<uint8_t>& bytes, size_t at, uint64_t value, int size) {
    for (int i = 0; i < size && at + i < bytes.size(); ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

constexpr uint16_t DRIVER_ERROR_FEATURE_MISSING = 0xFFFF;
constexpr uint16_t DRIVER_ERROR_INVALID_CONFIGURATION = 2;
// The load and the backup time are the adapter's measurements: a write may only hand them back unchanged.
constexpr int MEASURED_POWER_WORDS[] = {1, 2};

bool get_power_information(DriverCall& c) {
    if (!c.adapter.info.backup_power_supported) return c.fail(DRIVER_ERROR_FEATURE_MISSING);
    for (int i = 0; i < 6; ++i) c.out.set_number(POWER_WORDS[i], c.adapter.info.backup_power[i]);
    return true;
}

bool set_power_information(DriverCall& c) {
    if (!c.adapter.info.backup_power_supported) return c.fail(DRIVER_ERROR_FEATURE_MISSING);
    // Both measured words are compared before the first one is stored, so a refused write leaves
    // the state as it was.
    for (int i : MEASURED_POWER_WORDS)
        if (c.in->number(POWER_WORDS[i]) != c.adapter.info.backup_power[i])
            return c.fail(DRIVER_ERROR_INVALID_CONFIGURATION);
    for (int i = 0; i < 6; ++i) c.adapter.info.backup_power[i] = c.in->number(POWER_WORDS[i]);
    persist_description(c.adapter);
    return true;
}

// Answers the counters it has, whatever length was asked for.
bool query_pcie_stats(DriverCall& c) {
    const std::vector<uint64_t>& counters = c.adapter.info.pcie_counters;
    std::vector<uint8_t> buffer(counters.size() * 8, 0);
    // Eight bytes per counter: three counters make a 24-byte buffer, with the second at bytes 8 to
    // 15.
    for (size_t i = 0; i < counters.size(); ++i) put_le(buffer, 8 * i, counters[i], 8);
    c.out.set_number("pcie_qstats_length", static_cast<uint32_t>(buffer.size()));
    c.out.set_bytes("buffer", buffer);
    return true;
}

// The offset must match a key of the map exactly; one that is not described is refused instead of
// reading as zero.
bool read_space(DriverCall& c, const std::map<uint32_t, uint32_t>& space) {
    const auto it = space.find(c.in->number("offset"));
    if (it == space.end()) return c.fail(DRIVER_ERROR_INVALID_PARAMETER);
    c.out.set_number("value", it->second);
    return true;
}

bool pci_cfg_read32(DriverCall& c) { return read_space(c, c.adapter.info.pci_config); }
bool bar0_read32(DriverCall& c) { return read_space(c, c.adapter.info.bar0); }

}  // namespace

const DriverMethodTable& info_driver_methods() {
    static const DriverMethodTable table = {
        {"HLVN_FwPowerOption.GetPowerInformation", get_power_information},
        {"HLVN_FwPowerOption.SetPowerInformation", set_power_information},
        {"HLVN_ExtendedStats.QueryPcieStats", query_pcie_stats},
        {"HLVN_HwDeviceAccess.PCICfgRead32", pci_cfg_read32},
        {"HLVN_HwDeviceAccess.Bar0Read32", bar0_read32},
    };
    return table;
}

// `known` tells the caller whether the class is one of those handled here; for another class it is
// false, as is the result, and the instance is left untouched.
bool read_info_properties(Adapter& adapter, const std::string& klass, SimObject& instance, bool& known) {
    const DeviceInfoState& s = adapter.info;
    known = true;
    if (klass == "HLVN_DeviceTemperature") {
        instance.set_number("raw_output_length", static_cast<uint32_t>(s.temperature.size()));
        instance.set_bytes("raw_output", s.temperature);
        return true;
    }
    if (klass == "HLVN_ProvisionedState") {
        instance.set_number("state_valid", s.state_valid);
        instance.set_number("slot_status", s.slot_status);
        return true;
    }
    known = false;
    return false;
}

}  // namespace sim
