// The platform service commands through the binary: backup power configuration (read and written on the
// simulated firmware), ntuple filters, TX FIR settings, multi-host PF allocation, certificate provisioning state
// and NVM measurement.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "tests/support/generations_cli.h"

namespace {

using PowerWords = std::array<uint32_t, 6>;

const std::string kPowerUsage =
    "\nERROR: Invalid Syntax provided\n\nUsage: qrelnvm -dev=<interface_name> set_backup_power_config "
    "<param1>=<value> <param2>=<value>..........<paramN>=<value> \nParameters Supported:\n"
    "\tbkup_power_info_ver\n\tplatform_bkup_power_count\n\tbkup_power_status\n\tbkup_power_charge_time\n";
const std::string kPowerDone = "Command executed successfully\n";
const std::string kPowerFailed = "Error: Failed to Execute Command.\n";
const std::string kPowerHardware = "Command not supported on this Hardware.\n";
const std::string kPowerInvalid = "Please make sure configuration is valid or specify valid parameter.\n";
const PowerWords kPowerStart = {1, 500, 30000, 2, 0, 60};

std::string power_page(const PowerWords& w) {
    return "Backup power information version = " + std::to_string(static_cast<int32_t>(w[0])) +
           "\nLoad (mW) = " + std::to_string(static_cast<int32_t>(w[1])) +
           "\nBackup time (mS) = " + std::to_string(static_cast<int32_t>(w[2])) +
           "\nPlatform backup power count = " + std::to_string(static_cast<int32_t>(w[3])) +
           "\nBackup power status = " + std::to_string(static_cast<int32_t>(w[4])) +
           "\nBackup power charge time = " + std::to_string(static_cast<int32_t>(w[5])) + "\n";
}

std::string invalid_power_value(const std::string& name) {
    return "Invalid value provided for param '" + name + "'\n";
}

std::string syntax(const std::string& word) {
    return "Error: Invalid syntax. Please run \"qrelnvm " + word + " -h\" for help.\n";
}

class PlatformCommandsCli : public GenerationsCli {
protected:
    PowerWords stored(const std::string& name) {
        const sim::Machine m = machine_after();
        const sim::Adapter* a = nullptr;
        for (const sim::Adapter& candidate : m.adapters)
            if (candidate.id == adapter(name).id) a = &candidate;
        PowerWords w{};
        for (size_t i = 0; i < w.size(); ++i) w[i] = a->info.backup_power[i];
        return w;
    }
    void set_power(const std::string& name, const PowerWords& words) {
        for (size_t i = 0; i < words.size(); ++i) adapter(name).info.backup_power[i] = words[i];
    }
    sim::FaultRule& fail_method(const std::string& method, uint32_t error) {
        sim::FaultRule& rule = builder.add_fault("wmi.method", "HLVN_FwPowerOption." + method, function(GEN8).id);
        rule.times = -1;
        rule.error = error;
        return rule;
    }
    // Each case on GEN8, and the six words the simulated firmware holds afterwards.
    struct PowerCase {
        CliCase run;
        PowerWords after;
    };
    void expect_power_cases(const std::vector<PowerCase>& cases) {
        for (const PowerCase& c : cases) {
            expect_on(GEN8, {c.run});
            std::string label;
            for (const std::string& a : c.run.args) label += a + " ";
            EXPECT_EQ(stored(GEN8), c.after) << label;
        }
    }
};

}  // namespace

