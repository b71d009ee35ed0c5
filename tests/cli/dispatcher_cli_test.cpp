// The dispatcher through the binary: the front end's exit codes, the adapter default, selector forms, help pages,
// the package file loop, the event source, oversized command lines and the writer lock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/log.h"
#include "frontend/command_table.h"
#include "frontend/help.h"
#include "sim/default_machine.h"
#include "tests/support/sim_cli.h"

namespace {

const std::string kNotAvailable = "not available in this build";
const std::string kSyntax = "Error: Invalid syntax. Please run \"qrelnvm ";

class DispatcherCli : public SimCliTest {
protected:
    // The default machine with its first adapter's functions at 0000:00:00.0 and .1 and its second adapter's
    // functions known by location only ("qrel_pci_dev 0000:5e:00.0" and ".1").
    void use_machine_with_pci_only_adapter() {
        sim::MachineBuilder builder;
        builder.machine() = sim::make_default_machine();
        for (sim::Function& f : builder.machine().functions) {
            const uint32_t function = f.properties["ADDRESS"].get<uint32_t>() & 0xFFFF;
            if (f.adapter == "a0")
                f.properties["BUSNUMBER"] = 0;
            else
                f.properties["FRIENDLYNAME"] = "qrel_pci_dev 0000:5e:00." + std::to_string(function);
        }
        use_machine(builder);
    }
    // What the machine holds of an adapter: its description (options, firmware state) and its NVM.
    std::string adapter_state(const std::string& id) const {
        const sim::Machine machine = machine_after();
        for (const sim::Adapter& a : machine.adapters)
            if (a.id == id)
                return nlohmann::json(a).dump() + machine_.read("machine/nvm/" + id + ".json") +
                       machine_.read("machine/nvm/" + id + ".bin");
        return "";
    }
};

std::string help_page(int index) {
    testing::internal::CaptureStdout();
    qrelnvm_print_help(index);
    return testing::internal::GetCapturedStdout();
}

}  // namespace

TEST_F(DispatcherCli, FrontEndExitCodes) {
    use_adapters(1);
    work_.write("a.pkg", "x");
    work_.write("qrelnvm.conf", std::string(QRELNVM_DEFAULT_CONF_TEXT) + "QREL_NVM_ONLINE_HOST=127.0.0.1:1\n");
    work_.make_fifo("fifo.pkg");                  // a read would wait for a writer for ever
    work_.make_sparse("huge.pkg", 1ull << 30);   // no package is this large
    const std::vector<CliCase> cases = {
        {{"version"}, 0, "Halvorin Vantriska-P/Q/R firmware update and configuration utility\nVersion v225.0.130.0\n",
         ""},
        {{"nosuch"}, 2, "", "Command not supported: 'nosuch', use -h for help.\n"},
        {{"nosuch=1"}, 2, "", "Command not supported: 'nosuch', use -h for help.\n"},
        {{"Install"}, 2, "", "Command not supported: 'Install', use -h for help.\n"},
        {{"-dev=nosuch", "getoption=x"}, 8, "", "Invalid or unsupported device selector: 'nosuch'\n"},
        {{"-dev=", "getoption=x"}, 8, "", "Invalid or unsupported device selector: ''\n"},
        {{"-dev=0:a:f7:11:20:30", "getoption=x"}, 8, "", "Invalid or unsupported device selector: '0:a:f7:11:20:30'\n"},
        {{"list=*.nothing"}, 12, "", "!Package filename/filespec invalid: '*.nothing'\n"},
        {{"-type=nosuch", "list"}, 13, "", "!unrecognized directory type: 'nosuch'\n"},
        {{"-zz"}, 16, "", "Option not supported: 'zz', use -h for help.\n"},
        {{}, 30, "No command specified, use \"qrelnvm -h\" for help.\n", ""},
        {{"-v"}, 30, "No command specified, use \"qrelnvm -h\" for help.\n", ""},
        {{"vf=1"}, 59, " vf command not supported on this platform\n", ""},
        {{"vf", "-h"}, 59, " vf command not supported on this platform\n", ""},
        {{"add_tunnel_redirect"}, 59, " add_tunnel_redirect command not supported on this platform\n", ""},
        {{"version", "-v"}, -1, "", kSyntax + "version -h\" for help.\n"},
        {{"install"}, -1, "", kSyntax + "install -h\" for help.\n"},
        {{"-y", "-dev=Test Adapter A", "install", "-h"}, -1, "", kSyntax + "install -h\" for help.\n"},
        // Online without a package file: the lookup runs (here against a port of this machine where nothing listens).
        {{"install", "-online"}, 14, "\nHalvorin Vantriska-P/Q/R firmware update and configuration utility version v225.0.130.0\n"
         "\nVantriska-Q Controller #1 at PCI Domain:0000 Bus:3b Dev:00\n\nThis adapter is not supported for online firmware update.\n\n", ""},
        {{"install", "a.pkg"}, 4, "\nHalvorin Vantriska-P/Q/R firmware update and configuration utility version v225.0.130.0\n", "Invalid package file. Package installation failed\n"},
        {{"coredump", "a", "b", "c"}, -1, "", kSyntax + "coredump -h\" for help.\n"},
        {{"list", "fifo.pkg"}, -57, "Package File: fifo.pkg\n", "Command 'list' error: UNSUPPORTED_FILE_TYPE\n"},
        {{"verify", "huge.pkg"}, -57, "Package File: huge.pkg\n", "Command 'verify' error: UNSUPPORTED_FILE_TYPE\n"},
    };
    expect_cli_cases(cases, [this](const std::vector<std::string>& args) { return run(args); });
}

