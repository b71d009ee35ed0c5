// setoption, getoption, optionhelp, saveoptions and restore_factory_defaults through the binary, on a machine
// with a generation-8 adapter (a0), a generation-5 adapter (a1) and a multi-host generation-8 adapter (a2), two
// ports and two functions each.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/support/option_store_setup.h"
#include "tests/support/sim_cli.h"

namespace {

const std::string A = "-dev=Test Adapter A";
const std::string B = "-dev=Test Adapter B";
const std::string C = "-dev=Test Adapter C";

class OptionCli : public SimCliTest {
protected:
    void SetUp() override { build(); }

    // Both adapters with every table option; `tweak` changes the builder before the machine is written.
    template <typename Tweak>
    void build(Tweak tweak) {
        sim::MachineBuilder builder;
        for (int a = 0; a < 3; ++a) {
            sim::AdapterSetup desc;
            desc.mac = {0x00, 0x0a, 0xf7, static_cast<uint8_t>(0x11 + a), 0x20, 0x30};
            desc.bus = static_cast<uint32_t>(0x3b + a);
            desc.device_id = a == 1 ? 0x1641 : 0x1661;
            desc.description = std::string("Test Adapter ") + static_cast<char>('A' + a);
            const std::string id = builder.add_adapter_with_functions(desc, 2);
            add_table_options(builder, id, OptionStoreSetup());
        }
        builder.machine().adapters[2].firmware.config_flags = 0x0020;
        tweak(builder);
        use_machine(builder);
    }
    void build() {
        build([](sim::MachineBuilder&) {});
    }

