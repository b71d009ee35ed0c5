#include "sim/machine.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "sim/default_machine.h"
#include "sim/hex.h"
#include "sim/install_engine.h"
#include "sim/machine_lock.h"
#include "sim/process_state.h"

using nlohmann::json;

namespace sim {

std::string Function::adapter_name() const {
    const auto friendly = properties.find("FRIENDLYNAME");
    if (friendly != properties.end() && friendly->is_string() && !friendly->get<std::string>().empty())
        return friendly->get<std::string>();
    const auto desc = properties.find("DEVICEDESC");
    return desc != properties.end() && desc->is_string() ? desc->get<std::string>() : std::string();
}

Adapter* Machine::find_adapter(const std::string& id) {
    for (Adapter& a : adapters)
        if (a.id == id) return &a;
    return nullptr;
}

Function* Machine::find_function(const std::string& id) {
    for (Function& f : functions)
        if (f.id == id) return &f;
    return nullptr;
}

Function* Machine::function_by_adapter_name(const std::string& name) {
    // The first function of each name, kept while the number of functions stays (the simulator renames none);
    // a name that no longer fits its function, or one not indexed, is looked up function by function.
    if (function_index_.built_for != functions.size()) {
        function_index_.by_name.clear();
        for (size_t i = 0; i < functions.size(); ++i) function_index_.by_name.emplace(functions[i].adapter_name(), i);
        function_index_.built_for = functions.size();
    }
    const auto found = function_index_.by_name.find(name);
    if (found != function_index_.by_name.end() && functions[found->second].adapter_name() == name)
        return &functions[found->second];
    function_index_.built_for = SIZE_MAX;
    for (Function& f : functions)
        if (f.adapter_name() == name) return &f;
    return nullptr;
}

const RegistryIndex& Machine::registry_index() {
    RegistryIndex& x = registry_index_;
    if (x.built_for == registry.size()) return x;
    x.by_path.clear();
    x.children.clear();
    for (size_t i = 0; i < registry.size(); ++i) {
        const std::string path = lower(registry[i].path);
        if (!x.by_path.emplace(path, i).second) continue;
        const std::string::size_type slash = path.rfind('\\');
        if (slash != std::string::npos && slash + 1 < path.size()) x.children[path.substr(0, slash)].push_back(i);
    }
    x.built_for = registry.size();
    return x;
}

RegKeyData* Machine::find_key(const std::string& path) {
    const RegistryIndex& x = registry_index();
    const auto found = x.by_path.find(lower(path));
    if (found == x.by_path.end()) return nullptr;
    RegKeyData& k = registry[found->second];
    // A key renamed in place since the index was built: look again from scratch.
    if (k.path.size() == path.size() && strcasecmp(k.path.c_str(), path.c_str()) == 0) return &k;
    registry_index_.built_for = SIZE_MAX;
    for (RegKeyData& key : registry)
        if (key.path.size() == path.size() && strcasecmp(key.path.c_str(), path.c_str()) == 0) return &key;
    return nullptr;
}

const std::vector<size_t>& Machine::child_keys(const std::string& path) {
    static const std::vector<size_t> none;
    const RegistryIndex& x = registry_index();
    const auto found = x.children.find(lower(path));
    return found == x.children.end() ? none : found->second;
}

RegKeyData& Machine::ensure_key(const std::string& path) {
    if (RegKeyData* k = find_key(path)) return *k;
    // Parents first, so that every key's parent exists.
    const std::string::size_type slash = path.rfind('\\');
    if (slash != std::string::npos) ensure_key(path.substr(0, slash));
    registry.push_back(RegKeyData{path, false, {}});
    return registry.back();
}

bool Machine::set_reg_value(const std::string& path, const std::string& name, uint32_t type, const json& data) {
    const bool new_key = find_key(path) == nullptr;
    RegKeyData& key = ensure_key(path);
    for (RegValue& v : key.values) {
        if (lower(v.name) == lower(name)) {
            if (v.type == type && v.data == data) return new_key;
            v.type = type;
            v.data = data;
            return true;
        }
    }
    key.values.push_back(RegValue{name, type, data});
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// JSON

static json mac_json(const std::vector<uint8_t>& mac) { return to_hex(mac); }

static json adapter_to_json(const Adapter& a) {
    json ja;
    ja["id"] = a.id;
    ja["secure_mode_enabled"] = a.secure_mode_enabled;
    ja["nvm_size"] = a.nvm_size;
    ja["nvm_entry_length"] = a.nvm_entry_length;
    ja["firmware"] = firmware_to_json(a.firmware);
    ja["info"] = info_to_json(a.info);
    ja["coredump"] = coredump_to_json(a.coredump);
    json regs = json::object();
    for (const auto& r : a.registers) {
        char key[16];
        std::snprintf(key, sizeof key, "0x%08x", r.first);
        regs[key] = r.second;
    }
    ja["registers"] = regs;
    ja["options"] = json::array();
    for (const OptionValue& o : a.options) {
        json jo = {{"num", o.num},
                   {"dimensions", o.dimensions},
                   {"index", {o.index[0], o.index[1], o.index[2], o.index[3]}},
                   {"value", to_hex(o.value)}};
        if (!o.factory.empty()) jo["factory"] = to_hex(o.factory);
        ja["options"].push_back(jo);
    }
    return ja;
}

static json function_to_json(const Function& f) {
    json jf;
    jf["id"] = f.id;
    jf["adapter"] = f.adapter;
    jf["instance_id"] = f.instance_id;
    jf["properties"] = f.properties;
    jf["net_cfg_id"] = f.net_cfg_id;
    jf["driver_loaded"] = f.driver_loaded;
    jf["func_qcfg"] = to_hex(f.func_qcfg);
    jf["firmware"] = function_firmware_to_json(f.firmware);
    const NdisFacts& n = f.ndis;
    jf["ndis"] = {{"current_mac", mac_json(n.current_mac)},
                  {"permanent_mac", mac_json(n.permanent_mac)},
                  {"driver_version", n.driver_version},
                  {"media_connect_status", n.media_connect_status},
                  {"physical_medium", n.physical_medium},
                  {"link_speed", n.link_speed},
                  {"duplex", n.duplex},
                  {"pcie_link_speed", n.pcie_link_speed},
                  {"pcie_link_width", n.pcie_link_width},
                  {"max_frame_size", n.max_frame_size}};
    return jf;
}

json machine_to_json(const Machine& m) {
    json j;
    j["computer_name"] = m.computer_name;
    j["os_version"] = m.os_version;
    j["system_directory"] = m.system_directory;
    j["process_id"] = m.process_id;
    j["clock"] = {{"virtual", m.clock.virtual_time}, {"epoch", m.clock.epoch}};
    j["adapters"] = json::array();
    for (const Adapter& a : m.adapters) j["adapters"].push_back(adapter_to_json(a));
    j["functions"] = json::array();
    for (const Function& f : m.functions) j["functions"].push_back(function_to_json(f));
    return j;
}

template <typename T>
static void take(const json& j, const char* name, T& out) {
    take_json_field(j, name, out);
}

static bool hex_field(const json& j, const char* name, std::vector<uint8_t>& out) {
    const auto it = j.find(name);
    if (it == j.end()) return true;
    return it->is_string() && from_hex(it->get<std::string>(), out);
}

bool machine_from_json(const json& j, Machine& m, std::string& error) {
    try {
        m = Machine();
        take(j, "computer_name", m.computer_name);
        take(j, "os_version", m.os_version);
        take(j, "system_directory", m.system_directory);
        take(j, "process_id", m.process_id);
        if (j.contains("clock")) {
            take(j["clock"], "virtual", m.clock.virtual_time);
            take(j["clock"], "epoch", m.clock.epoch);
        }
        for (const json& ja : j.value("adapters", json::array())) {
            Adapter a;
            take(ja, "id", a.id);
            take(ja, "secure_mode_enabled", a.secure_mode_enabled);
            take(ja, "nvm_size", a.nvm_size);
            take(ja, "nvm_entry_length", a.nvm_entry_length);
            if (ja.contains("firmware")) firmware_from_json(ja["firmware"], a.firmware);
            // Seed items of a description file: type, ordinal, ext, attr, room and data (hex).
            for (const json& jn : ja.value("nvm", json::array())) {
                NvmItemSeed seed;
                take(jn, "type", seed.type);
                take(jn, "ordinal", seed.ordinal);
                take(jn, "ext", seed.ext);
                take(jn, "attr", seed.attr);
                take(jn, "room", seed.room);
                if (!hex_field(jn, "data", seed.data)) {
                    error = "NVM item data is not hexadecimal";
                    return false;
                }
                a.nvm_seed.push_back(seed);
            }
            if (ja.contains("info")) info_from_json(ja["info"], a.info);
            if (ja.contains("coredump")) coredump_from_json(ja["coredump"], a.coredump);
            const json registers = ja.value("registers", json::object());
            for (const auto& r : registers.items())
                a.registers[static_cast<uint32_t>(std::strtoul(r.key().c_str(), nullptr, 0))] =
                    r.value().get<uint32_t>();
            for (const json& jo : ja.value("options", json::array())) {
                OptionValue o;
                take(jo, "num", o.num);
                take(jo, "dimensions", o.dimensions);
                const json idx = jo.value("index", json::array());
                for (size_t i = 0; i < 4 && i < idx.size(); ++i) o.index[i] = idx[i].get<uint16_t>();
                if (!hex_field(jo, "value", o.value) || !hex_field(jo, "factory", o.factory)) {
                    error = "option value is not hexadecimal";
                    return false;
                }
                a.options.push_back(o);
            }
            m.adapters.push_back(a);
        }
        for (const json& jf : j.value("functions", json::array())) {
            Function f;
            take(jf, "id", f.id);
            take(jf, "adapter", f.adapter);
            take(jf, "instance_id", f.instance_id);
            if (jf.contains("properties")) f.properties = jf["properties"];
            take(jf, "net_cfg_id", f.net_cfg_id);
            take(jf, "driver_loaded", f.driver_loaded);
            if (jf.contains("firmware")) function_firmware_from_json(jf["firmware"], f.firmware);
            if (!hex_field(jf, "func_qcfg", f.func_qcfg)) {
                error = "func_qcfg is not hexadecimal";
                return false;
            }
            if (jf.contains("ndis")) {
                const json& n = jf["ndis"];
                if (!hex_field(n, "current_mac", f.ndis.current_mac) ||
                    !hex_field(n, "permanent_mac", f.ndis.permanent_mac)) {
                    error = "MAC address is not hexadecimal";
                    return false;
                }
                take(n, "driver_version", f.ndis.driver_version);
                take(n, "media_connect_status", f.ndis.media_connect_status);
                take(n, "physical_medium", f.ndis.physical_medium);
                take(n, "link_speed", f.ndis.link_speed);
                take(n, "duplex", f.ndis.duplex);
                take(n, "pcie_link_speed", f.ndis.pcie_link_speed);
                take(n, "pcie_link_width", f.ndis.pcie_link_width);
                take(n, "max_frame_size", f.ndis.max_frame_size);
            }
            if (m.find_adapter(f.adapter) == nullptr) {
                error = "function " + f.id + " names an unknown adapter";
                return false;
            }
            m.functions.push_back(f);
        }
    } catch (const json::exception& e) {
        error = e.what();
        return false;
    }
    return true;
}

static json registry_to_json(const Machine& m) {
    json keys = json::array();
    for (const RegKeyData& k : m.registry) {
        json jk = {{"path", k.path}};
        if (k.deny_open) jk["deny_open"] = true;
        jk["values"] = json::array();
        for (const RegValue& v : k.values) jk["values"].push_back({{"name", v.name}, {"type", v.type}, {"data", v.data}});
        keys.push_back(jk);
    }
    return keys;
}

static bool registry_from_json(const json& j, Machine& m, std::string& error) {
    try {
        for (const json& jk : j) {
            RegKeyData k;
            k.path = jk.at("path").get<std::string>();
            k.deny_open = jk.value("deny_open", false);
            for (const json& jv : jk.value("values", json::array()))
                k.values.push_back(RegValue{jv.at("name").get<std::string>(), jv.value("type", 1u), jv.value("data", json())});
            m.registry.push_back(k);
        }
    } catch (const json::exception& e) {
        error = std::string("registry.json: ") + e.what();
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// Folder

bool write_file_atomic(const std::string& path, const std::string& text) {
    const std::string temp = path + ".tmp." + std::to_string(getpid());
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out << text;
        out.flush();
        if (!out) {
            std::remove(temp.c_str());
            return false;
        }
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

static bool read_json(const std::string& path, json& out, bool& exists, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    exists = static_cast<bool>(in);
    if (!exists) return true;
    try {
        out = json::parse(in);
    } catch (const json::exception& e) {
        error = path + ": " + e.what();
        return false;
    }
    return true;
}

bool save_faults(const std::string& dir, const Machine& m) {
    json faults = json::array();
    for (const FaultRule& f : m.faults) faults.push_back(fault_to_json(f));
    return write_file_atomic(dir + "/faults.json", faults.dump(2) + "\n");
}

bool save_registry(const std::string& dir, const Machine& m) {
    return write_file_atomic(dir + "/registry.json", registry_to_json(m).dump(2) + "\n");
}

static bool make_dirs(const std::string& dir) {
    std::string path;
    std::stringstream parts(dir);
    std::string part;
    if (!dir.empty() && dir[0] == '/') path = "/";
    while (std::getline(parts, part, '/')) {
        if (part.empty()) continue;
        path += part + "/";
        mkdir(path.c_str(), 0755);
    }
    struct stat st {};
    return stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool save_machine(const std::string& dir, const Machine& m, std::string& error) {
    if (!make_dirs(dir)) {
        error = "cannot create " + dir;
        return false;
    }
    if (!write_file_atomic(dir + "/machine.json", machine_to_json(m).dump(2) + "\n") || !save_registry(dir, m) ||
        !save_faults(dir, m)) {
        error = "cannot write the machine into " + dir;
        return false;
    }
    for (const Adapter& a : m.adapters)
        if (!seed_nvm(dir, a, error)) return false;
    return true;
}

bool load_machine(const std::string& dir, Machine& m, std::string& error) {
    json description, registry, faults;
    bool exists = false;
    if (!read_json(dir + "/machine.json", description, exists, error)) return false;
    if (!exists) {
        error = "no machine.json in " + dir;
        return false;
    }
    if (!machine_from_json(description, m, error)) return false;
    if (!read_json(dir + "/registry.json", registry, exists, error)) return false;
    if (exists && !registry_from_json(registry, m, error)) return false;
    if (!read_json(dir + "/faults.json", faults, exists, error)) return false;
    if (exists) {
        for (const json& jf : faults) {
            FaultRule rule;
            if (!fault_from_json(jf, rule, error)) return false;
            m.faults.push_back(rule);
        }
    }
    // An install whose process stopped after its NVM switch and before the firmware state was written: the
    // firmware state takes it in whoever opens the machine.
    bool recovered = false;
    for (Adapter& a : m.adapters) recovered = recover_committed_install(dir, a) || recovered;
    if (recovered && !write_file_atomic(dir + "/machine.json", machine_to_json(m).dump(2) + "\n")) {
        error = "cannot write the machine into " + dir;
        return false;
    }
    return true;
}

std::string default_machine_dir() {
    const char* dir = std::getenv("QRELNVM_SIM_DIR");
    if (dir != nullptr && *dir != '\0') return dir;
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state != nullptr && *state != '\0') return std::string(state) + "/qrelnvm/sim";
    const char* home = std::getenv("HOME");
    return std::string(home != nullptr ? home : ".") + "/.local/state/qrelnvm/sim";
}

bool open_or_create_machine(const std::string& dir, Machine& m, std::string& error) {
    struct stat st {};
    if (stat((dir + "/machine.json").c_str(), &st) != 0) {
        m = make_default_machine();
        return save_machine(dir, m, error);
    }
    return load_machine(dir, m, error);
}

// ---------------------------------------------------------------------------------------------------------------
// The machine of this process

namespace {
// What a file of the folder was when this process last read or wrote it: a rename by another process gives it a
// new inode, and every write a new time.
struct FileStamp {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    struct timespec modified {};

    static FileStamp of(const std::string& path) {
        FileStamp f;
        struct stat st {};
        if (stat(path.c_str(), &st) != 0) return f;
        f.exists = true;
        f.device = st.st_dev;
        f.inode = st.st_ino;
        f.size = st.st_size;
        f.modified = st.st_mtim;
        return f;
    }
    bool operator==(const FileStamp& o) const {
        return exists == o.exists && device == o.device && inode == o.inode && size == o.size &&
               modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec;
    }
};

const char* const kStateFiles[] = {"/machine.json", "/registry.json", "/faults.json"};

struct Current {
    bool loaded = false;
    std::string dir;
    Machine machine;
    json described;  // the description as machine.json holds it, once read or written
    FileStamp stamps[3];
};
Current& current() {
    static Current c;
    return c;
}

void note_files(Current& c) {
    for (size_t i = 0; i < 3; ++i) c.stamps[i] = FileStamp::of(c.dir + kStateFiles[i]);
}
}  // namespace

static void load_current(const std::string& dir) {
    Current& c = current();
    c.dir = dir;
    std::string error;
    make_dirs(dir);
    {
        const FolderLock lock(dir);
        if (!open_or_create_machine(dir, c.machine, error)) {
            std::fprintf(stderr, "simulated machine: %s\n", error.c_str());
            c.machine = Machine();  // an empty machine: no devices
        }
        note_files(c);
    }
    c.described = machine_to_json(c.machine);
    c.loaded = true;
    reset_process_state();
}

void refresh_current_machine() {
    Current& c = current();
    if (!c.loaded) return;
    bool same = true;
    for (size_t i = 0; i < 3; ++i) same = same && FileStamp::of(c.dir + kStateFiles[i]) == c.stamps[i];
    if (same) return;
    Machine fresh;
    std::string error;
    if (!load_machine(c.dir, fresh, error)) return;  // a folder that cannot be read keeps what this process had
    c.machine = std::move(fresh);
    c.described = machine_to_json(c.machine);
    note_files(c);
}

Machine& current_machine() {
    if (!current().loaded) load_current(default_machine_dir());
    return current().machine;
}

const std::string& current_machine_dir() {
    current_machine();
    return current().dir;
}

void use_machine_dir(const std::string& dir) { load_current(dir); }

void persist_faults() {
    save_faults(current_machine_dir(), current_machine());
    note_files(current());
}
void persist_registry() {
    save_registry(current_machine_dir(), current_machine());
    note_files(current());
}
void persist_description() {
    json now = machine_to_json(current_machine());
    Current& c = current();
    if (now == c.described) return;
    if (write_file_atomic(c.dir + "/machine.json", now.dump(2) + "\n")) c.described = std::move(now);
    note_files(c);
}

void persist_description(const Adapter& adapter) {
    Machine& m = current_machine();
    Current& c = current();
    json& d = c.described;
    size_t at = m.adapters.size();
    for (size_t i = 0; i < m.adapters.size(); ++i)
        if (&m.adapters[i] == &adapter) at = i;
    const bool same_shape = at < m.adapters.size() && d["adapters"].size() == m.adapters.size() &&
                            d["functions"].size() == m.functions.size();
    if (!same_shape) return persist_description();
    bool changed = false;
    json ja = adapter_to_json(adapter);
    if (ja != d["adapters"][at]) {
        d["adapters"][at] = std::move(ja);
        changed = true;
    }
    for (size_t i = 0; i < m.functions.size(); ++i) {
        if (m.functions[i].adapter != adapter.id) continue;
        json jf = function_to_json(m.functions[i]);
        if (jf != d["functions"][i]) {
            d["functions"][i] = std::move(jf);
            changed = true;
        }
    }
    // On a failed write the next full comparison finds the difference again.
    if (changed && !write_file_atomic(c.dir + "/machine.json", d.dump(2) + "\n")) d = json();
    if (changed) note_files(c);
}

}  // namespace sim