TEST_F(PlatformCommandsCli, BackupPowerRoundTripAcrossRuns) {
    set_power(GEN8, kPowerStart);
    write();
    const std::string set = "set_backup_power_config";
    PowerWords w = kPowerStart;
    auto with = [&w](size_t i, uint32_t v) {
        w[i] = v;
        return w;
    };
    // Every run is a process of its own: each reads what the one before it wrote.
    expect_power_cases({
        {{{"get_backup_power_config"}, 0, power_page(kPowerStart), ""}, kPowerStart},
        {{{set, "bkup_power_status=1"}, 0, kPowerDone, ""}, with(4, 1)},
        {{{"get_backup_power_config", "-v"}, 0, power_page(w), ""}, w},
        {{{set, "bkup_power_info_ver=2", "platform_bkup_power_count=3", "bkup_power_status=4",
           "bkup_power_charge_time=5"},
          0, kPowerDone, ""},
         PowerWords{2, 500, 30000, 3, 4, 5}},
        {{{set, "bkup_power_charge_time=0"}, 0, kPowerDone, ""}, PowerWords{2, 500, 30000, 3, 4, 0}},
        {{{set, "bkup_power_charge_time=2147483647"}, 0, kPowerDone, ""}, PowerWords{2, 500, 30000, 3, 4, 2147483647}},
        {{{set, "bkup_power_charge_time=060"}, 0, kPowerDone, ""}, PowerWords{2, 500, 30000, 3, 4, 60}},
        {{{set, "bkup_power_status=abc"}, 0, kPowerDone, ""}, PowerWords{2, 500, 30000, 3, 0, 60}},
        {{{set, "bkup_power_status=12abc"}, 0, kPowerDone, ""}, PowerWords{2, 500, 30000, 3, 12, 60}},
        {{{set, "bkup_power_status==7"}, 0, kPowerDone, ""}, PowerWords{2, 500, 30000, 3, 7, 60}},
        {{{set, "bkup_power_status=8=9"}, 0, kPowerDone, ""}, PowerWords{2, 500, 30000, 3, 8, 60}},
        {{{set, "bkup_power_status=1", "bkup_power_status=3"}, 0, kPowerDone, ""}, PowerWords{2, 500, 30000, 3, 3, 60}},
    });
    w = PowerWords{2, 500, 30000, 3, 3, 60};
    EXPECT_EQ(on(GEN8, {"get_backup_power_config"}).out, power_page(w));
}

TEST_F(PlatformCommandsCli, BackupPowerRefusalsWriteNothing) {
    set_power(GEN8, kPowerStart);
    write();
    const std::string set = "set_backup_power_config";
    const PowerWords w = kPowerStart;
    expect_power_cases({
        {{{set, "load_milli_watt=5"}, -30, kPowerUsage, ""}, w},
        {{{set, "bkup_time_milli_seconds=5"}, -30, kPowerUsage, ""}, w},
        {{{set, "bkup_power_status=1", "foo=2"}, -30, kPowerUsage, ""}, w},
        {{{set, "Bkup_power_status=1"}, -30, kPowerUsage, ""}, w},
        // A parameter without a value, or a value without a name.
        {{{set, "bkup_power_status=1", "bkup_power_status"}, -30, kPowerUsage, ""}, w},
        {{{set, "bkup_power_status="}, -30, kPowerUsage, ""}, w},
        {{{set, "=5"}, -30, kPowerUsage, ""}, w},
        {{{set, "==="}, -30, kPowerUsage, ""}, w},
        {{{set, ""}, -30, kPowerUsage, ""}, w},
        {{{set, "bkup_power_status=1", "-v"}, -30, kPowerUsage, ""}, w},
        {{{set, "bkup_power_charge_time=2147483648"}, -8, invalid_power_value("bkup_power_charge_time"), ""}, w},
        {{{set, "bkup_power_charge_time=4294967295"}, -8, invalid_power_value("bkup_power_charge_time"), ""}, w},
        {{{set, "bkup_power_charge_time=4294967296"}, -8, invalid_power_value("bkup_power_charge_time"), ""}, w},
        {{{set, "bkup_power_status=1", "bkup_power_info_ver=-1"}, -8, invalid_power_value("bkup_power_info_ver"), ""},
         w},
        {{{set}, -1, "", syntax(set)}, w},
        {{{set, "a=1", "b=2", "c=3", "d=4", "e=5"}, -1, "", syntax(set)}, w},
    });
    // With an option before -dev= the command word is in slot 3, where the parameters begin.
    const RunResult shifted = run({"-y", std::string("-dev=") + GEN8, set, "bkup_power_status=1"});
    EXPECT_EQ(shifted.exit_code, exit_status(-30));
    EXPECT_EQ(shifted.out, kPowerUsage);
    EXPECT_EQ(stored(GEN8), w);
}