TEST_F(DispatcherCli, AdapterDefaulting) {
    use_adapters(2);
    RunResult two = run({"getoption=mac_address"});
    EXPECT_EQ(two.exit_code, exit_status(-1));
    EXPECT_EQ(two.err, "Please provide \"-dev=\" option.\n");

    // With one adapter (two functions) -dev= is put in: "getoption" alone is then three arguments, without "=".
    use_adapters(1);
    RunResult one = run({"getoption"});
    EXPECT_EQ(one.exit_code, exit_status(-1));
    EXPECT_EQ(one.err, kSyntax + "getoption -h\" for help.\n");
    RunResult one_ok = run({"getoption=mac_address:0"});
    EXPECT_EQ(one_ok.exit_code, 0) << one_ok.err;
    EXPECT_EQ(one_ok.out, "mac_address = 00-0a-f7-11-20-30\n");
    // Four arguments with the inserted one: refused unless the fourth is -force.
    EXPECT_EQ(run({"getoption=mac_address", "-v"}).err, kSyntax + "getoption -h\" for help.\n");

    // With no adapter the inserted selector is empty.
    use_adapters(0);
    RunResult none = run({"-debug", "reset"});
    EXPECT_EQ(none.out, "arg = ''\n\n\nDevice Hot Reset failed.\n\n");
    EXPECT_EQ(none.err, "specified device not found\n");
    EXPECT_EQ(none.exit_code, 1);
}

TEST_F(DispatcherCli, SelectorForms) {
    use_adapters(2);
    // Every form of the second adapter's first function resolves; the command then reads that adapter.
    for (const char* selector : {"Test Adapter B", "000af7112130", "000AF7112130",
                                 "00:0a:f7:11:21:30", "00-0A-F7-11-21-30", "0000:3c:00.0"}) {
        RunResult r = run({std::string("-dev=") + selector, "getoption=mac_address:0"});
        EXPECT_EQ(r.out, "mac_address = 00-0a-f7-11-21-30\n") << selector << r.err;
    }
    for (const char* selector : {"3c:00.0", "000af7112199", "00:0a:f7:11:21", "0000:3c:00.7", "{nosuch}"}) {
        RunResult r = run({std::string("-dev=") + selector, "getoption=mac_address"});
        EXPECT_EQ(r.exit_code, 8) << selector;
        EXPECT_EQ(r.err, std::string("Invalid or unsupported device selector: '") + selector + "'\n") << selector;
    }

    // Every form of a function known by location only acts on that function, not on the one at 0000:00:00.0.
    const std::vector<uint8_t> other_package = sim::sample_package(0x1661, true);  // for the adapter at 00:00
    work_.write("other.pkg", std::string(other_package.begin(), other_package.end()));
    const struct {
        CliCase cli;
        bool selected_changes;
    } steps[] = {
        {{{"devid"}, 0,
          "\n\nDevice #1\n---------\nDevice: qrel_pci_dev 0000:5e:00.1\nPCI VendorID         : 1f3a\n"
          "PCI DeviceID         : 1641\nPCI Subsys VendorID  : 1f3a\nPCI Subsys DeviceID  : 5002\n"
          "PCI Device Name      : 0000:5e:00.1\n\n", ""}, false},
        {{{"setoption=cos_precedence_order#0:1:2:3"}, 0, "cos_precedence_order is set successfully\n", ""}, true},
        {{{"getoption=cos_precedence_order"}, 0, "cos_precedence_order = 0:1:2:3\n", ""}, false},
        {{{"-y", "reset"}, 0,
          "Device reset issued successfully.\nPlease reload the Vantriska drivers for reset to take effect.\n", ""},
         true},
        {{{"-y", "install", "other.pkg"}, 4,
          "\nHalvorin Vantriska-P/Q/R firmware update and configuration utility version v225.0.130.0\n",
          "Invalid package file. Package installation failed\n"}, false},
    };
    for (const char* selector : {"qrel_pci_dev 0000:5e:00.1", "000af75e2081", "00:0A:F7:5E:20:81",
                                 "00-0a-f7-5e-20-81", "0000:5e:00.1"}) {
        use_machine_with_pci_only_adapter();
        for (const auto& step : steps) {
            const std::string at_zero = adapter_state("a0"), selected = adapter_state("a1");
            std::vector<std::string> args = step.cli.args;
            args.insert(args.begin(), std::string("-dev=") + selector);
            const RunResult r = run(args);
            const std::string label = std::string(selector) + " " + step.cli.args.back();
            EXPECT_EQ(r.exit_code, exit_status(step.cli.exit_code)) << label << r.err;
            EXPECT_EQ(r.out, step.cli.out) << label;
            EXPECT_EQ(r.err, step.cli.err) << label;
            EXPECT_EQ(adapter_state("a0"), at_zero) << label;
            EXPECT_EQ(adapter_state("a1") != selected, step.selected_changes) << label;
        }
    }
}