    std::vector<uint8_t> stored(const std::string& adapter, uint16_t num, uint16_t dims,
                                std::vector<uint16_t> index = {}) {
        return stored_option(machine_after(), adapter, num, dims, index);
    }
    // Every option value of an adapter, by number and indices.
    std::string store_text(const std::string& adapter, bool skip_mac) {
        std::ostringstream out;
        const sim::Machine m = machine_after();
        for (const sim::Adapter& a : m.adapters) {
            if (a.id != adapter) continue;
            for (const sim::OptionValue& o : a.options) {
                if (skip_mac && o.num == 1) continue;
                out << o.num << '/' << o.dimensions << '/' << o.index[0] << '/' << o.index[1] << '=';
                for (uint8_t b : o.value) out << static_cast<int>(b) << ',';
                out << '\n';
            }
        }
        return out.str();
    }
};

TEST_F(OptionCli, SetThenGetByNameAndNumberOnEachScope) {
    struct Case {
        std::vector<std::string> set;
        std::string set_out;
        std::vector<std::string> get;
        std::string get_out;
    };
    const std::vector<Case> cases = {
        // device scope, value name; the shared value prints its name and an empty line
        {{A, "setoption=enable_sriov#Enabled"},
         "enable_sriov is set successfully\nPlease reboot the system to apply the configuration\n",
         {A, "getoption=enable_sriov"}, "enable_sriov = Enabled\n\n"},
        // function scope with an instance index and a plain number
        {{A, "setoption=mba_vlan_value:1#0x5"},
         "mba_vlan_value is set successfully\nPlease reboot the system to apply the configuration\n",
         {A, "getoption=MBA_VLAN_VALUE:1"}, "mba_vlan_value = 0x5\n"},
        // port scope, cold-boot advice
        {{A, "setoption=link_training:1#1"},
         "link_training is set successfully\nPlease cold boot the system to apply the configuration\n",
         {A, "getoption=link_training:1"}, "link_training = Enabled\n\n"},
        // no advice for the precedence order
        {{A, "setoption=cos_precedence_order#0:1:2:3"}, "cos_precedence_order is set successfully\n",
         {A, "getoption=cos_precedence_order"}, "cos_precedence_order = 0:1:2:3\n"},
        {{A, "setoption=mac_address:1#00-11-22-33-44-56"},
         "mac_address is set successfully\nPlease reboot the system to apply the configuration\n",
         {A, "getoption=mac_address:1"}, "mac_address = 00-11-22-33-44-56\n"},
        // -force: function index 15 is left to the firmware, which has no such instance
        {{A, "setoption=mba:15#1", "-force"}, "Setting option(mba) value failed\n", {A, "getoption=mba:1"},
         "mba = Disabled\n\n"},
        // array elements, highest index first
        {{A, "setoption=ptp_tsio_pin_cfg#1:2:3:0"},
         "ptp_tsio_pin_cfg is set successfully\nPlease reboot the system to apply the configuration\n",
         {A, "getoption=ptp_tsio_pin_cfg"}, "ptp_tsio_pin_cfg = pps_in:pps_out:sync_in:none\n"},
    };
    for (const Case& c : cases) {
        RunResult set = run(c.set);
        EXPECT_EQ(set.out, c.set_out) << c.set[1] << set.err;
        RunResult get = run(c.get);
        EXPECT_EQ(get.exit_code, 0) << c.get[1] << get.err;
        EXPECT_EQ(get.out, c.get_out) << c.get[1];
    }
    EXPECT_EQ(stored("a0", 516, 1, {3}), std::vector<uint8_t>{1});
    EXPECT_EQ(stored("a0", 516, 1, {0}), std::vector<uint8_t>{0});
    EXPECT_EQ(stored("a0", 357, 1, {1}), (std::vector<uint8_t>{5, 0}));
    EXPECT_EQ(stored("a0", 357, 1, {0}), (std::vector<uint8_t>{0, 0}));
    EXPECT_EQ(stored("a1", 401, 0), std::vector<uint8_t>{0});  // the other adapter is untouched
    EXPECT_EQ(machine_after().adapters[0].firmware.flush_count, 6u);
}

TEST_F(OptionCli, RefusalsWriteNothing) {
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string out_part;
        std::string err_part;
    };
    const std::vector<Case> cases = {
        {{A, "setoption=mac_address#00:11:22:33:44:55"}, -8 & 0xFF,
         "This is the device function configuration. Please specify the function index.\n"
         "Setting option(mac_address) value failed\n",
         ""},
        {{A, "getoption=enable_sriov:0"}, -131 & 0xFF,
         "This is the device shared configuration. Dont specify the Index\nGetting option(enable_sriov) value failed\n",
         ""},
        {{A, "getoption=mba:2"}, -8 & 0xFF,
         "Invalid device function index. Please specify the correct function index\n", ""},
        {{A, "getoption=an_protocol:2"}, -8 & 0xFF,
         "Invalid device port index.Please specify the correct port index\n", ""},
        {{A, "setoption=nosuch#1"}, -8 & 0xFF, "", "Unknown NVM option name nosuch\n"},
        {{A, "setoption=#1"}, -8 & 0xFF, "", "Unknown NVM option name \n"},
        // only internal options are reached by number
        {{A, "getoption=401"}, -8 & 0xFF, "", "Unknown NVM option name 401\n"},
        {{A, "setoption=multiroot_mode#Enabled"}, -58 & 0xFF, "Invalid operation: This is Read-Only NVM option\n", ""},
        {{A, "setoption=qg4_rx_max_rate#1:2:3:4"}, -1 & 0xFF,
         "unsupported nvm option value:128\nSetting option(qg4_rx_max_rate) value failed\n", ""},
        {{A, "setoption=mba_vlan_value:0#4095"}, -8 & 0xFF, "Name                   : mba_vlan_value\n", ""},
        {{A, "setoption=mba_vlan_value:0#0x100000000"}, -8 & 0xFF, "Name                   : mba_vlan_value\n", ""},
        {{A, "setoption=ptp_tsio_pin_cfg#257:0:0:0"}, -8 & 0xFF,
         "Invalid value. Valid range of each element is from 0 to 6.\n", ""},
        {{A, "setoption=mba:0"}, 15, "", "Error: Invalid syntax."},
        {{A, "getoption=mba:0#1"}, 15, "", "Error: Invalid syntax."},
        {{A, "setoption=num_vf_per_pf:0#12"}, 16, "Invalid value provided. Value should be multiples of 8\n", ""},
        {{A, "setoption=max_num_pf_msix_vect#513"}, -8 & 0xFF, "Valid values           : 1 to 512\n", ""},
        {{A, "setoption=num_partitions_per_port:0#9"}, 16,
         "Invalid value provided. Valid value is 1 to 8 for the current configuration\n", ""},
        {{A, "setoption=port_hide#4"}, 1, "Invalid value provided. Please run optionhelp for supported values\n", ""},
        {{A, "setoption=drv_link_speed:0#100G"}, 1, "", "Failed to set given speed. FW supported speeds is 1G, 10G, 25G\n"},
        {{B, "setoption=ptp_tsio_pin_cfg#1:2:3:0"}, 7, "",
         "Setting option(ptp_tsio_pin_cfg) value does not support on this hardware\n"},
        {{B, "setoption=performance_profile#0"}, 7, "", "does not support on this hardware\n"},
        {{A, "setoption=mh_port_breakout_mode#1"}, 1,
         "Setting option(mh_port_breakout_mode) value does not support on this hardware\n", ""},
        {{A, "setoption=mac_address:128#00-11-22-33-44-55"}, 1, "Setting option(mac_address) value failed\n", ""},
        {{C, "setoption=mf_mode:0#NPAR_1.0"}, 2, "", "Configure NPAR_1.2 is not supported on this hardware.\n"},
        {{A, "setoption=oobm_debug#0x100000000"}, -8 & 0xFF, "", ""},
    };
    const std::string before = store_text("a0", false) + store_text("a1", false);
    for (const Case& c : cases) {
        RunResult r = run(c.args);
        EXPECT_EQ(r.exit_code, c.code) << c.args[1] << "\n" << r.out << r.err;
        EXPECT_NE(r.out.find(c.out_part), std::string::npos) << c.args[1] << "\n" << r.out;
        EXPECT_NE(r.err.find(c.err_part), std::string::npos) << c.args[1] << "\n" << r.err;
    }
    EXPECT_EQ(store_text("a0", false) + store_text("a1", false), before);
}

