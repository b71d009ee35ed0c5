#include "sim/machine.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "pkgkit/crypto.h"
#include "sim/default_machine.h"
#include "sim/hex.h"
#include "sim/json_fields.h"
#include "sim/install_engine.h"
#include "sim/live_patch.h"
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

SIM_DESCRIBE(OptionValue) {
    io("num", s.num);
    io("dimensions", s.dimensions);
    io("index", s.index);
    io("value", hex_bytes(s.value));
    io.optional("factory", hex_bytes(s.factory), !s.factory.empty());
}

SIM_DESCRIBE(Adapter) {
    io("id", s.id);
    io("secure_mode_enabled", s.secure_mode_enabled);
    io("nvm_size", s.nvm_size);
    io("nvm_entry_length", s.nvm_entry_length);
    io("firmware", s.firmware);
    io("info", s.info);
    io("coredump", s.coredump);
    io("registers", register_map(s.registers));
    io("options", s.options);
}

SIM_DESCRIBE(NdisFacts) {
    io("current_mac", hex_bytes(s.current_mac));
    io("permanent_mac", hex_bytes(s.permanent_mac));
    io("driver_version", s.driver_version);
    io("media_connect_status", s.media_connect_status);
    io("physical_medium", s.physical_medium);
    io("link_speed", s.link_speed);
    io("duplex", s.duplex);
    io("pcie_link_speed", s.pcie_link_speed);
    io("pcie_link_width", s.pcie_link_width);
    io("max_frame_size", s.max_frame_size);
}

SIM_DESCRIBE(Function) {
    io("id", s.id);
    io("adapter", s.adapter);
    io("instance_id", s.instance_id);
    io("properties", s.properties);
    io("net_cfg_id", s.net_cfg_id);
    io("driver_loaded", s.driver_loaded);
    io("func_qcfg", hex_bytes(s.func_qcfg));
    io("firmware", s.firmware);
    io("ndis", s.ndis);
}

SIM_DESCRIBE(Clock) {
    io("virtual", s.virtual_time);
    io("epoch", s.epoch);
}

// The machine's own members; its adapters and functions are read one by one (seed items, adapter names).
SIM_DESCRIBE(Machine) {
    io("computer_name", s.computer_name);
    io("os_version", s.os_version);
    io("system_directory", s.system_directory);
    io("process_id", s.process_id);
    io("clock", s.clock);
}

// A seed item of a description file (never written back): type, ordinal, ext, attr, room and data.
SIM_DESCRIBE(NvmItemSeed) {
    io("type", s.type);
    io("ordinal", s.ordinal);
    io("ext", s.ext);
    io("attr", s.attr);
    io("room", s.room);
    io("data", hex_bytes(s.data));
}

SIM_JSON_CONVERSIONS(OptionValue)
SIM_JSON_CONVERSIONS(Adapter)
SIM_JSON_CONVERSIONS(NdisFacts)
SIM_JSON_CONVERSIONS(Function)
SIM_JSON_CONVERSIONS(Clock)
SIM_JSON_CONVERSIONS(NvmItemSeed)

json machine_to_json(const Machine& m) {
    json j = json::object();
    JsonOut out(j);
    describe(out, m);
    out("adapters", m.adapters);
    out("functions", m.functions);
    return j;
}

bool machine_from_json(const json& j, Machine& m, std::string& error) {
    try {
        m = Machine();
        JsonIn in(j);
        describe(in, m);
        for (const json& ja : j.value("adapters", json::array())) {
            Adapter a;
            ja.get_to(a);
            a.nvm_seed = ja.value("nvm", std::vector<NvmItemSeed>());
            m.adapters.push_back(a);
        }
        for (const json& jf : j.value("functions", json::array())) {
            Function f;
            jf.get_to(f);
            if (m.find_adapter(f.adapter) == nullptr) {
                error = "function " + f.id + " names an unknown adapter";
                return false;
            }
            m.functions.push_back(f);
        }
    } catch (const std::exception& e) {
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
    // An install or a live patch load whose process stopped after its NVM switch and before the firmware state
    // was written: the firmware state takes it in whoever opens the machine.
    bool recovered = false;
    for (Adapter& a : m.adapters) {
        recovered = recover_committed_install(dir, a) || recovered;
        recovered = recover_committed_live_patch(dir, a) || recovered;
    }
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
        try {
            m = make_default_machine();  // its images are signed with the built-in key
        } catch (const pkgkit::KeyError& e) {
            error = e.what();
            return false;
        }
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
    // False while the folder's files could not be read: the process then works on an empty machine, which is
    // never written over the folder's own files.
    bool readable = false;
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
        c.readable = open_or_create_machine(dir, c.machine, error);
        if (!c.readable) {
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
    c.readable = true;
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

bool current_machine_readable() {
    current_machine();
    return current().readable;
}

void persist_faults() {
    if (!current_machine_readable()) return;
    save_faults(current_machine_dir(), current_machine());
    note_files(current());
}
void persist_registry() {
    if (!current_machine_readable()) return;
    save_registry(current_machine_dir(), current_machine());
    note_files(current());
}
void persist_description() {
    if (!current_machine_readable()) return;
    json now = machine_to_json(current_machine());
    Current& c = current();
    if (now == c.described) return;
    if (write_file_atomic(c.dir + "/machine.json", now.dump(2) + "\n")) c.described = std::move(now);
    note_files(c);
}

void persist_description(const Adapter& adapter) {
    if (!current_machine_readable()) return;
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
    json ja = adapter;
    if (ja != d["adapters"][at]) {
        d["adapters"][at] = std::move(ja);
        changed = true;
    }
    for (size_t i = 0; i < m.functions.size(); ++i) {
        if (m.functions[i].adapter != adapter.id) continue;
        json jf = m.functions[i];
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