TEST_F(DispatcherCli, CommandHelpPages) {
    use_adapters(2);
    for (int index = 1; index < QRELNVM_COMMAND_COUNT; ++index) {
        const std::string word = command_table[index];
        if (is_refused_command(word.c_str())) continue;
        RunResult r = run({word, "-h"});
        EXPECT_EQ(r.exit_code, 0) << word;
        EXPECT_EQ(r.out, help_page(index)) << word;
        EXPECT_EQ(r.err, "") << word;
    }
    EXPECT_EQ(run({"-dev=Test Adapter B", "install", "-h"}).out, help_page(CMD_INSTALL));
    EXPECT_EQ(run({"-h", "install"}).out, help_page(0));
    EXPECT_EQ(run({"-h"}).out, help_page(0));
}

TEST_F(DispatcherCli, PackageFileLoop) {
    use_adapters(1);
    work_.write("a.pkg", "not a package");
    work_.write("b.pkg", "not a package");
    std::filesystem::create_directory(work_.file("dir.pkg"));
    RunResult stop = run({"list=*.pkg"});
    EXPECT_EQ(stop.out, "Package File: a.pkg\n");
    EXPECT_EQ(stop.err.find("Command 'list' error: "), 0u) << stop.err;
    EXPECT_EQ(std::count(stop.err.begin(), stop.err.end(), '\n'), 1);

    RunResult all = run({"list=*.pkg", "-continue", "-tab"});
    EXPECT_EQ(all.out, "a.pkg\n---\nb.pkg\n");
    EXPECT_NE(all.exit_code, 0);
    EXPECT_EQ(std::count(all.err.begin(), all.err.end(), '\n'), 2);

    RunResult only_dirs = run({"list=dir*"});
    EXPECT_EQ(only_dirs.exit_code, 12);
    EXPECT_EQ(only_dirs.err, "!Package filename/filespec invalid: 'dir*'\n");
}