TEST_F(OptionCli, FirmwareAnswersEndTheCommand) {
    build([](sim::MachineBuilder& b) {
        b.add_fault("wmi.method", "HLVN_NVRAMAccess.SetNvmOpt", "a0.f0").error = 16;
        sim::FaultRule& port1 = b.add_fault("wmi.method", "HLVN_NVRAMAccess.SetNvmOpt", "a1.f0");
        port1.skip = 1;
        port1.error = 5;
    });
    RunResult busy = run({A, "setoption=enable_sriov#1"});
    EXPECT_EQ(busy.exit_code, 21);
    EXPECT_NE((busy.out + busy.err).find("Adapter is busy"), std::string::npos) << busy.out << busy.err;
    // A per-port write that fails on port 1 keeps port 0 written and does not commit.
    RunResult ports = run({B, "setoption=num_partitions_per_port:0#4"});
    EXPECT_EQ(ports.exit_code, 1);
    EXPECT_EQ(ports.out, "Value 4 will be applied for all the ports\nSetting option(num_partitions_per_port) value failed\n");
    EXPECT_EQ(stored("a1", 503, 1, {0}), std::vector<uint8_t>{4});
    EXPECT_EQ(stored("a1", 503, 1, {1}), std::vector<uint8_t>{1});
    EXPECT_EQ(machine_after().adapters[1].firmware.flush_count, 0u);

    // The first read of the function is discovery's; the option's read is refused for want of rights.
    build([](sim::MachineBuilder& b) {
        sim::FaultRule& admin = b.add_fault("wmi.method", "HLVN_NVRAMAccess.GetNvmOpt", "a0.f0");
        admin.skip = 1;
        admin.error = 3;
    });
    RunResult admin = run({A, "getoption=enable_sriov"});
    EXPECT_EQ(admin.exit_code, 3);
    EXPECT_EQ(admin.out, "This operation does not have administrative privileges for given interface\n");

    // An option the firmware of this adapter does not know.
    build([](sim::MachineBuilder& b) {
        auto& options = b.machine().adapters[0].options;
        for (size_t i = options.size(); i-- > 0;)
            if (options[i].num == 216) options.erase(options.begin() + static_cast<std::ptrdiff_t>(i));
    });
    RunResult unknown = run({A, "getoption=autodetect_speed_exclude_mask:0"});
    EXPECT_EQ(unknown.exit_code, 1);
    EXPECT_EQ(unknown.out, "Getting option(autodetect_speed_exclude_mask) value does not support on this hardware\n");
}

TEST_F(OptionCli, MfModeWritesEveryPort) {
    RunResult r = run({A, "setoption=mf_mode:1#NPAR_1.0"});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(stored("a0", 157, 1, {0}), stored("a0", 157, 1, {1}));
    EXPECT_EQ(stored("a0", 157, 1, {0}), std::vector<uint8_t>{2});
}

