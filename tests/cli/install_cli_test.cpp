// The install command through the real binary: package choice, version decisions, the staged write and the
// firmware's install, the install log and its event-log report, the MAC addresses, and every failure the
// firmware or the driver can answer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "image/nvm_types.h"
#include "pkgkit/images.h"
#include "sim/reset_machine.h"
#include "tests/support/install_setup.h"
#include "tests/support/sim_cli.h"

using namespace install_setup;

namespace {

// The last character marks whether a log line has been reported: 'F' is still waiting, '0' is
// done. An install run turns the first form into the second and writes an event for it, so
// comparing the log with kOldLog or kReportedOldLog shows whether the reporting took place.
const std::string kOldLog = log_line("224.1.30.0", "Success", 'F');
const std::string kReportedOldLog = log_line("224.1.30.0", "Success", '0');
// The event expected for kOldLog once an install run has reported it. It describes the
// installation already in the log, not the one being run.
const std::string kOldEvent =
    "Device - Test Adapter A : Package :Successfully installed firmware package 224.1.30.0 : Date and Time of "
    "installation - 2026-12-01 09:30:00 \n";
const std::string kBanner =
    "\nHalvorin Vantriska-P/Q/R firmware update and configuration utility version v225.0.130.0\n";
// Two leading newlines and no full stop set this apart from the similar sentence expected when
// InstallUpdate itself fails. Since contains() matches exact characters, the rows of
// InstallOutcomes can tell the two failure paths apart.
const std::string kReviewLog = "\n\nPackage installation failed. Please review debug log file for more information\n";

// An empty `part` is found in any text. Tables with an empty expected text therefore check nothing
// here and rely on their other comparisons.
bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A test calls fresh(), adds faults or changes the machine through builder_, and then calls
// write_machine(); only after that does the binary see it. The results are read back from the
// machine's files through installed(), log_text() and events(). Packages live in work_ instead, so
// they outlast a change of machine.
class InstallCli : public SimCliTest {
protected:
    // A machine with `adapters` adapters of generation 8 (the second of generation 5 when `mixed`).
    sim::MachineBuilder& fresh(int adapters = 1, const std::string& log = kOldLog, bool mixed = false) {
        // Starting from an empty builder also drops the fault rules of an earlier case, so loops
        // can call this once per row. Only the adapter at index 1 can become generation 5, so
        // `mixed` has no effect on a machine with one adapter.
        builder_ = sim::MachineBuilder();
        for (int a = 0; a < adapters; ++a)
            add_install_adapter(builder_, a, mixed && a == 1 ? GEN5_DEVICE_ID : GEN8_DEVICE_ID, log);
        return builder_;
    }
    void write_machine() { use_machine(builder_); }
    std::string package(const std::string& name, const std::string& version, uint16_t device = GEN8_DEVICE_ID,
                        uint16_t first_type = 4) {
        // The file is written into work_, and the bare name returned is what the tests give to the
        // install command.
        make_package(work_, name, version, device, first_type);
        return name;
    }
    // The firmware took a staged package in: its version waits for the activation.
    bool installed(const std::string& adapter = "a0") {
        // The machine returned by machine_after() is a temporary that lives until the end of this
        // expression. Keeping the adapter pointer for a later statement would leave it dangling.
        // The adapter must exist, as the pointer is used without a check.
        return !machine_after().find_adapter(adapter)->firmware.pending_package_version.empty();
    }
    std::string log_text(const std::string& adapter = "a0") { return nvm_text(machine_dir(), adapter, NVM_TYPE_PKGLOG); }
    std::vector<std::string> events() { return event_texts(machine_dir()); }

    sim::MachineBuilder builder_;
};

}  // namespace