TEST_F(DispatcherCli, EventSourceIsRegisteredAndRefusalIsSilent) {
    use_adapters(0);
    ASSERT_EQ(run({"version"}).exit_code, 0);
    sim::Machine after = machine_after();
    const sim::RegKeyData* key =
        after.find_key("SYSTEM\\CurrentControlSet\\services\\eventlog\\Application\\QRELNVM");
    ASSERT_NE(key, nullptr);
    std::map<std::string, sim::RegValue> values;
    for (const sim::RegValue& v : key->values) values[v.name] = v;
    EXPECT_EQ(values["CategoryCount"].type, 4u);
    EXPECT_EQ(values["CategoryCount"].data, 1);
    const std::string message_file = std::string(QRELNVM_BINARY).substr(0, std::string(QRELNVM_BINARY).rfind('/')) +
                                     "/nvm_event_log.dll";
    EXPECT_EQ(values["EventMessageFile"].type, 2u);
    EXPECT_EQ(values["EventMessageFile"].data, message_file);
    EXPECT_EQ(values["CategoryMessageFile"].data, message_file);

    sim::MachineBuilder denied;
    denied.add_fault("registry.open").error = 5;
    denied.add_fault("registry.create").error = 5;
    use_machine(denied);
    RunResult r = run({"version"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(machine_after().find_key("SYSTEM\\CurrentControlSet\\services\\eventlog\\Application\\QRELNVM"),
              nullptr);
}

TEST_F(DispatcherCli, CommandLinesThatDoNotFitAreRefused) {
    use_adapters(1);
    std::vector<std::string> many(255, "-tab");
    many.push_back("version");
    RunResult too_many = run(many);
    EXPECT_EQ(too_many.exit_code, exit_status(-1));
    EXPECT_EQ(too_many.err, "!Too many arguments: 256 (at most 255)\n");

    // 255 arguments fill the table; there is no room left to put in -dev=.
    std::vector<std::string> full(254, "-tab");
    full.push_back("getoption=x");
    RunResult no_room = run(full);
    EXPECT_EQ(no_room.exit_code, exit_status(-1));
    EXPECT_EQ(no_room.err, "!Too many arguments to add \"-dev=\": 255 (at most 254)\n");
    full.pop_back();
    full.push_back("list");
    const RunResult listed = run(full);
    EXPECT_EQ(listed.exit_code, 0) << listed.err;
    EXPECT_EQ(listed.out, "\n\nDevice #1\n---------\nDevice: Test Adapter A\n");  // an empty NVM, no header with -tab

    RunResult long_word = run({"backup=" + std::string(200, 'f')});
    EXPECT_EQ(long_word.exit_code, exit_status(-1));
    EXPECT_EQ(long_word.err.find("!Command argument too long"), 0u);
    RunResult long_arg = run({"-dev=" + std::string(300, 'x'), "version"});
    EXPECT_EQ(long_arg.exit_code, exit_status(-1));
    EXPECT_EQ(long_arg.err.find("!Argument too long"), 0u);
}

TEST_F(DispatcherCli, EveryCommandWordIsAvailable) {
    use_adapters(1);
    for (int index = 0; index < QRELNVM_COMMAND_COUNT; ++index) {
        const std::string word = command_table[index];
        const RunResult r = run({word});
        EXPECT_EQ(r.out.find(kNotAvailable), std::string::npos) << word << ": " << r.out;
        EXPECT_EQ(r.err.find(kNotAvailable), std::string::npos) << word << ": " << r.err;
    }
    EXPECT_EQ(help_page(0).find(kNotAvailable), std::string::npos);
}

TEST_F(DispatcherCli, WritersAreRefusedWhileAnotherWriterHoldsTheLock) {
    use_adapters(1);
    const std::string busy = "Error: Adapter is busy. Please try again after some time\n";
    const std::vector<std::vector<std::string>> writers = {
        {"-y", "install", "a.pkg"},
        {"setoption=mac_address:0#00-0a-f7-11-20-31"},
        {"restore_factory_defaults"},
        {"reset"},
        {"fw_sync"},
        {"device_health_check"},
        {"set_backup_power_config", "a=1"},
        {"resmgmt", "min", "50", "50"},
        {"livepatch", "activate"},
        {"mh_pf_alloc", "1", "1", "1", "1"},
        {"tsio_function_pin", "0", "enable", "PPS_IN"},
        {"set_sync_ethernet", "frequency_profile", "1"},
        {"loopback", "phy_local"},
    };
    const std::vector<std::vector<std::string>> readers = {
        {"listdev"}, {"getoption=mac_address:0"}, {"setoption=?"}, {"resmgmt", "min"}, {"resmgmt", "save", "rm.txt"}, {"livepatch"},
        {"mh_pf_alloc"}, {"tsio_function_pin"}, {"loopback"}, {"device_info"}, {"get_sync_ethernet"},
    };
    HeldLock other_writer(machine_dir() + "/writer.lock");
    for (const std::vector<std::string>& args : writers) {
        const RunResult r = run(args);
        EXPECT_EQ(r.exit_code, 21) << args[0];
        EXPECT_EQ(r.out, busy) << args[0];
        EXPECT_EQ(r.err, "") << args[0];
    }
    for (const std::vector<std::string>& args : readers)
        EXPECT_EQ(run(args).out.find(busy), std::string::npos) << args[0];

    // The lock goes with the process that held it: the next writer runs.
    other_writer.release();
    const RunResult after = run({"reset"});
    EXPECT_EQ(after.exit_code, 0) << after.out << after.err;
}