TEST_F(OptionCli, PartitionedModeRespectsTheVfMaximum) {
    build([](sim::MachineBuilder& b) {
        b.set_option("a1", 401, 0, {}, {1});
        b.set_option("a1", 404, 1, {0}, {96, 0});
        b.set_option("a1", 404, 1, {1}, {64, 0});
    });
    RunResult r = run({B, "setoption=mf_mode:0#NPAR_1.0"});
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.out, "Note:\n    The nvm option \"num_vf_per_pf\" for physical function 0 and 1 will be automatically "
                     "reset to 8 vf's\n    by the firmware in the next boot. Please ignore the NVM values for "
                     "\"num_vf_per_pf\" for those physical functions.\n\n");
    EXPECT_EQ(r.err, "\nSwitching to NPAR mode is not allowed. If NPAR mode is used with current configuration\n"
                     "the allocation of VFs will exceed the maximum number of VFs for the device.\n"
                     "Sum of VFs allocated for NPAR mode is 160. Maximum VFs for the device is 128.\n"
                     "Please adjust \"num_vf_per_pf\" option to bring total to 128 or less and then a change\n"
                     "to NPAR mode will be allowed.\n\n");
    EXPECT_EQ(stored("a1", 157, 1, {0}), stored("a0", 157, 1, {0}));  // unchanged
}

TEST_F(OptionCli, OptionHelpAndList) {
    RunResult list = run({A, "optionhelp=?"});
    EXPECT_EQ(list.exit_code, 0);
    const std::string header = "Name" + std::string(30, ' ') + "Scope     \n" + std::string(16, '-') +
                               std::string(18, ' ') + "--------- \n";
    EXPECT_EQ(list.out.rfind(header, 0), 0u) << list.out.substr(0, 200);
    int rows = 0;
    for (size_t p = list.out.find('\n'); p != std::string::npos; p = list.out.find('\n', p + 1)) ++rows;
    EXPECT_EQ(rows, 2 + 119 + 3);
    EXPECT_EQ(run({A, "getoption=?"}).out, list.out);
    RunResult mac = run({A, "optionhelp=mac_address"});
    EXPECT_EQ(mac.exit_code, 0);
    EXPECT_NE(mac.out.find("Option Type            : Multi Instance Type\nMax Instance Indexes   : 0 to 15\n"
                           "Valid values           : Digit String with valid value\n"),
              std::string::npos)
        << mac.out;
    RunResult msix = run({B, "optionhelp=max_num_pf_msix_vect"});
    EXPECT_NE(msix.out.find("Valid values           : 1 to 512\n"), std::string::npos) << msix.out;
    RunResult afm = run({A, "optionhelp=afm_rm_prof_func"});
    EXPECT_NE(afm.out.find("Array Indexes          : 0 to 3\nValid values           : 0 to 65535\n"), std::string::npos)
        << afm.out;
    EXPECT_EQ(run({A, "optionhelp=mba:0"}).exit_code, 15);
}

TEST_F(OptionCli, SavedScriptReplaysOnAnotherAdapter) {
    // Give a0 values that differ from the factory ones, then save and replay on a1.
    for (const char* arg : {"setoption=enable_sriov#Enabled", "setoption=mba_vlan_value:1#100",
                            "setoption=link_training:0#1", "setoption=cos_precedence_order#2:3:0:1",
                            "setoption=pf_pci_bar2_size:1#3"})
        ASSERT_EQ(run({A, arg}).exit_code, 0) << arg;
    RunResult save = run({A, "saveoptions", "saved.bat"});
    ASSERT_EQ(save.exit_code, 0) << save.out << save.err;
    EXPECT_EQ(save.out, "All NVM options are saved to saved.bat\n\n");
    const std::string script = work_.read("saved.bat");
    EXPECT_EQ(script.rfind("@echo off\nif \"%~1\" == \"\" (\n echo \"Usage: filename <interface_name>\"\nexit /B )\n\n"
                           "IF NOT EXIST \"%cd%\\qrelnvm.exe\" (\n echo \"FILE DOES NOT EXIST: \"%cd%\\qrelnvm.exe\"\n"
                           "exit /B )\n\nset \"INTERFACE=%~1\"\n\n",
                           0),
              0u);
    EXPECT_NE(script.find("qrelnvm.exe -dev=\"%INTERFACE%\" setoption=mba_vlan_value:1#0x0064\n"), std::string::npos);
    EXPECT_NE(script.find("setoption=pf_pci_bar2_size:1#0x0003\n"), std::string::npos);
    EXPECT_EQ(script.find("oobm_"), std::string::npos);
    EXPECT_EQ(script.find("mbuf_threshold_bias"), std::string::npos);

    std::istringstream lines(script);
    std::string line;
    int replayed = 0;
    const std::string marker = "setoption=";
    while (std::getline(lines, line)) {
        const size_t at = line.find(marker);
        if (at == std::string::npos) continue;
        // MAC addresses stay each adapter's own; this generation refuses the power reduction the script holds.
        if (line.find("setoption=mac_address") != std::string::npos ||
            line.find("setoption=enable_power_reduction") != std::string::npos)
            continue;
        RunResult r = run({C, line.substr(at)});
        EXPECT_EQ(r.exit_code, 0) << line << "\n" << r.out << r.err;
        ++replayed;
    }
    EXPECT_EQ(replayed, 32 + 24 * 2 + 22 * 2);
    // enable_power_reduction keeps its factory value on both.
    EXPECT_EQ(store_text("a2", true), store_text("a0", true));
}