TEST_F(PlatformCommandsCli, BackupPowerFailingReadLeavesSettingsUnchanged) {
    const struct {
        const char* what;
        uint32_t error;
        int exit_code;
        std::string text;
    } reads[] = {
        {"feature missing", 65535, 65535, kPowerHardware},
        {"invalid configuration", 2, 2, kPowerInvalid},
        {"other driver error", 5, 5, kPowerFailed},
        {"failure whose last error reads 0", 0, -41, kPowerFailed},
    };
    for (const auto& r : reads) {
        builder.machine().faults.clear();
        set_power(GEN8, kPowerStart);
        fail_method("GetPowerInformation", r.error);
        write();
        expect_power_cases({
            {{{"get_backup_power_config"}, r.exit_code, r.text, ""}, kPowerStart},
            {{{"set_backup_power_config", "bkup_power_status=1"}, r.exit_code, r.text, ""}, kPowerStart},
            // The read comes first: no parameter is looked at.
            {{{"set_backup_power_config", "load_milli_watt=5"}, r.exit_code, r.text, ""}, kPowerStart},
        });
    }
    // A word that cannot be read ends the read.
    builder.machine().faults.clear();
    builder.add_fault("wmi.get", "HLVN_FwPowerOption.GetPowerInformation.bkup_power_status").times = -1;
    write();
    expect_power_cases({{{{"set_backup_power_config", "bkup_power_info_ver=9"}, -41, kPowerFailed, ""}, kPowerStart}});
}

TEST_F(PlatformCommandsCli, BackupPowerFailingWrite) {
    PowerWords all_ones = kPowerStart;
    all_ones[3] = 0xFFFFFFFF;
    set_power(GEN8, all_ones);
    set_power(GEN9, kPowerStart);
    adapter(GEN6).info.backup_power_supported = false;
    sim::FaultRule& rule = builder.add_fault("wmi.method", "HLVN_FwPowerOption.SetPowerInformation", function(GEN9).id);
    rule.times = -1;
    rule.error = 2;
    write();
    // A word read as all ones cannot be put back.
    expect_on(GEN8, {{{"get_backup_power_config"}, 0, power_page(all_ones), ""},
                     {{"set_backup_power_config", "bkup_power_status=1"}, -41, kPowerFailed, ""}});
    EXPECT_EQ(stored(GEN8), all_ones);
    expect_on(GEN9, {{{"set_backup_power_config", "bkup_power_status=1"}, 2, kPowerInvalid, ""}});
    EXPECT_EQ(stored(GEN9), kPowerStart);
    expect_on(GEN6, {{{"get_backup_power_config"}, 65535, kPowerHardware, ""},
                     {{"set_backup_power_config", "bkup_power_status=1"}, 65535, kPowerHardware, ""}});
}

TEST_F(PlatformCommandsCli, NtupleFilterForms) {
    write();
    const std::string add_text = "Error: ntuple filter is not supported on this Hardware.\n";
    const std::string free_text = "Error: ntuple filter is not supported on this device.\n";
    for (const char* name : {GEN8, GEN6})
        expect_on(name, {
            {{"add_ntuple_filter", "00-01-02-03-04-a3", "1023", "0xFFFF", "0", "1"}, 2, add_text, ""},
            {{"add_ntuple_filter", "zz", "x", "y", "-z", "-"}, 2, add_text, ""},  // no word is examined
            {{"add_ntuple_filter", "00-01-02-03-04-a3", "1023", "0xFFFF", "0", "-v"}, 2, add_text, ""},
            {{"add_ntuple_filter", "00-01-02-03-04-a3", "1023"}, -1, "", syntax("add_ntuple_filter")},
            {{"free_ntuple_filter", "1A"}, 2, free_text, ""},
            {{"free_ntuple_filter", "1A", "-v"}, -1, "", syntax("free_ntuple_filter")},
            {{"free_ntuple_filter"}, -1, "", syntax("free_ntuple_filter")},
        });
}

