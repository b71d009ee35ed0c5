// The device_health_check and fw_sync commands through the real binary: the health word explained bit by bit,
// the health that follows installs, power losses, reboots and image synchronisation on the simulated firmware,
// and the VPD read-and-write test of adapters below generation 8.
#include <gtest/gtest.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "image/nvm_types.h"
#include "pkgkit/images.h"
#include "sim/default_machine.h"
#include "tests/support/install_setup.h"
#include "tests/support/sim_cli.h"

using namespace install_setup;

namespace {

// SetUp gives adapter index 0 the generation 8 device ID and index 1 the generation 5 one. A test
// that runs with kGen8 therefore inspects "a0" and one that runs with kGen5 inspects "a1";
// swapping the two add_install_adapter calls would break that pairing.
const std::string kGen8 = "-dev=Test Adapter A";
const std::string kGen5 = "-dev=Test Adapter B";
// The leading newline belongs to the verdict itself. With -v the verdict follows the check lines,
// without -v it is the whole of standard output, so tests can compare for equality in both cases.
const std::string kHealthy = "\nDevice is in healthy state.\n";
const std::string kNotHealthy = "\nDevice is not in healthy state.\n";
// This text goes with exit code 0, while kAlreadySynchronised goes with 43, so a caller can tell
// work done from nothing to do without reading the output.
const std::string kSynchronised = "Command executed successfully.\n";
const std::string kAlreadySynchronised = "FW images are already synchronized\n";

// The name is padded to 31 columns and " : " adds three more, so the value starts after 34
// characters. "Directory Header Mismatch Check" has exactly 31 characters and gets no padding;
// "SBI Booted Check" has 16 and gets 15 spaces. A longer name would push its value out of line,
// and snprintf would cut a line that does not fit into 160 bytes.
std::string check(const char* name, const char* value) {
    char line[160];
    std::snprintf(line, sizeof line, "%-31s : %s\n", name, value);
    return line;
}
// The indent of 34 is the width check() puts before its value, 31 + 3, so every explanation line
// stands under the value it explains. Change the two widths together.
std::string warning(const std::vector<const char*>& lines) {
    std::string text;
    for (const char* l : lines) text += std::string(34, ' ') + l + "\n";
    return text;
}

// Every check line of a health word with every bit set.
const std::string kEveryWarning =
    check("SBI Booted Check", "Warning Message:") +
    warning({"Secondary SBI was used to boot. As long as SBI Mismatch field is \"0K\", the system can run as is with",
             "full SBI redundancy. Please reset the system to clear this parameter."}) +
    check("SBI Mismatch Check", "Warning Message:") +
    warning({"The primary and secondary SBI images differ. If the firmware was just upgraded, a mismatch is expected.",
             "Executing fw_sync command will synchronize the two SBI partitions. If there was no firmware upgrade done",
             "this means one of the partition is corrupted. Reinstalling the firmware package is recommended."}) +
    check("SRT Booted Check", "Warning Message:") +
    warning({"Secondary SRT was used to boot. As long as SRT Mismatch is \"OK\", the system can run as is with full",
             "SRT redundancy. Please reset the system to clear this parameter."}) +
    check("SRT Mismatch Check", "Warning Message:") +
    warning({"The primary and secondary SRT images differ. If the firmware was just upgraded, a mismatch is expected.",
             "Executing fw_sync command will synchronize the two SRT partitions. If there was no firmware upgrade done",
             "this means one of the partition is corrupted. Reinstalling the firmware package is recommended."}) +
    check("CRT Booted Check", "Warning Message:") +
    warning({"Secondary CRT was used to boot. As long as CRT Mismatch is \"OK\", the system can run as is with full",
             "CRT redundancy. Please reset the system to clear this parameter."}) +
    check("CRT Mismatch Check", "Warning Message:") +
    warning({"Primary and secondary CRT images differ. If the firmware was just upgraded, a mismatch is expected.",
             "Executing fw_sync command will synchronize the two CRT partitions.",
             "If there was no firmware upgrade done, this means one of the partition is corrupted.",
             "Reinstalling the firmware package is recommended."}) +
    check("Second RT Check", "Second stage RT image is an SRT.") + warning({"No impact to image redundancy."}) +
    check("Image Fastbooted Check", "Warning Message:") +
    warning({"This device has not booted from flash. Make sure a valid firmware package is installed in the flash and",
             "reboot to system."}) +
    check("Directory Header Booted Check", "Warning Message:") +
    warning({"Secondary directory header is currently used. Use the \"qrelnvm -dev=<interface name> fw_sync\" command "
             "to synchronize",
             "the two directory header partitions, and revert back to using the primary directory header."}) +
    check("Directory Header Mismatch Check", "Warning Message:") +
    warning({"NVRAM directory structure redundancy is compromised. Use the \"qrelnvm -dev=<interface name> fw_sync\" "
             "command to",
             "regain redundancy is recommended."}) +
    check("MBR Corrupt Check", "Warning Message:") +
    warning({"Master Boot Record is corrupted. Master boot record is compromised.",
             "Use the \"qrelnvm -dev=<interface name> fw_sync\" command to fix the corruption immediately is "
             "recommended."}) +
    check("NVM Configuration", "Warning Message:") +
    warning({"NVM configuration mismatched.",
             "Use the \"qrelnvm -dev=<interface name> fw_sync\" command to fix the configuration mismatch immediately "
             "is recommended."}) +
    check("FRU Configuration", "Warning Message:") +
    warning({"FRU configuration mismatched.",
             "Use the \"qrelnvm -dev=<interface name> fw_sync\" command to fix the fru configuration mismatch "
             "immediately is recommended."});

// The check lines of a health word with only the second-stage bit set.
const std::string kSecondRtOnly =
    check("SBI Booted Check", "OK") + check("SBI Mismatch Check", "OK") + check("SRT Booted Check", "OK") +
    check("SRT Mismatch Check", "OK") + check("CRT Booted Check", "OK") + check("CRT Mismatch Check", "OK") +
    check("Second RT Check", "Second stage RT image is an SRT.") + warning({"No impact to image redundancy."}) +
    check("Image Fastbooted Check", "OK") + check("Directory Header Booted Check", "OK") +
    check("Directory Header Mismatch Check", "OK") + check("MBR Corrupt check", "OK") +
    check("NVM Configuration", "OK") + check("FRU Configuration", "OK");

// Tests describe a machine in builder_, write it to disk and then run the binary against the
// files. A change to builder_ after write_machine() does not reach the binary until the machine is
// written again. The members are public because the setup lambdas in the case tables receive a
// HealthCli& and reach into it from a class derived from it, where protected access through a base
// reference would not compile.
class HealthCli : public SimCliTest {
public:
    // This adds to whatever builder_ already holds. GoogleTest calls it once per test, and
    // fresh_machine() calls it again after emptying builder_.
    void SetUp() override {
        add_install_adapter(builder_, 0, GEN8_DEVICE_ID, log_line("224.1.30.0", "Success", '0'));
        add_install_adapter(builder_, 1, GEN5_DEVICE_ID, log_line("224.1.30.0", "Success", '0'));
        // Copy 0 and copy 1 are built from the same arguments, so each pair starts out identical
        // and the adapter starts healthy. A mismatch seen later must then come from the test's own
        // install or fault.
        for (uint16_t copy = 0; copy < 2; ++copy) {
            builder_.add_nvm_item("a0", NVM_TYPE_SBIIMAGE, copy, 0, 0, pkgkit::marker_image(61, 0xE0011E00, 1024));
            builder_.add_nvm_item("a0", NVM_TYPE_SRTIMAGE, copy, 0, 0, pkgkit::marker_image(62, 0xE0011E00, 2048));
            builder_.add_nvm_item("a0", NVM_TYPE_CRTIMAGE, copy, 0, 0, pkgkit::marker_image(63, 0xE0011E00, 2048));
        }
        builder_.set_option("a0", 917, 0, {0, 0, 0, 0}, {1});  // live firmware update
        // Only a1 gets a VPD item, because the read-and-write test is run on the generation 5
        // adapter. The content has to stay the same on every call: the VPD test compares the file
        // of each new machine with the bytes of the first.
        pkgkit::VpdImage vpd;
        vpd.read_only = {{"PN", {'Q', 'R', '5'}}, {"SN", {'S', '1'}}};
        builder_.add_nvm_item("a1", NVM_TYPE_VPD, 0, 0, 0, pkgkit::vpd_item(vpd), 512);
        // Building the string from the iterator range keeps zero bytes, which a conversion from a
        // C string would cut off.
        const std::vector<uint8_t> pkg = sim::sample_package(GEN8_DEVICE_ID, true);
        work_.write("boot.pkg", std::string(pkg.begin(), pkg.end()));
    }
    // The reference points into builder_, so changes made through it count only if they come
    // before write_machine(), and it must be fetched again once builder_ is replaced.
    sim::FirmwareState& firmware() { return builder_.machine().adapters[0].firmware; }
    void write_machine() { use_machine(builder_); }
    // A new machine of this fixture, changed by `setup` before it is written.
    void fresh_machine(void (*setup)(HealthCli&)) {
        // The order matters: the old machine is dropped first because SetUp() only adds, `setup`
        // runs next so that it can alter the finished fixture, and the write comes last so that
        // its changes reach the disk.
        builder_ = sim::MachineBuilder();
        SetUp();
        setup(*this);
        write_machine();
    }
    // Only standard output is returned. Without -v that is just the verdict, so callers compare it
    // directly with kHealthy or kNotHealthy; a test that needs the exit code calls run() itself.
    std::string health(const std::string& device = kGen8) { return run({device, "device_health_check"}).out; }
    // This is the raw content of the adapter's simulated NVM. Comparing it before and after a
    // command shows whether any stored byte changed, whatever the command printed.
    std::string nvm_file(const std::string& adapter) const { return machine_.read("machine/nvm/" + adapter + ".bin"); }