// One run does two jobs: it reports the log line left by an earlier installation and installs the
// new package, whose own line is then added and reported too.
TEST_F(InstallCli, OneAdapterIsUpdatedAndItsLogReported) {
    fresh();
    write_machine();
    package("new.pkg", "225.0.0.0");
    const RunResult r = run({"-y", "install", "new.pkg"});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    // Comparing the position with 0 demands that the output starts with this text, so the banner,
    // the adapter list and the decision must appear in this order with nothing in front.
    EXPECT_EQ(r.out.find(kBanner +
                         "\nVantriska-Q Controller #1 at PCI Domain:0000 Bus:3b Dev:00\n"
                         "        Firmware on NVM - v224.1.30.0\n\n"
                         "Vantriska-Q Controller #1 will be updated to firmware version v225.0.0.0\n"
                         "\nVantriska-P/Q/R Controller #1 is being updated"),
              0u)
        << r.out;
    EXPECT_TRUE(contains(r.out, "\nFirmware update is completed.\n"
                                "A system reboot is needed for firmware update to take effect.\n"))
        << r.out;
    EXPECT_EQ(r.err, "");
    // The firmware has read the staged package and erased the update area.
    EXPECT_TRUE(nvm_item(machine_dir(), "a0", NVM_TYPE_UPDATE).empty());
    // The old line has changed from 'F' to '0' and the new one already ends in '0', so both were
    // reported in this run. The events follow the same order, old before new.
    EXPECT_EQ(log_text(), kReportedOldLog + new_install_line('0'));
    EXPECT_EQ(events(), (std::vector<std::string>{kOldEvent, NEW_INSTALL_EVENT}));
}

TEST_F(InstallCli, NewVersionIsActiveAfterAReboot) {
    fresh();
    builder_.machine().adapters[0].firmware.active_package_version = "224.1.30.0";
    write_machine();
    package("new.pkg", "225.0.0.0");
    ASSERT_EQ(run({"-y", "install", "new.pkg"}).exit_code, 0);
    // Until the reboot the old version runs, so the same package is offered again.
    const RunResult pending = run({"install", "new.pkg"}, "n\n");
    EXPECT_TRUE(contains(pending.out, "        Firmware on NVM - v224.1.30.0\n\n"
                                      "Vantriska-Q Controller #1 will be updated to firmware version v225.0.0.0\n"
                                      "\nDo you want to continue (Y/N)?"))
        << pending.out;

    // The reboot is carried out in the test process on a loaded copy of the machine. It has to be
    // saved back, because the next run of the binary reads its state from the directory.
    sim::Machine machine = machine_after();
    sim::reboot_machine(machine, false);
    std::string error;
    ASSERT_TRUE(sim::save_machine(machine_dir(), machine, error)) << error;
    const RunResult again = run({"install", "new.pkg"});
    EXPECT_EQ(again.exit_code, 0);
    EXPECT_TRUE(contains(again.out, "        Firmware on NVM - v225.0.0.0\n\nVantriska-Q Controller #1 is already up-to-date"))
        << again.out;
    // Both events come from the first install, one for the old line and one for the new. The
    // declined run and the up-to-date run add none.
    EXPECT_EQ(events().size(), 2u);  // nothing new was installed or reported
}

TEST_F(InstallCli, VersionDecisionsAndConfirmation) {
    struct Case {
        const char* version;
        std::vector<std::string> options;
        const char* input;
        int exit_code;
        const char* text;
        bool installs;
    };
    const char* kUpToDate = "Vantriska-Q Controller #1 is already up-to-date, hence skipping update. Please use "
                            "'-force' option to update the image.\n\n";
    const std::vector<Case> cases = {
        {"224.1.30.0", {"-y"}, "", 0, kUpToDate, false},
        {"224.1.29.9", {"-y"}, "", 0, kUpToDate, false},
        {"224.1.29.9", {"-y", "-force"}, "", 0, "will be updated to firmware version v224.1.29.9\n", true},
        {"225.0.0.0", {}, "YES\n", 0, "\nDo you want to continue (Y/N)?", true},
        {"225.0.0.0", {}, "y\n", 0, "\nDo you want to continue (Y/N)?", true},
        {"225.0.0.0", {}, "No\n", 0, "\nDo you want to continue (Y/N)?", false},
        {"225.0.0.0", {}, "maybe\n", 1, "(Y/N)?Invalid input value. Exiting\n", false},
        {"225.0.0.0", {}, "", 1, "(Y/N)?Invalid input value. Exiting\n", false},
    };
    // A new machine for each row keeps an earlier install from changing the version decision of
    // the next.
    for (const Case& c : cases) {
        fresh();
        write_machine();
        package("p.pkg", c.version);
        std::vector<std::string> args = c.options;
        args.push_back("install");
        args.push_back("p.pkg");
        const RunResult r = run(args, c.input);
        const std::string label = std::string(c.version) + " / " + c.input;
        EXPECT_EQ(r.exit_code, c.exit_code) << label << r.out;
        EXPECT_TRUE(contains(r.out, c.text)) << label << r.out;
        // The firmware's state and the printed text are compared with the same flag, so a run that
        // claims an update without making one fails, and so does one that updates silently.
        EXPECT_EQ(installed(), c.installs) << label;
        EXPECT_EQ(contains(r.out, "Firmware update is completed."), c.installs) << label;
    }
}

