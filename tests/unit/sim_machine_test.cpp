// The simulated machine's folder: loads, broken descriptions, fault counters, the registry, and several processes
// working on one machine.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <vector>
#include <string>

#include "platform/event_log.h"
#include "platform/registry.h"
#include "platform/system.h"
#include "sim/builder.h"
#include "sim/machine.h"
#include "tests/support/temp_dir.h"

namespace {

// A round trip through the folder with a setting at three levels: a function, an adapter register
// and a fault rule. A member that is saved but not loaded, or the reverse, would make the JSON
// differ.
TEST(SimMachine, FolderKeepsTheMachineAcrossLoads) {
    TempDir dir;
    sim::MachineBuilder b;
    b.add_adapter_with_functions(sim::AdapterSetup(), 2);
    b.machine().functions[1].ndis.duplex = 1;
    b.machine().adapters[0].registers[0x1234] = 0xdeadbeef;
    // add_fault returns a reference to the stored rule, so the list can be set on it directly.
    b.add_fault("wmi.method", "HLVN_NVRAMAccess.Read", "a0.f1").refuse_vt = {2, 3};
    b.write(dir.path());

    sim::Machine loaded;
    std::string error;
    ASSERT_TRUE(sim::load_machine(dir.path(), loaded, error)) << error;
    EXPECT_EQ(sim::machine_to_json(loaded), sim::machine_to_json(b.machine()));
    ASSERT_EQ(loaded.faults.size(), 1u);
    // Rules and registry keys have files of their own beside machine.json, so they are compared
    // separately from the description.
    EXPECT_EQ(sim::fault_to_json(loaded.faults[0]), sim::fault_to_json(b.machine().faults[0]));
    EXPECT_EQ(loaded.registry.size(), b.machine().registry.size());
    // A leftover temporary file would mean the last step of replacing machine.json did not take
    // place.
    EXPECT_FALSE(dir.exists("machine.json.tmp"));
}

// Covers both halves of a failed load: the error text names the cause, and the folder keeps its
// files byte for byte even when a process goes on to use it.
TEST(SimMachine, BrokenDescriptionIsReported) {
    const struct {
        const char* file;
        const char* text;
        const char* message;  // part of the error
    } cases[] = {
        {"machine.json", R"({"functions": [{"id": "f", "adapter": "missing"}]})", "unknown adapter"},
        {"machine.json", R"({"adapters": [{"id": "a0", "nvm_size": "big"}]})", "nvm_size: "},
        // A rule member the rules do not have ("time" for "times") would leave a rule that fails for ever.
        {"faults.json", R"([{"call": "wmi.method", "time": 1}])", "unknown member \"time\""},
        {"faults.json", R"([{"call": "ndis.query", "data": "01zz"}])", "data is not hexadecimal"},
        {"faults.json", R"([{"call": "ndis.query", "times": "1"}])", "times: "},
        {"faults.json", R"([{"target": "HLVN_NVRAMAccess.Read"}])", "\"call\""},
    };
    const std::string registry = R"([{"path": "SYSTEM\\Keep", "values": []}])";
    for (const auto& c : cases) {
        TempDir dir;
        // An empty object is a valid machine, so in the faults.json cases the error can come from
        // the rule alone.
        if (std::string(c.file) != "machine.json") dir.write("machine.json", "{}");
        dir.write("registry.json", registry);
        dir.write(c.file, c.text);
        sim::Machine m;
        std::string error;
        EXPECT_FALSE(sim::load_machine(dir.path(), m, error)) << c.text;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.text << ": " << error;

        // A process that opens the folder works on an empty machine and never writes it over the folder's files,
        // not even when it registers its event source.
        const std::string description = dir.read("machine.json");
        sim::use_machine_dir(dir.path());
        std::unique_ptr<platform::RegKey> key;
        const char* source_key = "SYSTEM\\CurrentControlSet\\services\\eventlog\\Application\\QRELNVM";
        // Creating the key and setting the value still answer 0. They take effect in memory, and
        // just the saving is held back.
        ASSERT_EQ(platform::reg_create_key(source_key, key), 0u);
        EXPECT_EQ(key->set_value("CategoryCount", platform::REG_DWORD, {1, 0, 0, 0}), 0u);
        EXPECT_EQ(dir.read("machine.json"), description) << c.text;
        EXPECT_EQ(dir.read("registry.json"), registry) << c.text;
        EXPECT_EQ(dir.read(c.file), c.text);
    }
}

// Trace of skip 1 and times 2: the first call passes and uses up the skip, the second and third
// fail, the fourth passes. The file is read after the second call, when one failure is left, and
// again at the end.
TEST(SimMachine, FaultCountersAreSpentAndPersisted) {
    TempDir dir;
    sim::MachineBuilder b;
    sim::FaultRule& rule = b.add_fault("system.directory");
    rule.skip = 1;
    rule.times = 2;
    rule.error = 5;
    b.write(dir.path());
    sim::use_machine_dir(dir.path());
    std::string path;
    EXPECT_TRUE(platform::get_system_directory(path, 260));
    EXPECT_FALSE(platform::get_system_directory(path, 260));
    // Must follow the failed call directly, before another call can set a new last error.
    EXPECT_EQ(platform::get_last_error(), 5u);
    // Loaded into a separate object, so the counters checked are those on disk and not those in
    // memory.
    sim::Machine on_disk;
    std::string error;
    ASSERT_TRUE(sim::load_machine(dir.path(), on_disk, error));
    ASSERT_EQ(on_disk.faults.size(), 1u);
    EXPECT_EQ(on_disk.faults[0].times, 1);
    EXPECT_EQ(on_disk.faults[0].skip, 0);
    EXPECT_FALSE(platform::get_system_directory(path, 260));
    EXPECT_TRUE(platform::get_system_directory(path, 260));
    ASSERT_TRUE(sim::load_machine(dir.path(), on_disk, error));
    // A rule whose count reaches 0 is removed rather than kept with times 0.
    EXPECT_TRUE(on_disk.faults.empty());
}

// First checks that a value survives reopening the folder and is found under a differently cased
// name, then what handles with different access masks may do.
TEST(SimMachine, RegistryWritesPersistAndNamesIgnoreCase) {
    TempDir dir;
    sim::MachineBuilder().write(dir.path());
    sim::use_machine_dir(dir.path());
    std::unique_ptr<platform::RegKey> key;
    ASSERT_EQ(platform::reg_create_key("SYSTEM\\CurrentControlSet\\services\\eventlog\\Application\\QRELNVM", key), 0u);
    ASSERT_EQ(key->set_value("CategoryCount", platform::REG_DWORD, {1, 0, 0, 0}), 0u);
    // Opens the folder afresh, so the value read below comes from the file and not from the state
    // the write left in memory.
    sim::use_machine_dir(dir.path());
    std::unique_ptr<platform::RegKey> again;
    ASSERT_EQ(platform::reg_open_key("system\\currentcontrolset\\SERVICES\\EventLog\\application\\qrelnvm",
                                     platform::KEY_READ, again),
              0u);
    uint32_t type = 0;
    std::vector<uint8_t> data;
    ASSERT_EQ(again->query_value("categorycount", type, data, 4), 0u);
    EXPECT_EQ(type, platform::REG_DWORD);
    EXPECT_EQ(data, (std::vector<uint8_t>{1, 0, 0, 0}));
    EXPECT_EQ(again->query_value("missing", type, data, 4), platform::ERROR_FILE_NOT_FOUND);

    // A handle does what its access mask allows, and a DWORD is four bytes.
    std::unique_ptr<platform::RegKey> writable, sub;
    ASSERT_EQ(platform::reg_open_key("SYSTEM\\CurrentControlSet\\services\\eventlog\\Application\\QRELNVM",
                                     platform::KEY_ALL_ACCESS, writable),
              0u);
    // The first row sends valid data through the KEY_READ handle, so the refusal can come from the
    // handle alone. The next two send 2 and 5 bytes through the writable handle and get 87, and
    // the last one is right in both respects.
    const struct {
        platform::RegKey* key;
        uint32_t type;
        std::vector<uint8_t> data;
        uint32_t error;
    } writes[] = {{again.get(), platform::REG_DWORD, {2, 0, 0, 0}, platform::ERROR_ACCESS_DENIED},
                  {writable.get(), platform::REG_DWORD, {2, 0}, 87},
                  {writable.get(), platform::REG_DWORD, {2, 0, 0, 0, 0}, 87},
                  {writable.get(), platform::REG_DWORD, {3, 0, 0, 0}, 0}};
    for (const auto& w : writes) EXPECT_EQ(w.key->set_value("CategoryCount", w.type, w.data), w.error) << w.data.size();
    // Making a subkey counts as writing, so the read handle is refused here too.
    EXPECT_EQ(again->create_subkey("Sub", sub), platform::ERROR_ACCESS_DENIED);
    // The read handle sees the 3 written through the other handle: both look at the same key, not
    // at copies taken when they were opened.
    ASSERT_EQ(again->query_value("categorycount", type, data, 4), 0u);
    EXPECT_EQ(data, (std::vector<uint8_t>{3, 0, 0, 0}));  // only the good write was stored
    std::unique_ptr<platform::RegKey> no_rights;
    // Opening with an empty access mask succeeds; the mask is checked when the handle is used. The
    // check comes before the lookup, so the answer is access denied even though no value "x" was
    // written.
    ASSERT_EQ(platform::reg_open_key("SYSTEM", 0, no_rights), 0u);
    EXPECT_EQ(no_rights->query_value("x", type, data, 4), platform::ERROR_ACCESS_DENIED);
}

// Four processes make 25 changes each to one key and one event log. If one saved over another's
// work from an outdated copy, fewer than 100 values or events would remain.
TEST(SimMachine, ProcessesChangingOneMachineAtOnceLoseNothing) {
    TempDir dir;
    sim::MachineBuilder().write(dir.path());
    const int processes = 4, changes = 25;
    std::vector<pid_t> children;
    for (int p = 0; p < processes; ++p) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // Opened after the fork, so each child has loaded the folder itself and shares nothing
            // with the others but the files.
            sim::use_machine_dir(dir.path());
            std::unique_ptr<platform::RegKey> key;
            std::unique_ptr<platform::EventSource> source = platform::register_event_source("QRELNVM");
            bool ok = platform::reg_create_key("SOFTWARE\\Test", key) == 0 && source != nullptr;
            for (int i = 0; ok && i < changes; ++i) {
                // Names such as "p0_0" and "p3_24" are unique across the children, so no write
                // replaces another and the total can simply be counted.
                const std::string name = "p" + std::to_string(p) + "_" + std::to_string(i);
                ok = key->set_value(name, platform::REG_DWORD, {uint8_t(i), 0, 0, 0}) == 0 &&
                     source->report_event(4, 1, 0x20100, name);
            }
            // A failed assertion in a child would not reach the parent, so the outcome travels as
            // the exit code. _exit also keeps the child from returning into the test runner and
            // from running destructors, that of dir included, while the others still work in the
            // folder.
            _exit(ok ? 0 : 1);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        waitpid(pid, &status, 0);
        // The exit code means something only if the child exited normally, so WIFEXITED is tested
        // first.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    sim::Machine after;
    std::string error;
    ASSERT_TRUE(sim::load_machine(dir.path(), after, error)) << error;
    const sim::RegKeyData* key = after.find_key("SOFTWARE\\Test");
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->values.size(), size_t(processes * changes));
    // Read as plain JSON from the folder; parse throws if the file is missing or was left half
    // written.
    std::ifstream in(dir.file("eventlog.json"));
    const nlohmann::json events = nlohmann::json::parse(in);
    ASSERT_EQ(events.size(), size_t(processes * changes));
    // The numbers run from 1 to 100 in file order without gaps or repeats, so the counter is
    // shared between the processes and not kept by each one.
    for (size_t i = 0; i < events.size(); ++i) EXPECT_EQ(events[i]["sequence"], i + 1);
}