    sim::MachineBuilder builder_;
};

}  // namespace

// The first run gets 0x1FFF, thirteen set bits for the thirteen check lines. The second gets 0x40,
// bit 6, which belongs to the seventh line, the Second RT Check. The third gets 0x2. By the fourth
// run the rules are used up and the fixture's own healthy state answers.
TEST_F(HealthCli, HealthWordExplained) {
    // One rule per run, in turn: every bit, the second-stage bit alone, a mismatch; then none.
    for (uint32_t bits : {0x1FFFu, 0x40u, 0x2u}) {
        sim::FaultRule& rule = builder_.add_fault("firmware.health", "", "a0.f0");
        // One use per rule is what moves the next run on to the next word. A rule without this
        // limit could go on answering and hide those added after it.
        rule.times = 1;
        rule.has_value = true;
        rule.value = bits;
    }
    write_machine();
    // The rows must stay in the order of the words above. The second row shows that the
    // second-stage bit prints its note and still ends in the healthy verdict, and the third that
    // without -v a mismatch yields the verdict alone. The exit code is 0 even when the device is
    // not healthy, so scripts have to read the text.
    const std::vector<CliCase> cases = {
        {{kGen8, "device_health_check", "-v"}, 0, kEveryWarning + kNotHealthy, ""},
        {{kGen8, "device_health_check", "-v"}, 0, kSecondRtOnly + kHealthy, ""},
        {{kGen8, "device_health_check"}, 0, kNotHealthy, ""},
        {{kGen8, "device_health_check"}, 0, kHealthy, ""},
    };
    expect_cli_cases(cases, [this](const std::vector<std::string>& args) { return run(args); });
}