TEST_F(InstallCli, RefusalsStopBeforeAnythingIsWritten) {
    work_.write("garbage.pkg", "not a package at all");
    // Opening a FIFO for reading normally blocks until a writer appears. The command has to
    // recognise that this is no regular file, or the test would hang instead of failing.
    work_.make_fifo("fifo.pkg");
    // A sparse file has a size of 1 GiB without taking up that much disk space. The command is
    // expected to reject it as it does the other invalid packages.
    work_.make_sparse("huge.pkg", 1ull << 30);
    package("other.pkg", "225.0.0.0", 0x1234);
    package("a.pkg", "225.0.0.0");
    package("b.pkg", "225.0.0.1");
    struct Case {
        std::vector<std::string> args;
        int exit_code;
        std::string out;
        std::string err;
    };
    // The pattern "?.pkg" stands for one character before the dot, so it finds a.pkg and b.pkg but
    // not other.pkg, and two matches are refused rather than one being picked. other.pkg was built
    // for device 0x1234, which no adapter here has.
    const std::vector<Case> cases = {
        {{"-y", "install", "other.pkg"}, 4, "", "Invalid package file. Package installation failed\n"},
        {{"-y", "install", "garbage.pkg"}, 4, "", "Invalid package file. Package installation failed\n"},
        {{"-y", "install", "fifo.pkg"}, 4, "", "Invalid package file. Package installation failed\n"},
        {{"-y", "install", "huge.pkg"}, 4, "", "Invalid package file. Package installation failed\n"},
        {{"-y", "install", "nothing*.pkg"}, 1, "No package files found in the given path. Package installation failed\n", ""},
        {{"-y", "install=?.pkg"}, 76, "\ta.pkg\n\tb.pkg\n", "ERROR: Multiple supported package files found.\n"},
        {{"-y", "-recovery", "install", "a.pkg"}, -1, "Please specify \"-dev=\" option for recovery to perform.\n", ""},
        {{"-y", "-recovery", "-dev=Test Adapter A", "install", "a.pkg"}, 2, "",
         "\"-recovery\" option is not supported in this platform.\n"},
        {{"-y", "-recovery", "-live", "-dev=Test Adapter A", "install", "a.pkg"}, 16, "",
         "\"-live\" option is not supported in recovery mode.\n"},
    };
    fresh();
    write_machine();
    // All the refusals run against this one machine and the directory is compared only after the
    // loop, so a write by any of them would show up at the end.
    const std::string directory = machine_.read("machine/nvm/a0.json");
    for (const Case& c : cases) {
        const RunResult r = run(c.args);
        std::string label;
        for (const std::string& a : c.args) label += a + " ";
        // A POSIX process hands only the low eight bits of its exit code to the parent, so the -1
        // in the table is seen as 255. The conversion lets the table keep the program's own value.
        EXPECT_EQ(r.exit_code, exit_status(c.exit_code)) << label << r.out << r.err;
        // Standard output only has to contain the expected part, while standard error must match
        // in full. A row with an empty `out` therefore says nothing about standard output.
        EXPECT_TRUE(contains(r.out, c.out)) << label << r.out;
        EXPECT_EQ(r.err, c.err) << label;
    }
    EXPECT_EQ(machine_.read("machine/nvm/a0.json"), directory);
    EXPECT_FALSE(installed());
    // The old line still ends in 'F', so the refused runs did not even report the earlier
    // installation.
    EXPECT_EQ(log_text(), kOldLog);

    // No adapter at all.
    fresh(0);
    write_machine();
    const RunResult none = run({"-y", "install", "a.pkg"});
    EXPECT_EQ(none.exit_code, 13);
    EXPECT_EQ(none.out, kBanner + "No supported devices found for the given package.\n\n");
}