TEST_F(OptionCli, SaveOptionsFailures) {
    RunResult unwritable = run({A, "saveoptions", "no/such/dir/saved.bat"});
    EXPECT_EQ(unwritable.exit_code, -1 & 0xFF);
    EXPECT_EQ(unwritable.err, "Can't open profile file no/such/dir/saved.bat\n"
                              "Error: Failed to save NVM configuration options. Please review qrelnvm.log for more "
                              "details.\n");
    // A script that cannot be written whole is not reported as saved.
    RunResult full = run({A, "saveoptions", "/dev/full"});
    EXPECT_EQ(full.exit_code, -1 & 0xFF);
    EXPECT_EQ(full.out.find("All NVM options are saved"), std::string::npos) << full.out;
    EXPECT_NE(full.err.find("Error: Failed to save NVM configuration options."), std::string::npos) << full.err;
    build([](sim::MachineBuilder& b) {
        sim::FaultRule& ports = b.add_fault("wmi.method", "HLVN_NVRAMAccess.GetNvmOpt", "a0.f0");
        ports.skip = 1;  // discovery's read passes
        ports.error = 5;
    });
    RunResult no_ports = run({A, "saveoptions", "saved.bat"});
    EXPECT_EQ(no_ports.exit_code, 5);
    EXPECT_FALSE(work_.exists("saved.bat"));
}

TEST_F(OptionCli, RestoreFactoryDefaults) {
    ASSERT_EQ(run({A, "setoption=enable_sriov#Enabled"}).exit_code, 0);
    RunResult declined = run({A, "restore_factory_defaults"}, "n\n");
    EXPECT_EQ(declined.exit_code, 1);
    EXPECT_EQ(declined.out, "Do you want to continue (Y/N)?");
    EXPECT_EQ(stored("a0", 401, 0), std::vector<uint8_t>{1});
    RunResult yes = run({A, "restore_factory_defaults", "-y"});
    EXPECT_EQ(yes.exit_code, 0);
    EXPECT_EQ(yes.out, "Restored NVM Factory Defaults. A system reboot is needed to take effect.\n");
    EXPECT_EQ(stored("a0", 401, 0), std::vector<uint8_t>{0});
    EXPECT_EQ(run({B, "restore_factory_defaults", "-y"}).exit_code, 2);
}

TEST_F(OptionCli, RestoreFactoryDefaultsAnswers) {
    const struct {
        const char* input;
        int code;
        const char* out;
    } cases[] = {
        {"YES\n", 0, "Do you want to continue (Y/N)?Restored NVM Factory Defaults. A system reboot is needed to take effect.\n"},
        {"\n\n y\n", 0, "Do you want to continue (Y/N)?Restored NVM Factory Defaults. A system reboot is needed to take effect.\n"},
        {"No\n", 1, "Do you want to continue (Y/N)?"},
        {"maybe\n", 1, "Do you want to continue (Y/N)?Invalid input value. Exiting\n"},
        {"yesss\n", 1, "Do you want to continue (Y/N)?Invalid input value. Exiting\n"},
        {"", 1, "Do you want to continue (Y/N)?Invalid input value. Exiting\n"},
    };
    for (const auto& c : cases) {
        RunResult r = run({A, "restore_factory_defaults"}, c.input);
        EXPECT_EQ(r.exit_code, c.code) << c.input;
        EXPECT_EQ(r.out, c.out) << c.input;
    }
}

TEST_F(OptionCli, RestoreFactoryDefaultsRefusedByFirmwareFails) {
    build([](sim::MachineBuilder& b) {
        sim::FaultRule& r = b.add_fault("wmi.answer", "HLVN_NVRAMAccess.FactoryDefaults.result", "a0.f0");
        r.has_value = true;
        r.value = 0;
    });
    RunResult r = run({A, "restore_factory_defaults", "-y"});
    EXPECT_EQ(r.out, "Failed to Restore NVM Factory Defaults\n");
    EXPECT_EQ(r.exit_code, 1);
}

}  // namespace