TEST(SimMachine, DefaultMachineIsCreatedOnceInAnEmptyFolder) {
    TempDir dir;
    // The parent folders do not exist yet, so creating the machine has to make them as well.
    const std::string folder = dir.file("state/qrelnvm/sim");
    sim::Machine first, second;
    std::string error;
    ASSERT_TRUE(sim::open_or_create_machine(folder, first, error)) << error;
    ASSERT_EQ(first.adapters.size(), 2u);
    ASSERT_EQ(first.functions.size(), 4u);
    // The changed name marks the saved machine. If the second call created a default machine
    // again, the mark would be gone.
    first.computer_name = "CHANGED";
    ASSERT_TRUE(sim::save_machine(folder, first, error));
    ASSERT_TRUE(sim::open_or_create_machine(folder, second, error));
    EXPECT_EQ(second.computer_name, "CHANGED");
}

}  // namespace


// State files are replaced (atomically, under a new inode) when what they hold changes, and left alone otherwise.
TEST(SimMachine, StateFilesAreRewrittenOnlyWhenTheyChange) {
    TempDir dir;
    sim::MachineBuilder b;
    b.add_adapter_with_functions(sim::AdapterSetup(), 1);
    b.write(dir.path());
    sim::use_machine_dir(dir.path());
    const std::string registry = "registry.json", description = "machine.json";
    const std::string path = "SYSTEM\\CurrentControlSet\\services\\eventlog\\Application\\QRELNVM";

    std::unique_ptr<platform::RegKey> key;
    // Marked before a step, the file loses its mark when that step replaces it. It has to be
    // marked again after a replacement, or the next check would prove nothing.
    dir.mark(registry);
    ASSERT_EQ(platform::reg_create_key(path, key), 0u);
    EXPECT_FALSE(dir.still_marked(registry));  // a new key
    dir.mark(registry);
    ASSERT_EQ(key->set_value("TypesSupported", platform::REG_DWORD, {7, 0, 0, 0}), 0u);
    EXPECT_FALSE(dir.still_marked(registry));  // a new value
    dir.mark(registry);
    ASSERT_EQ(platform::reg_create_key(path, key), 0u);
    // The name differs in case from the stored one and still counts as the same value, so nothing
    // has changed.
    ASSERT_EQ(key->set_value("typessupported", platform::REG_DWORD, {7, 0, 0, 0}), 0u);
    EXPECT_TRUE(dir.still_marked(registry));  // the same key and value again
    // No new mark is needed here, as the check above has just shown that the old one is still in
    // place.
    ASSERT_EQ(key->set_value("TypesSupported", platform::REG_DWORD, {3, 0, 0, 0}), 0u);
    EXPECT_FALSE(dir.still_marked(registry));  // a changed value

    dir.mark(description);
    sim::persist_description();
    EXPECT_TRUE(dir.still_marked(description));
    // A direct change to the live machine stays in memory until persist_description compares it
    // with what is stored and writes it.
    sim::current_machine().adapters[0].firmware.reset_count += 1;
    sim::persist_description();
    EXPECT_FALSE(dir.still_marked(description));
    sim::Machine on_disk;
    std::string error;
    ASSERT_TRUE(sim::load_machine(dir.path(), on_disk, error));
    EXPECT_EQ(sim::machine_to_json(on_disk), sim::machine_to_json(sim::current_machine()));
}

