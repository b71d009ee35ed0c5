// The simulated machine: its description (computer, registry, adapters and their functions), the fault rules, and
// the folder it lives in. Used by the simulator's platform implementation, its control program and the tests.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "sim/coredump_state.h"
#include "sim/faults.h"
#include "sim/firmware_state.h"
#include "sim/nvm_image.h"
#include "sim/info_state.h"

namespace sim {

// One NVM option value of a physical adapter, keyed by number, dimensions and the four indices.
struct OptionValue {
    uint16_t num = 0;
    uint16_t dimensions = 0;
    uint16_t index[4] = {0, 0, 0, 0};
    std::vector<uint8_t> value;
    std::vector<uint8_t> factory;  // the value FactoryDefaults restores (empty: the option keeps its value)
};

// One physical adapter: the state all its functions share.
struct Adapter {
    std::string id;                          // "a0", "a1", ...: names the adapter in the folder and in faults
    std::vector<OptionValue> options;        // the option store
    std::map<uint32_t, uint32_t> registers;  // device registers answered by ReadReg32
    uint16_t secure_mode_enabled = 0;        // the raw VT_BOOL value of the secure-mode property (0xFFFF on)
    uint32_t nvm_size = 0x800000;            // bytes of the flat NVM image
    uint32_t nvm_entry_length = 24;          // the driver's directory entry length
    FirmwareState firmware;
    // Items a new machine's NVM starts with; written into the NVM image when the folder is made, never kept in
    // the description.
    std::vector<NvmItemSeed> nvm_seed;
    DeviceInfoState info;                    // device information answers
    CoredumpState coredump;                  // the firmware's core dump segments
};

// The NDIS answers of one function's driver.
struct NdisFacts {
    std::vector<uint8_t> current_mac;    // 6 bytes
    std::vector<uint8_t> permanent_mac;  // 6 bytes
    uint16_t driver_version = 0x0650;    // major << 8 | minor
    uint32_t media_connect_status = 0;   // 0 connected, 1 disconnected
    uint32_t physical_medium = 14;       // 14 802.3, 6 fibre channel
    uint32_t link_speed = 250000000;     // units of 100 bit/s
    uint32_t duplex = 2;                 // 1 half, 2 full
    uint32_t pcie_link_speed = 3;
    uint32_t pcie_link_width = 8;
    uint32_t max_frame_size = 1514;
};

// One PCI function of an adapter, as the operating system and the driver see it.
struct Function {
    std::string id;       // "a0.f0", ...: names the function in faults
    std::string adapter;  // the id of its adapter
    std::string instance_id;
    // SetupAPI properties by name (DEVICEDESC, FRIENDLYNAME, DRIVER, SERVICE, LEGACYBUSTYPE, BUSTYPEGUID,
    // BUSNUMBER, ADDRESS): texts as strings, DWORDs as numbers, the bus type GUID as its braced text. A missing
    // name is a property that cannot be read.
    nlohmann::json properties = nlohmann::json::object();
    std::string net_cfg_id;     // the device object "\\.\Global\<id>" exists for it
    bool driver_loaded = true;  // false: the device object does not open
    NdisFacts ndis;
    std::vector<uint8_t> func_qcfg;  // the FuncQCfg answer of the function
    FunctionFirmware firmware;      // what the firmware answers for this function

    // Friendly name when not empty, else the description: the WMI instance name.
    std::string adapter_name() const;
};

// A registry value: texts as strings, DWORDs as numbers, binary as hexadecimal text.
struct RegValue {
    std::string name;
    uint32_t type = 1;
    nlohmann::json data;
};
struct RegKeyData {
    std::string path;      // from HKEY_LOCAL_MACHINE, components separated by '\'
    bool deny_open = false;  // the key exists but cannot be opened
    std::vector<RegValue> values;
};

struct Clock {
    bool virtual_time = true;
    int64_t epoch = 1767261600;  // seconds since 1970 at process start when the time is virtual
};

// Positions of the registry's keys by lower-case path and by parent, for lookups that do not walk every key.
// Keys are only ever added, so the index is rebuilt when the number of keys has changed.
struct RegistryIndex {
    size_t built_for = SIZE_MAX;
    std::unordered_map<std::string, size_t> by_path;
    std::unordered_map<std::string, std::vector<size_t>> children;  // in registry order
};

struct Machine {
    std::string computer_name = "QRELHOST01";
    std::string os_version = "10.0.20348";
    std::string system_directory = "C:\\Windows\\system32";
    uint32_t process_id = 0;  // the id every process of the tool gets (0: its own)
    Clock clock;
    std::vector<RegKeyData> registry;
    std::vector<Adapter> adapters;
    std::vector<Function> functions;  // in enumeration order
    std::vector<FaultRule> faults;

private:
    const RegistryIndex& registry_index();
    RegistryIndex registry_index_;
    struct {
        size_t built_for = SIZE_MAX;
        std::unordered_map<std::string, size_t> by_name;
    } function_index_;
public:

