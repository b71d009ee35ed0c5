// Control program of the simulated machine: create it, show it, add and clear faults, reboot it.
//
//   qrelnvm_sim create [--from FILE]     make the default machine, or the one FILE describes
//   qrelnvm_sim show                     print the machine's description, registry and faults
//   qrelnvm_sim nvm [ADAPTER]            print the NVM directory of one adapter ("a0", ...) or of each
//   qrelnvm_sim reboot | coldboot        restart the machine: what an install left pending for a reboot (or, for a
//                                        cold boot, also for a power cycle) becomes active
//   qrelnvm_sim events                   print the event log, one report a line
//   qrelnvm_sim sample-package FILE [ADAPTER]
//                                        write a signed firmware package for the adapter (default "a0")
//   qrelnvm_sim fault add RULE           RULE is a JSON object or words key=value of its members (sim/README.md;
//                                        refuse_vt=a,b, data=hex); a member no rule has is refused
//   qrelnvm_sim fault list | clear
//
// The machine is the folder named by QRELNVM_SIM_DIR, else ${XDG_STATE_HOME:-$HOME/.local/state}/qrelnvm/sim.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "pkgkit/crypto.h"
#include "sim/default_machine.h"
#include "sim/machine.h"
#include "sim/machine_lock.h"
#include "sim/nvm_image.h"
#include "sim/reset_machine.h"

using nlohmann::json;

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: qrelnvm_sim create [--from FILE] | show | nvm [ADAPTER] | fault add RULE... | fault list | "
                 "fault clear | reboot | coldboot | events | sample-package FILE [ADAPTER]\n");
    return 2;
}

int fail(const std::string& message) {
    std::fprintf(stderr, "qrelnvm_sim: %s\n", message.c_str());
    return 1;
}

bool open_machine(const std::string& dir, sim::Machine& machine) {
    std::string error;
    if (sim::open_or_create_machine(dir, machine, error)) return true;
    fail(error);
    return false;
}

// A description file: machine.json's form, with optional "registry" and "faults" arrays.
bool read_description(const std::string& path, sim::Machine& machine, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = "cannot read " + path;
        return false;
    }
    json j = json::parse(in, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        error = path + " is not a JSON object";
        return false;
    }
    if (!sim::machine_from_json(j, machine, error)) return false;
    for (const json& k : j.value("registry", json::array())) {
        sim::RegKeyData& key = machine.ensure_key(k.value("path", std::string()));
        key.deny_open = k.value("deny_open", false);
        for (const json& v : k.value("values", json::array()))
            machine.set_reg_value(key.path, v.value("name", std::string()), v.value("type", 1u), v.value("data", json()));
    }
    for (const json& f : j.value("faults", json::array())) {
        sim::FaultRule rule;
        if (!sim::fault_from_json(f, rule, error)) return false;
        machine.faults.push_back(rule);
    }
    return true;
}

// A number of a word's value, as strtoll reads it (decimal, 0x hex, 0 octal); false for anything else.
bool word_number(const std::string& key, const std::string& text, long long& number, std::string& error) {
    char* end = nullptr;
    number = std::strtoll(text.c_str(), &end, 0);
    if (!text.empty() && *end == '\0') return true;
    error = key + "=" + text + " is not a number";
    return false;
}

// Words key=value, each value read as its member takes it (sim/faults.h); a key no member has is left for the
// rule's reading to refuse by name.
bool parse_rule(const std::vector<std::string>& words, sim::FaultRule& rule, std::string& error) {
    if (words.size() == 1 && !words[0].empty() && words[0][0] == '{') {
        const json j = json::parse(words[0], nullptr, false);
        if (j.is_discarded()) {
            error = "the rule is not valid JSON";
            return false;
        }
        return sim::fault_from_json(j, rule, error);
    }
    json j = json::object();
    for (const std::string& w : words) {
        const std::string::size_type eq = w.find('=');
        if (eq == std::string::npos) {
            error = "expected key=value, got " + w;
            return false;
        }
        const std::string key = w.substr(0, eq), value = w.substr(eq + 1);
        const sim::FaultMember* member = sim::find_fault_member(key);
        const sim::FaultMemberKind kind = member != nullptr ? member->kind : sim::FaultMemberKind::text;
        long long number = 0;
        if (kind == sim::FaultMemberKind::number) {
            if (!word_number(key, value, number, error)) return false;
            j[key] = number;
        } else if (kind == sim::FaultMemberKind::number_list) {
            json list = json::array();
            size_t start = 0;
            while (start <= value.size()) {
                const size_t comma = value.find(',', start);
                const std::string item = value.substr(start, comma - start);
                if (!item.empty()) {
                    if (!word_number(key, item, number, error)) return false;
                    list.push_back(number);
                }
                if (comma == std::string::npos) break;
                start = comma + 1;
            }
            j[key] = list;
        } else {
            j[key] = value;
        }
    }
    return sim::fault_from_json(j, rule, error);
}

int show(const std::string& dir, const sim::Machine& m) {
    json registry = json::array();
    for (const sim::RegKeyData& k : m.registry) {
        json values = json::array();
        for (const sim::RegValue& v : k.values) values.push_back({{"name", v.name}, {"type", v.type}, {"data", v.data}});
        registry.push_back({{"path", k.path}, {"values", values}});
    }
    json faults = json::array();
    for (const sim::FaultRule& f : m.faults) faults.push_back(sim::fault_to_json(f));
    json out = sim::machine_to_json(m);
    out["folder"] = dir;
    out["registry"] = registry;
    out["faults"] = faults;
    std::cout << out.dump(2) << "\n";
    return 0;
}

