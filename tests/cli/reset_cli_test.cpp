// The hot reset through the real binary, on the simulated firmware's reset state machine and virtual clock: the
// reset command, a live install that ends in the hot reset, and every way the adapter can fail to come back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/install_setup.h"
#include "tests/support/sim_cli.h"

using namespace install_setup;

namespace {

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

const std::string kResetting = "\nResetting the adapter. Please wait for few seconds...\n";
const std::string kCompleted =
    "\nDevice Hot Reset Completed Successfully.\n"
    "States of NIC resources including rings, filters, and flows need to be reinstated.\n\n";
const std::string kFailed = "\n\nDevice Hot Reset failed.\n\nManual system reboot is needed for reset to take effect.\n";

class ResetCli : public SimCliTest {
public:
    // One adapter of generation 8 whose functions have `vfs` virtual functions each, live update enabled.
    sim::MachineBuilder& fresh(uint16_t vfs = 0, bool live_option = true) {
        builder_ = sim::MachineBuilder();
        add_install_adapter(builder_, 0, GEN8_DEVICE_ID, log_line("224.1.30.0", "Success", 'F'));
        if (live_option) builder_.set_option("a0", 917, 0, {0, 0, 0, 0}, {1});
        for (sim::Function& f : builder_.machine().functions) f.firmware.registered_vfs = vfs;
        return builder_;
    }
    sim::FirmwareState& firmware() { return builder_.machine().adapters[0].firmware; }
    sim::FaultRule& fault(const std::string& call, const std::string& target, const std::string& instance = "") {
        return builder_.add_fault(call, target, instance);
    }
    RunResult reset(const std::string& input = "") {
        use_machine(builder_);
        return run({"reset"}, input);
    }
    sim::MachineBuilder builder_;
};

}  // namespace

TEST_F(ResetCli, HotResetOutcomes) {
    struct Case {
        const char* label;
        void (*setup)(ResetCli&);
        int exit_code;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"functions come back", [](ResetCli& t) { t.fresh(4); }, 0, kResetting + kCompleted},
        {"busy answer is accepted", [](ResetCli& t) { t.fresh().add_fault("firmware.reset", "busy"); }, 0,
         kCompleted},
        {"default waits", [](ResetCli& t) {
             t.fresh();
             t.firmware().normal_func_wait_period = 0;
             t.firmware().max_bailout_time_after_reset = 0;
         }, 0, kCompleted},
        {"firmware never answers", [](ResetCli& t) { t.fresh().add_fault("firmware.reset", "function", "a0.f0"); },
         5, kFailed},
        {"counter never advances", [](ResetCli& t) {
             sim::FaultRule& r = t.fresh().add_fault("firmware.reset", "counter");
             r.has_value = true;
             r.value = 0;
         }, 5, kFailed},
        {"second function never answers",
         [](ResetCli& t) { t.fresh().add_fault("firmware.reset", "function", "a0.f1"); }, 41,
         kCompleted + "1 out of 2 physical functions loaded successfully\n"},
        // A multi-host layout: both functions at function number 0, on buses of their own, each with its own VFs.
        {"two functions at one function number", [](ResetCli& t) {
             std::vector<sim::Function>& f = t.fresh().machine().functions;
             f[1].properties["BUSNUMBER"] = 0x5b;
             f[1].properties["ADDRESS"] = 0;
             f[0].firmware.registered_vfs = 5;
             f[1].firmware.registered_vfs = 2;
         }, 0, kCompleted},
        {"virtual functions do not return",
         [](ResetCli& t) { t.fresh(4).add_fault("firmware.reset", "vfs", "a0.f1"); }, 42,
         kCompleted + "4 out of 8 virtual functions loaded successfully\n"},
        // A value that could not be read before the reset never counts as one that came back.
        {"reset counter unreadable before the reset",
         [](ResetCli& t) { t.fresh().add_fault("wmi.get", "HLVN_FwResetState.fw_reset_cnt").times = 1; }, 5, kFailed},
        {"virtual function count unreadable before the reset",
         [](ResetCli& t) { t.fresh().add_fault("fmsg.request", "0x0016", "a0.f1").times = 1; }, 42,
         kCompleted + "0 out of 0 virtual functions loaded successfully\n"},
        {"reset refused", [](ResetCli& t) { t.fresh().add_fault("wmi.method", "HLVN_NVRAMAccess.ResetFw").error = 5; },
         5, kFailed},
        {"images repaired", [](ResetCli& t) { t.fresh(); t.firmware().health_status = 0x2; }, 0, kCompleted},
        {"repair fails", [](ResetCli& t) {
             t.fresh(); t.firmware().health_status = 0x2;
             t.firmware().sync_status = 0x40000000;
         }, 1, kCompleted + "FW synchronization failed.\nPlease reboot the system for firmware synchronization to take effect\n"},
        {"repair call fails", [](ResetCli& t) {
             t.fresh(); t.firmware().health_status = 0x2;
             t.fault("wmi.method", "HLVN_NVRAMAccess.SyncFwImages").error = 5;
         }, 1, "FW synchronization failed.\n"},
        {"health unreadable",
         [](ResetCli& t) { t.fresh().add_fault("wmi.method", "HLVN_NVRAMAccess.GetFwHealthStatus").error = 5; }, 1,
         "FW synchronization failed.\n"},
    };
    for (const Case& c : cases) {
        c.setup(*this);
        const RunResult r = reset();
        EXPECT_EQ(r.exit_code, c.exit_code) << c.label << "\n" << r.out << r.err;
        EXPECT_TRUE(contains(r.out, c.text)) << c.label << "\n" << r.out;
    }
}