    Adapter* find_adapter(const std::string& id);
    Function* find_function(const std::string& id);
    Function* function_by_adapter_name(const std::string& name);
    RegKeyData* find_key(const std::string& path);  // case-insensitive
    // The positions in `registry` of the direct subkeys of the key at `path`, in registry order.
    const std::vector<size_t>& child_keys(const std::string& path);
    RegKeyData& ensure_key(const std::string& path);
    // Sets the value (creating its key); false when key and value were already so.
    bool set_reg_value(const std::string& path, const std::string& name, uint32_t type, const nlohmann::json& data);
};

// The folder format: machine.json (description), registry.json, faults.json, each replaced atomically. Loading
// takes in an install the NVM directory committed and machine.json never did (rewriting machine.json).
bool load_machine(const std::string& dir, Machine& machine, std::string& error);
bool save_machine(const std::string& dir, const Machine& machine, std::string& error);
bool save_faults(const std::string& dir, const Machine& machine);
bool save_registry(const std::string& dir, const Machine& machine);
// Writes `text` to `path` through a temporary file and a rename.
bool write_file_atomic(const std::string& path, const std::string& text);

nlohmann::json machine_to_json(const Machine& machine);  // description only (no registry, no faults)
// The JSON forms of the parts (sim/json_fields.h): a member missing from the JSON keeps its default.
void to_json(nlohmann::json& j, const OptionValue& value);
void from_json(const nlohmann::json& j, OptionValue& value);
void to_json(nlohmann::json& j, const Adapter& value);  // without the seed items
void from_json(const nlohmann::json& j, Adapter& value);
void to_json(nlohmann::json& j, const NdisFacts& value);
void from_json(const nlohmann::json& j, NdisFacts& value);
void to_json(nlohmann::json& j, const Function& value);
void from_json(const nlohmann::json& j, Function& value);
void to_json(nlohmann::json& j, const Clock& value);
void from_json(const nlohmann::json& j, Clock& value);
void to_json(nlohmann::json& j, const NvmItemSeed& value);
void from_json(const nlohmann::json& j, NvmItemSeed& value);
bool machine_from_json(const nlohmann::json& j, Machine& machine, std::string& error);

// The folder of the machine that the platform calls of this process use: QRELNVM_SIM_DIR, else
// ${XDG_STATE_HOME:-$HOME/.local/state}/qrelnvm/sim.
std::string default_machine_dir();
// Loads the folder, creating it with the default machine when it holds none.
bool open_or_create_machine(const std::string& dir, Machine& machine, std::string& error);

// The machine of this process, loaded on first use from default_machine_dir().
Machine& current_machine();
const std::string& current_machine_dir();
// Makes `dir` the machine of this process and resets the per-process state (last errors, COM, clock, journal).
void use_machine_dir(const std::string& dir);
// Whether the current machine is its folder's: false when the folder could not be read, and the process works on
// an empty machine that nothing writes back.
bool current_machine_readable();
// Takes in what other processes wrote to the current machine's folder since this process last read or wrote it.
// The caller holds the folder's lock (sim/machine_lock.h).
void refresh_current_machine();
// Persists the parts a platform call changed.
void persist_faults();
void persist_registry();
// Rewrites the description (options and firmware state live there).
// Rewrites machine.json when the description differs from what it holds.
void persist_description();
// The same when only `adapter` (one of the current machine's) and its functions may have changed: only their part
// of the description is compared.
void persist_description(const Adapter& adapter);

}  // namespace sim