// Four machines show how adapters are chosen and how their results combine: both updated, one
// picked by name, one that the package does not fit, and one that fails while the other succeeds.
TEST_F(InstallCli, EveryAdapterOfTheMachine) {
    fresh(2);
    write_machine();
    package("new.pkg", "225.0.0.0");
    const RunResult both = run({"-y", "install", "new.pkg"});
    EXPECT_EQ(both.exit_code, 0) << both.out;
    EXPECT_TRUE(contains(both.out, "Vantriska-Q Controller #1 at PCI Domain:0000 Bus:3b Dev:00\n"));
    EXPECT_TRUE(contains(both.out, "Vantriska-Q Controller #2 at PCI Domain:0000 Bus:3c Dev:00\n"));
    EXPECT_TRUE(contains(both.out, "Vantriska-P/Q/R Controller #2 is being updated"));
    EXPECT_TRUE(installed("a0") && installed("a1"));
    EXPECT_EQ(events().size(), 4u);  // the old and the new line of each adapter

    // With -dev= only the named adapter.
    fresh(2);
    write_machine();
    const RunResult one = run({"-y", "-dev=Test Adapter B", "install", "new.pkg"});
    EXPECT_EQ(one.exit_code, 0) << one.out;
    // The controller number counts the adapters chosen for this run, not those of the machine. The
    // adapter on bus 3c was #2 above and becomes #1 when it is the only one selected.
    EXPECT_TRUE(contains(one.out, "Vantriska-Q Controller #1 at PCI Domain:0000 Bus:3c Dev:00\n")) << one.out;
    EXPECT_FALSE(installed("a0"));
    EXPECT_TRUE(installed("a1"));

    // An adapter the package does not apply to is passed over without a word; the other is updated.
    fresh(2, kOldLog, true);
    write_machine();
    const RunResult mixed = run({"-y", "install", "new.pkg"});
    EXPECT_EQ(mixed.exit_code, 0);
    EXPECT_FALSE(contains(mixed.out, "Controller #2"));
    EXPECT_TRUE(installed("a0"));
    EXPECT_FALSE(installed("a1"));

    // The first adapter's failure is the exit code even though the second succeeds.
    fresh(2);
    // The target a0.f0 limits the fault to the first adapter. Its result 99 leads to exit code 11,
    // and the success of a1 that follows must not replace it.
    sim::FaultRule& fails = builder_.add_fault("wmi.answer", "HLVN_NVRAMAccess.InstallUpdate.result", "a0.f0");
    fails.has_value = true;
    fails.value = 99;
    write_machine();
    const RunResult first_fails = run({"-y", "install", "new.pkg"});
    EXPECT_EQ(first_fails.exit_code, 11);
    EXPECT_TRUE(installed("a1"));
    EXPECT_TRUE(contains(first_fails.out, "Firmware update is completed."));
}