// One line per directory entry: index, type, ordinal, extension, attributes, location, room, data length, CRC.
int show_nvm(const std::string& dir, const sim::Machine& m, const std::string& only) {
    bool found = false;
    for (const sim::Adapter& a : m.adapters) {
        if (!only.empty() && a.id != only) continue;
        found = true;
        sim::NvmImage nvm(dir, a);
        if (!nvm.load()) return fail("no NVM directory for " + a.id);
        std::printf("adapter %s: %zu entries, entry length %u, %u bytes\n", a.id.c_str(), nvm.entries().size(),
                    a.nvm_entry_length, nvm.size());
        std::printf("index type ordinal ext    attr   location   length     data_len   crc32\n");
        for (size_t i = 0; i < nvm.entries().size(); ++i) {
            const nvm_dir_entry& e = nvm.entries()[i];
            std::printf("%5zu %4u %7u 0x%04x 0x%04x 0x%08x 0x%08x 0x%08x 0x%08x\n", i, e.type, e.ordinal, e.ext,
                        e.attr, e.location, e.length, e.data_length, e.checksum);
        }
    }
    return found ? 0 : fail("no adapter " + only);
}

// Pending firmware becomes active; each adapter's package version and reset state are printed.
int reboot(const std::string& dir, sim::Machine& m, bool cold) {
    sim::reboot_machine(m, cold);
    if (!sim::write_file_atomic(dir + "/machine.json", sim::machine_to_json(m).dump(2) + "\n"))
        return fail("cannot write the machine into " + dir);
    for (const sim::Adapter& a : m.adapters)
        std::printf("adapter %s: package %s, pending reset type %u\n", a.id.c_str(),
                    a.firmware.active_package_version.empty() ? "-" : a.firmware.active_package_version.c_str(),
                    unsigned(a.firmware.pending_reset_type));
    return 0;
}

// One line per report: sequence, source, type, category, event id, then the text (its line end dropped).
int show_events(const std::string& dir) {
    std::ifstream in(dir + "/eventlog.json");
    if (!in) return 0;  // nothing reported yet
    const json events = json::parse(in, nullptr, false);
    if (!events.is_array()) return fail("eventlog.json is not a list of reports");
    for (const json& e : events) {
        std::string text = e.value("text", std::string());
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        std::printf("%u %s type=%u category=%u id=0x%x %s\n", e.value("sequence", 0u),
                    e.value("source", std::string()).c_str(), e.value("type", 0u), e.value("category", 0u),
                    e.value("event_id", 0u), text.c_str());
    }
    return 0;
}

int write_sample_package(const sim::Machine& m, const std::string& path, const std::string& adapter) {
    const uint16_t device_id = sim::adapter_device_id(m, adapter);
    if (device_id == 0) return fail("no adapter " + adapter);
    std::vector<uint8_t> pkg;
    try {
        pkg = sim::sample_package(device_id, device_id == 0x1661);
    } catch (const pkgkit::KeyError& e) {
        return fail(e.what());
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(pkg.data()), static_cast<std::streamsize>(pkg.size()));
    if (!out) return fail("cannot write " + path);
    std::printf("package %s for device 0x%04x written to %s\n", sim::SAMPLE_PACKAGE_VERSION, device_id, path.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) return usage();
    const std::string dir = sim::default_machine_dir();
    std::string error;
    // The whole run works under the folder's lock, so that it never reads or writes a file halfway through a call
    // of the tool.
    const sim::FolderLock lock(dir);

    if (args[0] == "create") {
        sim::Machine machine;
        if (args.size() == 3 && args[1] == "--from") {
            if (!read_description(args[2], machine, error)) return fail(error);
        } else if (args.size() == 1) {
            try {
                machine = sim::make_default_machine();  // its images are signed with the built-in key
            } catch (const pkgkit::KeyError& e) {
                return fail(e.what());
            }
        } else {
            return usage();
        }
        if (!sim::save_machine(dir, machine, error)) return fail(error);
        std::printf("machine created in %s\n", dir.c_str());
        return 0;
    }

    // Clearing the rules reads nothing of the folder, so that a faults.json that cannot be read can be cleared too;
    // a folder without a machine has no rules to clear.
    if (args.size() == 2 && args[0] == "fault" && args[1] == "clear") {
        if (access((dir + "/machine.json").c_str(), F_OK) != 0) return fail("no machine in " + dir);
        return sim::save_faults(dir, sim::Machine()) ? 0 : fail("cannot write the faults");
    }

    sim::Machine machine;
    if (!open_machine(dir, machine)) return 1;
    if (args[0] == "show" && args.size() == 1) return show(dir, machine);
    if (args[0] == "nvm" && args.size() <= 2) return show_nvm(dir, machine, args.size() == 2 ? args[1] : "");
    if ((args[0] == "reboot" || args[0] == "coldboot") && args.size() == 1)
        return reboot(dir, machine, args[0] == "coldboot");
    if (args[0] == "events" && args.size() == 1) return show_events(dir);
    if (args[0] == "sample-package" && (args.size() == 2 || args.size() == 3))
        return write_sample_package(machine, args[1], args.size() == 3 ? args[2] : "a0");
    if (args[0] == "fault" && args.size() >= 2) {
        if (args[1] == "list" && args.size() == 2) {
            for (const sim::FaultRule& f : machine.faults) std::printf("%s\n", sim::fault_to_json(f).dump().c_str());
            return 0;
        }
        if (args[1] == "add" && args.size() >= 3) {
            sim::FaultRule rule;
            if (!parse_rule(std::vector<std::string>(args.begin() + 2, args.end()), rule, error)) return fail(error);
            machine.faults.push_back(rule);
            return sim::save_faults(dir, machine) ? 0 : fail("cannot write the faults");
        }
    }
    return usage();
}