// This follows one install through its whole life: unhealthy at once, fw_sync refused while the
// reset is pending, the mismatch still there after the reboot, and healthy only once fw_sync has
// run.
TEST_F(HealthCli, InstallLeavesMismatchUntilFwSync) {
    write_machine();
    // ASSERT rather than EXPECT, since nothing below means anything if the install failed.
    ASSERT_EQ(run({kGen8, "-y", "install", "boot.pkg"}).exit_code, 0);
    EXPECT_EQ(health(), kNotHealthy);
    // A device reset is pending: fw_sync refuses and changes nothing.
    const std::string before = nvm_file("a0");
    // The refusal exits with 0, just as a successful synchronisation does. Only the message and
    // the unchanged NVM bytes tell them apart, so both are checked.
    const RunResult pending = run({kGen8, "fw_sync"});
    EXPECT_EQ(pending.exit_code, 0);
    EXPECT_EQ(pending.out, "Device reset is pending. Please reset the device before executing fw_sync command.\n");
    EXPECT_EQ(nvm_file("a0"), before);
    EXPECT_EQ(health(), kNotHealthy);

    // The reboot ends the pending reset, without which the fw_sync runs below would be refused
    // again.
    reboot();
    // The verdict alone cannot say which pair differs, so the verbose lines are searched. The
    // install leaves the SRT and CRT copies different, while the two SBI copies still match.
    const RunResult mismatch = run({kGen8, "device_health_check", "-v"});
    EXPECT_NE(mismatch.out.find(check("SRT Mismatch Check", "Warning Message:")), std::string::npos) << mismatch.out;
    EXPECT_NE(mismatch.out.find(check("CRT Mismatch Check", "Warning Message:")), std::string::npos) << mismatch.out;
    EXPECT_NE(mismatch.out.find(check("SBI Mismatch Check", "OK")), std::string::npos) << mismatch.out;
    // Each row relies on the one before: the first fw_sync makes the copies equal, the check
    // confirms it, and the second fw_sync finds nothing left to do and returns 43.
    const std::vector<CliCase> cases = {
        {{kGen8, "fw_sync"}, 0, kSynchronised, ""},
        {{kGen8, "device_health_check"}, 0, kHealthy, ""},
        {{kGen8, "fw_sync"}, 43, kAlreadySynchronised, ""},
    };
    expect_cli_cases(cases, [this](const std::vector<std::string>& args) { return run(args); });
}