// Each row combines up to three changes to a machine with one adapter: a fault rule, a lasting
// answer from the firmware and the removal of the staging area. The run is then judged by its exit
// code, its text and what is left in the log.
TEST_F(InstallCli, InstallOutcomes) {
    struct Case {
        const char* label;
        // An empty string means that the row adds no fault rule; `target`, `error` and `times` are
        // then unused.
        const char* call;
        const char* target;
        uint32_t error;
        int times;
        // Zero leaves the simulated firmware's own result in place, and any other value replaces
        // it.
        uint8_t firmware_result;
        // Without the NVM's update item the command has to create one first, which is how the rows
        // that fail HLVN_NVRAMAccess.Create reach that call.
        bool no_staging_area;
        int exit_code;
        std::string text;
    };
    const std::string fragmented =
        "Package installation failed, because NVM is fragmented. Please use -recovery option in the install command "
        "to update the package file.\n";
    // Several driver errors have an exit code of their own: 16 gives 21, 151 gives 67 and 155
    // gives 73, while 7 falls back to the general 11. For Create, 158 fails at once, whereas 152
    // is tried again: failing once ends in a completed update, failing twice in code 20.
    const std::vector<Case> cases = {
        {"staging write fails", "wmi.method", "HLVN_NVRAMAccess.Modify", 7, 1, 0, false, 11, kReviewLog},
        {"busy", "wmi.method", "HLVN_NVRAMAccess.Modify", 16, 1, 0, false, 21,
         "Error: Adapter is busy. Please try again after some time\n"},
        {"anti-rollback", "wmi.method", "HLVN_NVRAMAccess.Modify", 151, 1, 0, false, 67,
         "Package installation failed. Because firmware failed to update package due to anti-rollback.\n"},
        {"voltage regulators", "wmi.method", "HLVN_NVRAMAccess.Modify", 155, 1, 0, false, 73,
         "Package installation failed. Because firmware update does not support voltage regulators on the device.\n"},
        {"no space, no retry", "wmi.method", "HLVN_NVRAMAccess.Create", 158, 1, 0, true, 20, fragmented},
        {"no space once, retried", "wmi.method", "HLVN_NVRAMAccess.Create", 152, 1, 0, true, 0,
         "\nFirmware update is completed.\n"},
        {"no space twice", "wmi.method", "HLVN_NVRAMAccess.Create", 152, 2, 0, true, 20, fragmented},
        {"failure without an error code", "wmi.method", "HLVN_NVRAMAccess.Create", 0, 1, 0, true, 11, kReviewLog},
        {"firmware fragmented once", "wmi.answer", "HLVN_NVRAMAccess.InstallUpdate.result", 0, 1, 0, false, 0,
         "\nFirmware update is completed.\n"},
        {"firmware fragmented", "", "", 0, 0, 2, false, 20, fragmented},
        {"no privileges", "", "", 0, 0, 3, false, 10,
         "\n\nThis operation does not have administrative privileges for given interface\n"},
        {"resources locked", "", "", 0, 0, 17, false, 57,
         "Package installation failed. Because Firmware resources are locked.\n"},
        {"other result", "", "", 0, 0, 99, false, 11,
         "Package installation failed. Please review debug log file for more information.\n"},
        {"install method fails", "wmi.method", "HLVN_NVRAMAccess.InstallUpdate", 5, 1, 0, false, 11,
         "Package installation failed. Please review debug log file for more information.\n"},
    };
    package("new.pkg", "225.0.0.0");
    for (const Case& c : cases) {
        fresh(1);
        if (c.no_staging_area) {
            auto& nvm = builder_.machine().adapters[0].nvm_seed;
            for (auto it = nvm.begin(); it != nvm.end(); ++it)
                if (it->type == NVM_TYPE_UPDATE) {
                    // Erasing from the container invalidates the iterator, so the loop has to end
                    // here. Only the first update item is removed.
                    nvm.erase(it);
                    break;
                }
        }
        // No limit is set on this rule, unlike the one for "firmware fragmented once". There a
        // single result of 2 is followed by a successful second attempt; here a lasting 2 ends in
        // exit code 20.
        if (c.firmware_result != 0) {
            sim::FaultRule& result = builder_.add_fault("wmi.answer", "HLVN_NVRAMAccess.InstallUpdate.result");
            result.has_value = true;
            result.value = c.firmware_result;
        }
        // The address of an empty literal is still valid, so reading its first character is enough
        // to recognise a row without a rule.
        if (c.call[0] != '\0') {
            sim::FaultRule& rule = builder_.add_fault(c.call, c.target);
            rule.error = c.error;
            rule.times = c.times;
            // An answer rule needs a value rather than an error. It uses 2, the same result that
            // the "firmware fragmented" row sets through firmware_result.
            if (std::string(c.call) == "wmi.answer") {
                rule.has_value = true;
                rule.value = 2;
            }
        }
        write_machine();
        const RunResult r = run({"-y", "install", "new.pkg"});
        EXPECT_EQ(r.exit_code, c.exit_code) << c.label << "\n" << r.out << r.err;
        // The outcomes are spread over both output streams, so the two are joined and the table
        // does not have to say which one carries the text.
        EXPECT_TRUE(contains(r.out + r.err, c.text)) << c.label << "\n" << r.out << r.err;
        // Whatever happened, the install history is kept; a busy adapter leaves it unreported.
        EXPECT_EQ(log_text().rfind(c.exit_code == 21 ? kOldLog : kReportedOldLog, 0), 0u) << c.label;
        // A creation that fails without giving a reason must still count as a failure, and no
        // staged data may be left behind.
        if (std::string(c.label) == "failure without an error code") {
            EXPECT_TRUE(nvm_item(machine_dir(), "a0", NVM_TYPE_UPDATE).empty()) << c.label;
        }
    }
}