TEST_F(PlatformCommandsCli, TxFirForms) {
    write();
    const std::string type = "Error: Invalid value. Valid values are \"NRZ\" or \"PAM4\".\n";
    const std::string pam4 = "Error: Invalid value. Hardware does not support \"PAM4\" argument.\n";
    const std::string lane = "Error: Invalid lane number. Valid range is from 0 to 255\n";
    const std::string mask = "Error: Invalid lane mask. Valid range is from 1 to 255\n";
    const std::string value = "Error: Invalid value. Valid range is from 0 to 4294967295\n";
    const std::string get_failed =
        "Error: Failed to get TX FIR Settings. Please check the qrelnvm.log for more details.\n";
    const std::string set_failed =
        "Error: Failed to configure TX FIR settings. Please check the qrelnvm.log for more details.\n";
    auto set = [](const std::string& m, const std::string& v3) {
        return std::vector<std::string>{"set_txfir", "NRZ", m, "1", "2", v3, "4"};
    };
    expect_on(GEN8, {
        {{"get_txfir", "NRZ", "0"}, 1, "", get_failed},
        {{"get_txfir", "PAM4", "255"}, 1, "", get_failed},
        {{"get_txfir", "NRZ", "010"}, 1, "", get_failed},  // octal 8
        {{"get_txfir", "NRZ", ""}, 1, "", get_failed},     // lane 0
        {{"get_txfir", "nrz", "0"}, 16, type, ""},
        {{"get_txfir", "NRZ", "256"}, 16, lane, ""},
        {{"get_txfir", "NRZ", "4294967295"}, 16, lane, ""},
        {{"get_txfir", "NRZ", "4294967296"}, 16, lane, ""},
        {{"get_txfir", "NRZ", "0x1"}, 16, lane, ""},
        {{"get_txfir", "NRZ", "08"}, 16, lane, ""},
        {{"get_txfir", "NRZ"}, -1, "", syntax("get_txfir")},
        {set("1", "3"), 1, set_failed, ""},
        {set("255", "0"), 1, set_failed, ""},
        {set("010", "4294967295"), 1, set_failed, ""},  // lane mask 8
        {set("1", "4294967296"), 1, set_failed, ""},    // beyond 32 bits: read as 4294967295
        {set("1", "010"), 1, set_failed, ""},
        {set("1", ""), 1, set_failed, ""},
        {{"set_txfir", "PAM4", "3", "1", "2", "3", "4"}, 1, set_failed, ""},
        {set("0", "3"), 16, mask, ""},
        {set("256", "3"), 16, mask, ""},
        {set("4294967296", "3"), 16, mask, ""},
        {set("08", "3"), 16, mask, ""},
        {set("1", "x"), 16, value, ""},
        {set("1", "08"), 16, value, ""},
        {set("1", "0x3"), 16, value, ""},
        {{"set_txfir", "Nrz", "1", "1", "2", "3", "4"}, 16, type, ""},
        {{"set_txfir", "NRZ", "1", "1", "2", "3"}, -1, "", syntax("set_txfir")},
    });
    for (const char* older : {GEN6, UNLISTED})
        expect_on(older, {
            {{"get_txfir", "PAM4", "0"}, 16, pam4, ""},
            {{"set_txfir", "PAM4", "3", "1", "2", "3", "4"}, 16, pam4, ""},
            {{"get_txfir", "NRZ", "0"}, 1, "", get_failed},
        });
}