TEST_F(HealthCli, PowerLossDuringABootImageInstall) {
    // The sample package's third item written is the SRT image; the process stops in the middle of it.
    sim::FaultRule& stop = builder_.add_fault("process.stop", "HLVN_NVRAMAccess.InstallUpdate");
    // Two InstallUpdate calls pass and the third stops the process. Because the rule fires once,
    // the commands after the reboot run undisturbed. The error value 9 is the exit code that the
    // interrupted run is expected to return.
    stop.skip = 2;
    stop.times = 1;
    stop.error = 9;
    write_machine();
    EXPECT_EQ(run({kGen8, "-y", "install", "boot.pkg"}).exit_code, 9);
    reboot();
    // With the SRT cut off halfway, the device starts from the secondary copy, so both the booted
    // and the mismatch line warn. The SBI, which the interruption did not touch, still reports a
    // normal boot.
    const RunResult warned = run({kGen8, "device_health_check", "-v"});
    EXPECT_NE(warned.out.find(check("SRT Booted Check", "Warning Message:")), std::string::npos) << warned.out;
    EXPECT_NE(warned.out.find(check("SRT Mismatch Check", "Warning Message:")), std::string::npos) << warned.out;
    EXPECT_NE(warned.out.find(check("SBI Booted Check", "OK")), std::string::npos) << warned.out;
    EXPECT_NE(warned.out.find(kNotHealthy), std::string::npos) << warned.out;
    // The secondary stays in use across further reboots until the images are synchronised.
    reboot();
    EXPECT_EQ(health(), kNotHealthy);
    // No reboot stands between fw_sync and the last check, so the synchronisation alone has to
    // bring the device back to the healthy verdict.
    const RunResult synced = run({kGen8, "fw_sync"});
    EXPECT_EQ(synced.exit_code, 0);
    EXPECT_EQ(synced.out, kSynchronised);
    EXPECT_EQ(health(), kHealthy);
}