// The advice depends on three things: whether the package is a live patch, which reset the
// firmware asks for after the install, and, on the generation 5 adapter, whether the package
// brings a different PCIe microcode.
TEST_F(InstallCli, AdviceAfterTheUpdate) {
    make_package(work_, "patch.pkg", "225.0.0.0", GEN8_DEVICE_ID, 4, true);
    package("new.pkg", "225.0.0.0");
    package("ucode5.pkg", "225.0.0.0", GEN5_DEVICE_ID, NVM_TYPE_PCIEUCODE);
    const std::string reboot = "A system reboot is needed for firmware update to take effect.\n";
    const std::string cold = "A system cold boot is needed for firmware update to take effect.\n";
    struct Case {
        const char* label;
        const char* package;
        uint16_t device_id;
        uint8_t install_reset_type;
        std::vector<uint8_t> nvm_microcode;  // the version of the NVM's PCIe microcode item (none when empty)
        std::string advice;                  // empty: no advice at all
    };
    // The two versions differ only in the seventh byte, 3 against 4. `same` has to match the
    // version make_package() puts into ucode5.pkg, or the last row would turn into a second cold
    // boot case.
    const std::vector<uint8_t> older = {1, 0, 2, 0, 3, 0, 3, 0}, same = {1, 0, 2, 0, 3, 0, 4, 0};
    const std::vector<Case> cases = {
        {"live patch", "patch.pkg", GEN8_DEVICE_ID, 0, {}, ""},
        // The live-patch decision belongs to the package installed, not to one looked at before.
        {"plain package", "new.pkg", GEN8_DEVICE_ID, 0, {}, reboot},
        {"firmware asks for a power cycle", "new.pkg", GEN8_DEVICE_ID, 3, {}, cold},
        // Below generation 6 a new PCIe microcode, compared with the one in the NVM before the install, waits for a
        // cold boot.
        {"new PCIe microcode below generation 6", "ucode5.pkg", GEN5_DEVICE_ID, 0, older, cold},
        {"same PCIe microcode below generation 6", "ucode5.pkg", GEN5_DEVICE_ID, 0, same, reboot},
    };
    for (const Case& c : cases) {
        // fresh() is not used here because it makes the first adapter generation 8 every time, and
        // two rows need a generation 5 device in that place.
        builder_ = sim::MachineBuilder();
        add_install_adapter(builder_, 0, c.device_id, kOldLog);
        builder_.machine().adapters[0].firmware.install_reset_type = c.install_reset_type;
        // The item must be in the NVM before the install, since the version found there is what
        // the package's microcode is compared with.
        if (!c.nvm_microcode.empty()) {
            pkgkit::TrailerImage microcode;
            microcode.image_type = NVM_TYPE_PCIEUCODE;
            microcode.version = c.nvm_microcode;
            builder_.add_nvm_item("a0", NVM_TYPE_PCIEUCODE, 0, 0, NVM_ATTR_TRAILER, pkgkit::trailer_image(microcode),
                                  1024);
        }
        write_machine();
        const RunResult r = run({"-y", "install", c.package});
        EXPECT_EQ(r.exit_code, 0) << c.label << "\n" << r.out << r.err;
        const std::string completed = "\nFirmware update is completed.\n";
        // The advice must follow the completion message directly. For the live patch it is empty,
        // so this line proves only that the update completed.
        EXPECT_TRUE(contains(r.out, completed + c.advice)) << c.label << "\n" << r.out;
        // This and the next line compare in both directions: the expected advice must be present
        // and the other absent. For the live patch both comparisons are false, which proves that
        // neither sentence was printed.
        EXPECT_EQ(contains(r.out, reboot), c.advice == reboot) << c.label << "\n" << r.out;
        EXPECT_EQ(contains(r.out, cold), c.advice == cold) << c.label << "\n" << r.out;
    }
}