// Subkeys are listed in the order they were made, with names compared without regard to case.
TEST(SimMachine, RegistryEnumeratesDirectSubkeysOnly) {
    TempDir dir;
    sim::MachineBuilder().write(dir.path());
    sim::use_machine_dir(dir.path());
    std::unique_ptr<platform::RegKey> key;
    // Creating A\Deep also creates A on the way. C is made under a parent spelled in lower case
    // and must still land beside B and A.
    for (const char* p : {"SOFTWARE\\Vendor\\B", "SOFTWARE\\Vendor\\A\\Deep", "software\\vendor\\C"})
        ASSERT_EQ(platform::reg_create_key(p, key), 0u);
    std::unique_ptr<platform::RegKey> parent;
    ASSERT_EQ(platform::reg_open_key("SOFTWARE\\VENDOR", platform::KEY_READ, parent), 0u);
    uint32_t count = 0;
    ASSERT_EQ(parent->query_info_key(count), 0u);
    // Deep lies one level further down and is not counted.
    EXPECT_EQ(count, 3u);
    std::vector<std::u16string> names;
    for (uint32_t i = 0;; ++i) {
        std::u16string name;
        // The loop has no bound of its own and relies on enum_key failing past the last subkey:
        // indexes 0 to 2 give names, 3 ends it.
        if (parent->enum_key(i, name, 256) != 0u) break;
        names.push_back(name);
    }
    EXPECT_EQ(names, (std::vector<std::u16string>{u"B", u"A", u"C"}));
}