// The interruption comes one InstallUpdate call later than in the test above, with three calls let
// through instead of two. The repair also differs: a complete live install takes the place of
// fw_sync.
TEST_F(HealthCli, PowerLossThenANewLiveInstall) {
    sim::FaultRule& stop = builder_.add_fault("process.stop", "HLVN_NVRAMAccess.InstallUpdate");
    stop.skip = 3;  // in the middle of the CRT image
    stop.times = 1;
    stop.error = 9;
    write_machine();
    EXPECT_EQ(run({kGen8, "-y", "install", "boot.pkg"}).exit_code, 9);
    reboot();
    EXPECT_EQ(health(), kNotHealthy);
    // The install writes the images whole; its hot reset boots the primaries and synchronises the copies.
    const RunResult again = run({kGen8, "-y", "-live", "install", "boot.pkg"});
    EXPECT_EQ(again.exit_code, 0) << again.out << again.err;
    EXPECT_EQ(health(), kHealthy);
}

// Each row gets its own machine, so no fault or pending state leaks into the next. Requests to
// reset or reboot first exit with 0 and print to standard output, whereas a failed synchronisation
// prints to standard error with a non-zero code.
TEST_F(HealthCli, FwSyncRefusalsAndOutcomes) {
    struct Case {
        const char* label;
        // A plain function pointer accepts only lambdas without captures, which is why the fixture
        // is passed in as an argument.
        void (*setup)(HealthCli&);
        CliCase run;
    };
    const std::vector<Case> cases = {
        {"reboot pending", [](HealthCli& t) { t.firmware().pending_reset_type = 2; },
         {{kGen8, "fw_sync"}, 0,
          "System reboot is pending. Please reboot the system before executing fw_sync command.\n", ""}},
        {"cold boot pending", [](HealthCli& t) { t.firmware().pending_reset_type = 3; },
         {{kGen8, "fw_sync"}, 0,
          "System cold boot is pending. Please cold boot the system before executing fw_sync command.\n", ""}},
        {"status unreadable",
         [](HealthCli& t) { t.builder_.add_fault("wmi.method", "HLVN_NVRAMAccess.QueryFwStatus").error = 5; },
         {{kGen8, "fw_sync"}, 1, "", ""}},
        {"older generation", [](HealthCli&) {}, {{kGen5, "fw_sync"}, 2, "fw_sync is not supported on this hardware\n", ""}},
        {"transition state", [](HealthCli& t) {
             // A healthy adapter would end with 43, so a health bit is set to give fw_sync
             // something to do. What it then reports depends on sync_status.
             t.firmware().health_status = 0x200;
             t.firmware().sync_status = 0xC0000003;
         },
         {{kGen8, "fw_sync"}, 0,
          "Error: System is in transition state. Please reset/reboot before performing a fw_sync\n", ""}},
        {"synchronisation reports failure", [](HealthCli& t) {
             // Here the call itself succeeds and the status it leaves behind reports the failure,
             // which gives exit code 1. In the next row the call fails, and its error 5 becomes
             // the exit code.
             t.firmware().health_status = 0x800;
             t.firmware().sync_status = 0x40000000;
         },
         {{kGen8, "fw_sync"}, 1, "", "Error: FW sync command failed.\n"}},
        {"synchronisation call fails", [](HealthCli& t) {
             t.firmware().health_status = 0x1000;
             t.builder_.add_fault("wmi.method", "HLVN_NVRAMAccess.SyncFwImages").error = 5;
         },
         {{kGen8, "fw_sync"}, 5, "", "Error: FW sync command failed.\n"}},
        {"booted from a secondary only", [](HealthCli& t) { t.firmware().health_status = 0x1; },
         {{kGen8, "fw_sync"}, 43, kAlreadySynchronised, ""}},
        {"health unreadable",
         [](HealthCli& t) { t.builder_.add_fault("wmi.method", "HLVN_NVRAMAccess.GetFwHealthStatus").error = 5; },
         {{kGen8, "device_health_check"}, 5, "",
          "Error: Device health Check command failed. Please review qrelnvm.log for more details.\n"}},
        {"health busy",
         [](HealthCli& t) { t.builder_.add_fault("wmi.method", "HLVN_NVRAMAccess.GetFwHealthStatus").error = 16; },
         {{kGen8, "device_health_check"}, 21, "Error: Adapter is busy. Please try again after some time\n", ""}},
    };
    // The label is attached to every failure inside the loop body, since all rows share the same
    // source lines. Each row is passed on as a table of one, because the machine has to be rebuilt
    // between rows.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        fresh_machine(c.setup);
        expect_cli_cases({c.run}, [this](const std::vector<std::string>& args) { return run(args); });
    }
}

