// Makes simulated machines in code: adapters, their functions with realistic SetupAPI, registry, NDIS and
// driver facts, and fault rules. For tests and tools only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/machine.h"

namespace sim {

// What an adapter is; its functions take their facts from it.
struct AdapterSetup {
    uint16_t vendor_id = 0x1F3A;
    uint16_t device_id = 0x1661;
    uint16_t subsys_vendor_id = 0x1F3A;
    uint16_t subsys_device_id = 0x8002;
    uint8_t revision = 0x01;
    std::vector<uint8_t> mac = default_mac();  // 00-0a-f7-11-22-30; function n has the last byte + n
    std::string description = "Halvorin QR801-2 2x100G Ethernet Adapter";
    uint32_t bus = 0x3b;
    uint32_t chip_number = 0x5810, chip_revision = 0x01, chip_metal = 0x00;

    static std::vector<uint8_t> default_mac();
};

// The option 1 value of a MAC address: m1 m0 00 00 m5 m4 m3 m2.
std::vector<uint8_t> mac_option_value(const std::vector<uint8_t>& mac);

class MachineBuilder {
public:
    MachineBuilder();  // a machine without network devices

    Adapter& add_adapter(const AdapterSetup& setup = AdapterSetup());
    // The adapter's next function, with its class key, service and NDIS facts.
    Function& add_function(const std::string& adapter_id);
    // An adapter with `functions` functions; returns its id.
    std::string add_adapter_with_functions(const AdapterSetup& setup, int functions);

    // An item the adapter's NVM starts with (room 0: the data's length), in directory order.
    NvmItemSeed& add_nvm_item(const std::string& adapter_id, uint16_t type, uint16_t ordinal, uint16_t ext,
                              uint16_t attr, const std::vector<uint8_t>& data, uint32_t room = 0);
    // An option value of the adapter (also its factory value).
    OptionValue& set_option(const std::string& adapter_id, uint16_t num, uint16_t dimensions,
                            std::vector<uint16_t> index, const std::vector<uint8_t>& value);

    // Every option the simulated firmware knows, at its factory value, for the adapter's functions added so far
    // and `ports` ports; option 301 (the port configuration) holds `port_mode`.
    void add_firmware_options(const std::string& adapter_id, int ports, uint8_t port_mode);

    Machine& machine() { return machine_; }
    FaultRule& add_fault(const std::string& call, const std::string& target = "", const std::string& instance = "");

    // "SYSTEM\CurrentControlSet\Control\Class\<driver>" of a function.
    static std::string class_key_path(const Function& function);
    void set_class_value(const Function& function, const std::string& name, uint32_t type,
                         const nlohmann::json& data);
    void remove_class_value(const Function& function, const std::string& name);
    void set_service_image_path(const std::string& service, const std::string& image_path);

    // Writes the machine folder; throws std::runtime_error on failure.
    void write(const std::string& dir) const;

private:
    Machine machine_;
    std::vector<AdapterSetup> setups_;  // by adapter position
    int class_subkeys_ = 0;
};

// The machine created on first use: two adapters of different generations, two functions each.
Machine make_default_machine();

}  // namespace sim
