/*
 * Builds a simulated machine in memory step by step, then saves it as a folder. An adapter comes
 * first, because its functions look up its setup by adapter position to derive names, registry
 * keys and MAC addresses. The private setup list runs parallel to the machine's adapter list, so
 * adapters have to be added through the builder to keep the two in step. NVM items, options,
 * faults and registry changes can then be laid over the result, and nothing reaches the disk
 * before the final write.
 */
#include "sim/builder.h"

#include <cstdio>
#include <stdexcept>

#include "sim/hex.h"
#include "sim/option_catalogue.h"
#include "sim/option_store.h"

namespace sim {

namespace {
const char* const CLASS_ROOT = "SYSTEM\\CurrentControlSet\\Control\\Class";
const char* const NET_CLASS = "{4d36e972-e325-11ce-bfc1-08002be10318}";
const char* const SERVICE = "qrelnd";
const char* const SERVICES_ROOT = "SYSTEM\\CurrentControlSet\\Services";
}  // namespace

std::vector<uint8_t> AdapterSetup::default_mac() {
    static const uint8_t bytes[6] = {0x00, 0x0a, 0xf7, 0x11, 0x22, 0x30};
    return std::vector<uint8_t>(bytes, bytes + 6);
}

// The first two MAC bytes are swapped into the front and the last four follow in reverse after two
// zeros: 00-0a-f7-11-22-30 becomes 0a 00 00 00 30 22 11 f7. A MAC shorter than six bytes gives
// eight zeros instead of reading past its end.
std::vector<uint8_t> mac_option_value(const std::vector<uint8_t>& m) {
    if (m.size() < 6) return std::vector<uint8_t>(8, 0);
    return {m[1], m[0], 0, 0, m[5], m[4], m[3], m[2]};
}

MachineBuilder::MachineBuilder() {
    machine_.ensure_key(std::string(CLASS_ROOT) + "\\" + NET_CLASS);
    machine_.set_reg_value(std::string(CLASS_ROOT) + "\\" + NET_CLASS, "Class", 1, "Net");
}

Adapter& MachineBuilder::add_adapter(const AdapterSetup& setup) {
    Adapter a;
    // The id comes from the number of adapters so far, so the first is a0 and the second a1.
    a.id = "a" + std::to_string(machine_.adapters.size());
    const uint16_t first[4] = {0, 0, 0, 0};
    // Option 1 and the chip registers are filled in before the push, because the list receives a
    // copy of this local adapter.
    set_option_value(a, 1, 1, first, mac_option_value(setup.mac));
    a.registers[0x260048] = setup.chip_number;
    a.registers[0x26004C] = setup.chip_revision;
    a.registers[0x260050] = setup.chip_metal;
    machine_.adapters.push_back(a);
    // Has to happen once per adapter and in the same order, since add_function and
    // add_firmware_options use one position for both lists.
    setups_.push_back(setup);
    return machine_.adapters.back();
}

Function& MachineBuilder::add_function(const std::string& adapter_id) {
    size_t position = 0;
    while (position < machine_.adapters.size() && machine_.adapters[position].id != adapter_id) ++position;
    if (position == machine_.adapters.size()) throw std::runtime_error("unknown adapter " + adapter_id);
    const AdapterSetup& setup = setups_[position];
    int fn = 0;
    // Counts the functions this adapter already has, so its numbering starts at 0 and is
    // independent of other adapters.
    for (const Function& f : machine_.functions) fn += f.adapter == adapter_id;
    // The subkey number runs over the whole machine, so functions of different adapters never
    // share a class key.
    const int subkey = class_subkeys_++;

    // Windows numbers functions of the same description "#2", "#3", ... so that each name is unique.
    int same_description = 0;
    // Counts over all adapters: with two adapters of the same description and two functions each,
    // the third function is named with #3.
    for (const Function& other : machine_.functions)
        same_description += other.properties.value("DEVICEDESC", std::string()) == setup.description;
    Function f;
    f.id = adapter_id + ".f" + std::to_string(fn);
    f.adapter = adapter_id;
    char text[160];
    // With the default setup, the second function of the first adapter gets
    // PCI\VEN_1F3A&DEV_1661&SUBSYS_80021F3A&REV_01\4&2a1b3c00&0&0001. The adapter position and
    // function number at the end keep instances of identical hardware apart.
    std::snprintf(text, sizeof text, "PCI\\VEN_%04X&DEV_%04X&SUBSYS_%04X%04X&REV_%02X\\4&2a1b3c%02x&0&00%02X",
                  setup.vendor_id, setup.device_id, setup.subsys_device_id, setup.subsys_vendor_id, setup.revision,
                  static_cast<unsigned>(position), static_cast<unsigned>(fn));
    f.instance_id = text;
    // The subkey goes into both ends of the id, so subkey 1 gives
    // {6f1c0001-3d2e-4b5a-9c8d-0000005E0001}.
    std::snprintf(text, sizeof text, "{6f1c%04X-3d2e-4b5a-9c8d-%012X}", static_cast<unsigned>(subkey),
                  static_cast<unsigned>(0x5e0000 + subkey));
    f.net_cfg_id = text;
    // Subkey 1 becomes the class GUID, a backslash and 0001. class_key_path later appends this
    // DRIVER property to the class root, so it has to be set before any class value is written.
    std::snprintf(text, sizeof text, "%s\\%04d", NET_CLASS, subkey);
    const std::string driver = text;
    f.properties = {{"DEVICEDESC", setup.description},
                    {"FRIENDLYNAME", same_description == 0 ? setup.description
                                                            : setup.description + " #" +
                                                                  std::to_string(same_description + 1)},
                    {"DRIVER", driver},
                    {"SERVICE", SERVICE},
                    {"LEGACYBUSTYPE", 5},
                    {"BUSTYPEGUID", "{C8EBDFB0-B510-11D0-80E5-00A0C92542E3}"},
                    {"BUSNUMBER", setup.bus},
                    {"ADDRESS", static_cast<uint32_t>(fn)}};
    std::vector<uint8_t> mac = setup.mac;
    // Only the last byte changes, with no carry: 30 becomes 31 for function 1, and FF would become
    // 00. A MAC of another length is taken over unchanged.
    if (mac.size() == 6) mac[5] = static_cast<uint8_t>(mac[5] + fn);
    f.ndis.current_mac = mac;
    f.ndis.permanent_mac = mac;
    // The function configuration answer: byte 43 holds the functions per port.
    f.func_qcfg.assign(64, 0);
    f.func_qcfg[43] = 1;
    machine_.functions.push_back(f);

    const std::string key = class_key_path(f);
    machine_.set_reg_value(key, "Characteristics", 4, 0x84);
    machine_.set_reg_value(key, "NetCfgInstanceId", 1, f.net_cfg_id);
    machine_.set_reg_value(key, "DriverDesc", 1, setup.description);
    machine_.set_reg_value(key, "DriverVersion", 1, "1.8.214.0");
    machine_.set_reg_value(key, "*FlowControl", 1, "3");
    // The service key is shared by all functions, so an image path set earlier is left alone.
    if (machine_.find_key(std::string(SERVICES_ROOT) + "\\" + SERVICE) == nullptr)
        set_service_image_path(SERVICE, "\\SystemRoot\\System32\\drivers\\qrelnd.sys");
    return machine_.functions.back();
}

std::string MachineBuilder::add_adapter_with_functions(const AdapterSetup& setup, int functions) {
    const std::string id = add_adapter(setup).id;
    for (int i = 0; i < functions; ++i) add_function(id);
    return id;
}

static Adapter& adapter_by_id(Machine& m, const std::string& id) {
    Adapter* a = m.find_adapter(id);
    if (a == nullptr) throw std::runtime_error("unknown adapter " + id);
    return *a;
}

NvmItemSeed& MachineBuilder::add_nvm_item(const std::string& adapter_id, uint16_t type, uint16_t ordinal,
                                          uint16_t ext, uint16_t attr, const std::vector<uint8_t>& data,
                                          uint32_t room) {
    Adapter& a = adapter_by_id(machine_, adapter_id);
    NvmItemSeed seed;
    seed.type = type;
    seed.ordinal = ordinal;
    seed.ext = ext;
    seed.attr = attr;
    seed.room = room;
    seed.data = data;
    a.nvm_seed.push_back(seed);
    return a.nvm_seed.back();
}

OptionValue& MachineBuilder::set_option(const std::string& adapter_id, uint16_t num, uint16_t dimensions,
                                        std::vector<uint16_t> index, const std::vector<uint8_t>& value) {
    // Pads the index with zeros, or cuts it, to exactly four entries, because set_option_value
    // receives only a bare pointer. An index of {2} becomes 2, 0, 0, 0.
    index.resize(4, 0);
    return set_option_value(adapter_by_id(machine_, adapter_id), num, dimensions, index.data(), value);
}

FaultRule& MachineBuilder::add_fault(const std::string& call, const std::string& target, const std::string& instance) {
    FaultRule rule;
    rule.call = call;
    rule.target = target;
    rule.instance = instance;
    machine_.faults.push_back(rule);
    return machine_.faults.back();
}

std::string MachineBuilder::class_key_path(const Function& function) {
    const auto it = function.properties.find("DRIVER");
    // A function without a DRIVER property yields the class root followed by a bare backslash, not
    // an error.
    return std::string(CLASS_ROOT) + "\\" + (it != function.properties.end() ? it->get<std::string>() : "");
}

void MachineBuilder::set_class_value(const Function& function, const std::string& name, uint32_t type,
                                     const nlohmann::json& data) {
    machine_.set_reg_value(class_key_path(function), name, type, data);
}

void MachineBuilder::remove_class_value(const Function& function, const std::string& name) {
    RegKeyData* key = machine_.find_key(class_key_path(function));
    if (key == nullptr) return;
    for (size_t i = 0; i < key->values.size(); ++i) {
        // Registry value names ignore case, so both sides are lowered. The method returns right
        // after the erase, so the shifted indexes are not used again.
        if (lower(key->values[i].name) == lower(name)) {
            key->values.erase(key->values.begin() + static_cast<long>(i));
            return;
        }
    }
}

void MachineBuilder::set_service_image_path(const std::string& service, const std::string& image_path) {
    machine_.set_reg_value(std::string(SERVICES_ROOT) + "\\" + service, "ImagePath", 2, image_path);
}

void MachineBuilder::write(const std::string& dir) const {
    std::string error;
    if (!save_machine(dir, machine_, error)) throw std::runtime_error(error);
}

void MachineBuilder::add_firmware_options(const std::string& adapter_id, int ports, uint8_t port_mode) {
    // Searches by position instead of using adapter_by_id, because the same index is needed for
    // the adapter's MAC in setups_.
    size_t position = 0;
    while (position < machine_.adapters.size() && machine_.adapters[position].id != adapter_id) ++position;
    if (position == machine_.adapters.size()) throw std::runtime_error("unknown adapter " + adapter_id);
    int functions = 0;
    for (const Function& f : machine_.functions) functions += f.adapter == adapter_id;
    add_catalogue_options(machine_.adapters[position], ports, functions, port_mode, setups_[position].mac);
}

}  // namespace sim