TEST_F(PlatformCommandsCli, MultiHostPfAllocationForms) {
    write();
    const std::string configure_failed = "Failed to configure mh_pf_alloc.\n";
    const std::string zero = "Invalid configuration. Endpoint 0 or Endpoint 2 cannot be zero's.\n";
    const std::string count =
        "Invalid configuration. The number of non-zero values can be for 2 endpoints or 4 endpoints.\n";
    const std::string sum = "Invalid configuration. The sum of all the endpoints should be less than or equal to 16.\n";
    const std::string integer = "Invalid parameter value. Value should be an integer.\n";
    const std::string usage =
        "Invalid syntax. Please run \"qrelnvm -dev=<interface name> mh_pf_alloc -h\" for valid syntax.\n";
    auto alloc = [](const char* a, const char* b, const char* c, const char* d) {
        return std::vector<std::string>{"mh_pf_alloc", a, b, c, d};
    };
    const std::vector<CliCase> cases = {
        {{"mh_pf_alloc"}, 1, "", "Failed to query mh_pf_alloc.\n"},
        {alloc("8", "0", "8", "0"), 1, "", configure_failed},
        {alloc("4", "4", "4", "4"), 1, "", configure_failed},
        {alloc("0", "0", "0", "0"), 1, "", configure_failed},
        {alloc("15", "0", "1", "0"), 1, "", configure_failed},   // the largest sum
        {alloc("010", "0", "8", "0"), 1, "", configure_failed},  // octal 8
        {alloc("8", "", "8", ""), 1, "", configure_failed},
        {alloc("16", "0", "1", "0"), 45, "", sum},
        {alloc("9", "0", "8", "0"), 45, "", sum},
        {alloc("255", "0", "1", "0"), 45, "", sum},
        {alloc("257", "0", "257", "0"), 45, "", sum},
        {alloc("4294967295", "0", "1", "0"), 45, "", sum},
        {alloc("4294967296", "0", "8", "0"), 45, "", sum},
        {alloc("8", "8", "0", "0"), 46, "", zero},
        {alloc("0", "0", "8", "0"), 46, "", zero},
        {alloc("08", "0", "8", "0"), 46, "", zero},  // "08" reads as 0
        {alloc("4", "4", "4", "0"), 44, "", count},
        {alloc("8", "1", "8", "0"), 44, "", count},
        {alloc("8", "0", "x8", "0"), 16, "", integer},
        {alloc("8", "0", "0x8", "0"), 16, "", integer},
        {{"mh_pf_alloc", "8", "0", "8"}, 15, usage, ""},
        {{"mh_pf_alloc", "8", "0", "8", "0", "0"}, 15, usage, ""},
    };
    expect_on(GEN8, cases);
    expect_on(GEN9, {{alloc("8", "0", "8", "0"), 1, "", configure_failed}});
    for (const char* older : {GEN6, UNLISTED})
        expect_on(older, {
            {{"mh_pf_alloc"}, 2, "", "Command doesn't support on this hardware.\n"},
            {{"mh_pf_alloc", "8", "0", "8"}, 2, "", "Command doesn't support on this hardware.\n"},
        });
}