TEST_F(ResetCli, ResetCommandWithoutAHotReset) {
    struct Case {
        const char* label;
        void (*setup)(ResetCli&);
        std::string input;
        int exit_code;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"reboot pending", [](ResetCli& t) { t.fresh(); t.firmware().pending_reset_type = 2; }, "", 0,
         "System reboot is pending. Please reboot the system before resetting the device.\n"},
        {"cold boot pending", [](ResetCli& t) { t.fresh(); t.firmware().pending_reset_type = 3; }, "", 0,
         "System cold boot is pending. Please cold boot the system before resetting the device.\n"},
        {"status unreadable",
         [](ResetCli& t) { t.fresh().add_fault("wmi.method", "HLVN_NVRAMAccess.QueryFwStatus").error = 5; }, "", 1,
         "\n\nDevice Hot Reset failed.\n\n"},
        {"plain reset", [](ResetCli& t) { t.fresh(0, false); }, "", 0,
         "Device reset issued successfully.\nPlease reload the Vantriska drivers for reset to take effect.\n"},
        {"plain reset not supported", [](ResetCli& t) {
             t.fresh(0, false).add_fault("wmi.method", "HLVN_NVRAMAccess.ResetFw").error = 65535;
         }, "", 2, "Device reset is not supported by hardware.\n"},
        {"plain reset fails",
         [](ResetCli& t) { t.fresh(0, false).add_fault("wmi.method", "HLVN_NVRAMAccess.ResetFw").error = 5; }, "", 78,
         "Device reset failed. Manual system reboot is needed.\n"},
        {"not capable", [](ResetCli& t) {
             t.fresh(0, false); t.firmware().capability_flags = 0;
             t.firmware().config_flags = 0;
         }, "", 2, "\n\nDevice Reset is not supported by one or more installed components in the system.\n"},
        {"multi-host declined", [](ResetCli& t) { t.fresh(); t.firmware().config_flags = (1u << 9) | (1u << 5); }, "n\n",
         0, "\nPerforming Device Reset on Multi Host Device\n\nDo you want to continue (Y/N)?"},
        {"multi-host invalid answer", [](ResetCli& t) { t.fresh(); t.firmware().config_flags = (1u << 9) | (1u << 5); },
         "x\n", 1, "(Y/N)?Invalid input value.\n"},
        {"multi-host accepted", [](ResetCli& t) { t.fresh(); t.firmware().config_flags = (1u << 9) | (1u << 5); },
         "Yes\n", 0, kCompleted},
    };
    for (const Case& c : cases) {
        c.setup(*this);
        const RunResult r = reset(c.input);
        EXPECT_EQ(r.exit_code, c.exit_code) << c.label << "\n" << r.out << r.err;
        EXPECT_TRUE(contains(r.out, c.text)) << c.label << "\n" << r.out;
        EXPECT_EQ(contains(r.out, kResetting), c.text == kCompleted) << c.label;
    }
}

TEST_F(ResetCli, LiveInstallEndsInAHotReset) {
    make_package(work_, "new.pkg", "225.0.0.0");
    fresh(2);
    use_machine(builder_);
    const RunResult r = run({"-y", "-live", "install", "new.pkg"});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_TRUE(contains(r.out, "\nFirmware update is completed.\n" + kResetting)) << r.out;
    EXPECT_TRUE(contains(r.out, kCompleted));
    EXPECT_FALSE(contains(r.out, "reboot is needed"));
    // The hot reset activated the new version.
    EXPECT_EQ(machine_after().adapters[0].firmware.active_package_version, "225.0.0.0");

    // A MAC address that cannot be restored: no hot reset, the reboot advice, and a failing exit code.
    fresh(2);
    sim::FaultRule& changed = builder_.add_fault("wmi.answer", "HLVN_NVRAMAccess.GetNvmOpt.out_buff");
    changed.skip = 5;  // discovery once per function, the live-update option, the save twice
    changed.times = 1;
    changed.data = std::vector<uint8_t>(8, 0x55);
    builder_.add_fault("wmi.method", "HLVN_NVRAMAccess.SetNvmOpt").error = 5;
    use_machine(builder_);
    const RunResult unrestored = run({"-y", "-live", "install", "new.pkg"});
    EXPECT_EQ(unrestored.exit_code, 5) << unrestored.out << unrestored.err;
    EXPECT_FALSE(contains(unrestored.out, kResetting));
    EXPECT_TRUE(contains(unrestored.out, "A system reboot is needed for firmware update to take effect.\n"))
        << unrestored.out;
    EXPECT_TRUE(contains(unrestored.err, "Setting MAC Address 00-0a-f7-11-20-30 failed")) << unrestored.err;

    // Live update switched off on the adapter: refused before anything is written.
    fresh(0, false);
    use_machine(builder_);
    const RunResult refused = run({"-y", "-live", "install", "new.pkg"});
    EXPECT_EQ(refused.exit_code, 2);
    EXPECT_TRUE(contains(refused.out, "\n\nLive FW upgrade is not supported by one or more installed components in the "
                                      "system.\n\nPlease run the install command without 'live' option.\n"));
    EXPECT_TRUE(nvm_item(machine_dir(), "a0", 2).empty());
}