// Below generation 8 the check reads the VPD item and writes the same bytes back. A read problem
// ends with 65 and a write problem with 66, and in each case compared here the stored bytes must
// equal those from before the run.
TEST_F(HealthCli, VpdReadAndWriteTestBelowGeneration8) {
    write_machine();
    const std::string before = nvm_file("a1");
    EXPECT_EQ(run({kGen5, "device_health_check"}).out, kHealthy);
    EXPECT_EQ(nvm_file("a1"), before);  // rewritten unchanged

    struct Case {
        const char* label;
        void (*setup)(HealthCli&);
        int exit_code;
        std::string out;
    };
    // The same text and exit code cover a short, long or failed read, an impossible length and a
    // missing item.
    const std::string read_failed = "Error: Device nvm read failed. Might be device is not in healthy state.\n";
    const std::vector<Case> cases = {
        {"short read", [](HealthCli& t) {
             // The answer is two bytes long, far less than the item. Writing it back would damage
             // the stored VPD, so the command has to stop after the read.
             t.builder_.add_fault("wmi.answer", "HLVN_NVRAMAccess.Read.buffer", "a1.f0").data = {0x00, 0x02};
         }, 65, read_failed},
        // An answer longer than the item asked for is never written back, not even its first bytes.
        {"long read", [](HealthCli& t) {
             t.builder_.add_fault("wmi.answer", "HLVN_NVRAMAccess.Read.buffer", "a1.f0").data.assign(1200, 0xAB);
         }, 65, read_failed},
        {"read fails",
         [](HealthCli& t) { t.builder_.add_fault("wmi.method", "HLVN_NVRAMAccess.Read", "a1.f0").error = 5; }, 65,
         read_failed},
        {"write fails",
         [](HealthCli& t) { t.builder_.add_fault("wmi.method", "HLVN_NVRAMAccess.Modify", "a1.f0").error = 5; }, 66,
         "Error: Device nvm write failed. Might be device is not in healthy state.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        fresh_machine(c.setup);
        const RunResult r = run({kGen5, "device_health_check"});
        EXPECT_EQ(r.exit_code, c.exit_code);
        EXPECT_EQ(r.out, c.out);
        // `before` was taken from the first machine. It still serves here because SetUp() builds
        // a1 with the same content every time.
        EXPECT_EQ(nvm_file("a1"), before);
    }

    // A directory whose VPD entry claims more data than its room: nothing is allocated, read or written for it.
    fresh_machine([](HealthCli&) {});
    // The directory is edited on disk after fresh_machine() has written it. Writing the machine
    // again after this point would replace the edit.
    nlohmann::json directory = nlohmann::json::parse(machine_.read("machine/nvm/a1.json"));
    // Only the VPD entry changes. 0xFFFFFFF0 lies so close to the top of 32 bits that adding 16
    // gives 0, so a bounds check that adds in 32 bits could be passed by wrapping round; the
    // length has to be refused before it is used.
    for (nlohmann::json& e : directory["entries"])
        if (e["type"] == NVM_TYPE_VPD) e["data_length"] = 0xFFFFFFF0u;
    machine_.write("machine/nvm/a1.json", directory.dump());
    const RunResult beyond_room = run({kGen5, "device_health_check"});
    EXPECT_EQ(beyond_room.exit_code, 65);
    EXPECT_EQ(beyond_room.out, read_failed);
    EXPECT_EQ(nvm_file("a1"), before);

    // An adapter without VPD.
    builder_ = sim::MachineBuilder();
    // The machine is built by hand because fresh_machine() would go through SetUp(), which adds
    // the VPD item. The generation 8 adapter is still added first so that the other keeps its
    // place as the second.
    add_install_adapter(builder_, 0, GEN8_DEVICE_ID, "");
    add_install_adapter(builder_, 1, GEN5_DEVICE_ID, "");
    write_machine();
    const RunResult missing = run({kGen5, "device_health_check"});
    EXPECT_EQ(missing.exit_code, 65);
    EXPECT_EQ(missing.out, read_failed);
}