TEST_F(PlatformCommandsCli, CertProvisionStatePerSlot) {
    const std::string not_yet = "The attestation agent has not yet initialized and not completed verifcation of the "
                                "provisioned certificate chain.";
    // Adapters of generation 8 with the attestation agent (byte 8) and the verified slots (byte 9) they hold.
    const struct {
        const char* name;
        uint8_t agent, slots;
        std::vector<std::pair<std::string, std::string>> shown;  // slot word, text
    } records[] = {
        {"SPDM Adapter", 1, 0x05, {{"0", "SPDM"}, {"1", not_yet}, {"2", "SPDM"}, {"7", not_yet}}},
        {"Cerberus Adapter", 2, 0x80, {{"07", "Cerberus"}, {"6", not_yet}, {"", not_yet}}},
        {"No Agent Adapter", 255, 0x01, {{"0", "There is no attestation agent."}, {"1", not_yet}}},
        {"Odd Agent Adapter", 7, 0x01, {{"0", "N/A"}}},
        {"Uninitialised Adapter", 0, 0xFF, {{"0", not_yet}, {"7", not_yet}}},
    };
    for (const auto& r : records) {
        add(r.name, 0x1661);
        adapter(r.name).info.state_valid = r.agent;
        adapter(r.name).info.slot_status = r.slots;
    }
    builder.add_fault("wmi.property", "HLVN_ProvisionedState", function(GEN9).id).times = -1;
    write();
    auto line = [](const std::string& text) { return "Cert Provision State        : " + text + "\n"; };
    for (const auto& r : records) {
        std::vector<CliCase> cases;
        for (const auto& s : r.shown) cases.push_back({{"cert_provision_state", s.first}, 0, line(s.second), ""});
        // Without exactly one word after the command word, slot 0 is used.
        const std::string slot0 = r.slots & 1 && r.agent != 0 ? r.shown[0].second : not_yet;
        cases.push_back({{"cert_provision_state"}, 0, line(slot0), ""});
        cases.push_back({{"cert_provision_state", "3", "4"}, 0, line(slot0), ""});
        expect_on(r.name, cases);
    }
    const std::string range = "Invalid slot number. Valid values are from 0 to 7.\n";
    const std::string integer = "Invalid slot number. Value must be an integer and the valid values are from 0 to 7.\n";
    expect_on("SPDM Adapter", {
        {{"cert_provision_state", "8"}, 16, "", range},
        {{"cert_provision_state", "256"}, 16, "", range},
        {{"cert_provision_state", "4294967295"}, 16, "", range},
        {{"cert_provision_state", "4294967296"}, 16, "", range},
        {{"cert_provision_state", "99999999999"}, 16, "", range},
        {{"cert_provision_state", "0x1"}, 16, "", integer},
        {{"cert_provision_state", "1x"}, 16, "", integer},
        {{"cert_provision_state", " 1"}, 16, "", integer},
    });
    expect_on(GEN9, {{{"cert_provision_state"}, -41, line("N/A"), ""}});
    for (const char* older : {GEN6, UNLISTED})
        expect_on(older, {{{"cert_provision_state", "1"}, 2, "",
                           "cert_provision_state command does not support on this hardware.\n"}});
}

TEST_F(PlatformCommandsCli, NvmMeasurementOnlyOnGenerationEight) {
    write();
    const std::string hardware = "nvm measurement does not support on this hardware.\n";
    expect_on(GEN8, {{{"nvm_measurement"}, -59, "", "nvm measurement does not support on this operating system.\n"},
                     {{"nvm_measurement", "ignored"}, -59, "",
                      "nvm measurement does not support on this operating system.\n"}});
    for (const char* other : {GEN9, GEN6, UNLISTED}) expect_on(other, {{{"nvm_measurement"}, 2, "", hardware}});
}

TEST_F(PlatformCommandsCli, WithoutAnyAdapter) {
    use_adapters(0);
    const std::vector<CliCase> cases = {
        {{"get_backup_power_config"}, 30, "", "specified device not found\n"},
        {{"set_backup_power_config", "bkup_power_status=1"}, 30, "", "specified device not found\n"},
        {{"free_ntuple_filter", "1A"}, 17, "", "Specified device not found.\n"},
        {{"add_ntuple_filter", "a", "b", "c", "d", "e"}, 17, "", "Specified device not found.\n"},
        {{"prbs_test", "enable"}, 30, "", "specified device not found\n"},
        {{"loopback"}, 17, "", ""},
        {{"pci_eye_scope", "0"}, 7, "",
         "Command not supported on this Hardware.\n"
         "Error: PCI Eye Scope test failed. Please review qrelnvm.log for more details.\n"},
        // A device that is not found counts as generation 0; NRZ is accepted on every generation.
        {{"get_txfir", "NRZ", "0"}, 1, "",
         "Error: Failed to get TX FIR Settings. Please check the qrelnvm.log for more details.\n"},
        {{"mh_pf_alloc"}, 2, "", "Command doesn't support on this hardware.\n"},
        {{"cert_provision_state"}, 2, "", "cert_provision_state command does not support on this hardware.\n"},
        {{"nvm_measurement"}, 2, "", "nvm measurement does not support on this hardware.\n"},
    };
    expect_cli_cases(cases, [this](const std::vector<std::string>& args) { return run(args); });
}
