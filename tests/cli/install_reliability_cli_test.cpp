// What an install keeps whatever the driver, the firmware or the event log answer: the install history and its
// unreported lines, the MAC addresses of every function, and an adapter that can be installed again.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include <fstream>

#include <nlohmann/json.hpp>

#include "image/nvm_types.h"
#include "pkgkit/description.h"
#include "sim/option_store.h"
#include "tests/support/install_setup.h"
#include "tests/support/sim_cli.h"

using namespace install_setup;

namespace {

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class InstallReliabilityCli : public SimCliTest {
protected:
    void SetUp() override { make_package(work_, "new.pkg", "225.0.0.0"); }
    sim::MachineBuilder& fresh(const std::string& log, uint16_t device_id = GEN8_DEVICE_ID) {
        std::remove((machine_dir() + "/eventlog.json").c_str());
        builder_ = sim::MachineBuilder();
        add_install_adapter(builder_, 0, device_id, log);
        return builder_;
    }
    RunResult install(const std::string& package = "new.pkg") {
        use_machine(builder_);
        return run({"-y", "install", package});
    }
    std::string log_text() { return nvm_text(machine_dir(), "a0", NVM_TYPE_PKGLOG); }
    // The MAC option of function index 0 as the adapter holds it.
    std::vector<uint8_t> mac_option() {
        sim::Machine m = machine_after();
        const uint16_t index[4] = {0, 0, 0, 0};
        const sim::OptionValue* o = sim::find_option(*m.find_adapter("a0"), 1, 1, index);
        return o != nullptr ? o->value : std::vector<uint8_t>();
    }
    sim::MachineBuilder builder_;
};

const std::string kTwoLines = log_line("224.1.30.0", "Success", 'F') + log_line("224.1.31.0", "Failed(5)", 'F');
const std::string kTwoLinesReported = log_line("224.1.30.0", "Success", '0') + log_line("224.1.31.0", "Failed(5)", '0');

}  // namespace

TEST_F(InstallReliabilityCli, InstallLogIsNeverLostOrReportedTwice) {
    // Both outcomes are reported, as information events.
    fresh(kTwoLines);
    ASSERT_EQ(install().exit_code, 0);
    EXPECT_EQ(log_text(), kTwoLinesReported + new_install_line('0'));
    EXPECT_EQ(event_texts(machine_dir()),
              (std::vector<std::string>{
                  "Device - Test Adapter A : Package :Successfully installed firmware package 224.1.30.0 : Date and "
                  "Time of installation - 2026-12-01 09:30:00 \n",
                  "Device - Test Adapter A : Package :Failed to install the firmware package 224.1.31.0 : Date and "
                  "Time of installation attempt - 2026-12-01 09:30:00 \n",
                  NEW_INSTALL_EVENT}));

    // A log that cannot be read is not written back.
    fresh(kTwoLines).add_fault("wmi.method", "HLVN_NVRAMAccess.Read").error = 5;
    EXPECT_EQ(install().exit_code, 0);
    EXPECT_EQ(log_text(), kTwoLines + new_install_line('F'));
    EXPECT_TRUE(event_texts(machine_dir()).empty());

    // Events that cannot be written leave their lines unreported, and the next install reports them.
    sim::FaultRule& no_source = fresh(kTwoLines).add_fault("eventlog.register");
    no_source.error = 5;
    no_source.times = 3;
    EXPECT_EQ(install().exit_code, 0);
    EXPECT_EQ(log_text(), kTwoLines + new_install_line('F'));
    EXPECT_TRUE(event_texts(machine_dir()).empty());
    EXPECT_EQ(run({"-y", "-force", "install", "new.pkg"}).exit_code, 0);
    EXPECT_EQ(log_text(), kTwoLinesReported + new_install_line('0') + new_install_line('0'));
    EXPECT_EQ(event_texts(machine_dir()).size(), 4u);

    // A failed write-back leaves the log as it was (the next report tries the lines again), and says so.
    sim::FaultRule& write_back = fresh(kTwoLines).add_fault("wmi.method", "HLVN_NVRAMAccess.Modify");
    write_back.skip = 1;  // the staging write passes
    write_back.times = 1;
    write_back.error = 5;
    work_.write("qrelnvm.log", "");
    EXPECT_EQ(install().exit_code, 0);
    EXPECT_EQ(log_text(), kTwoLines + new_install_line('F'));
    EXPECT_TRUE(contains(work_.read("qrelnvm.log"),
                         "qrelnvm_invoke_firmware_update: Install log not written back: INVALID_INDEX_PARAMETER\n"))
        << work_.read("qrelnvm.log");
}

TEST_F(InstallReliabilityCli, SecondWriterIsRefusedWhileAnInstallRuns) {
    // The first install is held before the firmware's install, with its package staged and the writer lock taken.
    fresh(kTwoLines).add_fault("process.pause", "HLVN_NVRAMAccess.InstallUpdate").times = 1;
    use_machine(builder_);
    make_package(work_, "other.pkg", "225.0.1.0");
    const std::string busy = "Error: Adapter is busy. Please try again after some time\n";
    int pauses = 0;
    const RunResult first = run_qrelnvm({"-y", "install", "new.pkg"}, run_options(), [&] {
        ++pauses;
        EXPECT_TRUE(lock_is_held_elsewhere(machine_dir() + "/writer.lock"));
        for (const std::vector<std::string>& writer : std::vector<std::vector<std::string>>{
                 {"-y", "install", "other.pkg"}, {"setoption=mac_address:0#00-0a-f7-11-20-31"}, {"reset"}}) {
            const RunResult second = run(writer);
            EXPECT_EQ(second.exit_code, 21) << writer[0] << second.out << second.err;
            EXPECT_EQ(second.out, busy) << writer[0];
        }
        // Readers take no lock and run beside the writer.
        const RunResult reader = run({"getoption=mac_address:0"});
        EXPECT_EQ(reader.exit_code, 0) << reader.out << reader.err;
    });
    EXPECT_EQ(pauses, 1);
    EXPECT_EQ(first.exit_code, 0) << first.out << first.err;
    EXPECT_TRUE(contains(first.out, "\nFirmware update is completed.\n")) << first.out;
    // The first install's package was installed, and nothing of the refused writers reached the adapter.
    EXPECT_EQ(log_text(), kTwoLinesReported + new_install_line('0'));
    const sim::Machine after = machine_after();
    EXPECT_EQ(after.adapters[0].firmware.pending_package_version, "225.0.0.0");
    EXPECT_EQ(after.adapters[0].firmware.reset_count, 0u);
    EXPECT_EQ(mac_option(), sim::mac_option_value({0x00, 0x0a, 0xf7, 0x11, 0x20, 0x30}));
}

TEST_F(InstallReliabilityCli, LogIsTrimmedToWholeLinesWithNoStaleTail) {
    std::string log;
    for (int i = 0; i < 50; ++i) {
        std::string line = log_line("224.1." + std::to_string(100 + i) + ".0", "Success", 'F');
        line.insert(20, std::string(100 - line.size(), 'x'));  // 100 bytes per line
        log += line;
    }
    ASSERT_EQ(log.size(), 5000u);
    fresh(log);
    ASSERT_EQ(install().exit_code, 0);
    // The firmware's new line makes 5,062 bytes: ten whole lines go from the front.
    std::string expected = log.substr(1000);
    for (size_t at = 98; at < expected.size(); at += 100) expected[at] = '0';
    expected += new_install_line('0');
    EXPECT_EQ(log_text(), expected);
    EXPECT_EQ(event_texts(machine_dir()).size(), 51u);
    // Nothing of the old text is left after the new end.
    const std::vector<uint8_t> item = nvm_item(machine_dir(), "a0", NVM_TYPE_PKGLOG);
    for (size_t i = expected.size(); i < item.size(); ++i) ASSERT_EQ(item[i], 0) << i;
}

TEST_F(InstallReliabilityCli, ConfigurationPackageLeavesTheLogAsItWas) {
    make_package(work_, "cfg.pkg", "225.0.0.0", GEN8_DEVICE_ID, 46);
    fresh(kTwoLines);
    const RunResult r = install("cfg.pkg");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_TRUE(contains(r.out, "\nConfiguration package update is completed.\n"
                                "A system cold boot is needed for configuration package update to take effect.\n"))
        << r.out;
    EXPECT_EQ(log_text(), kTwoLines);
    EXPECT_TRUE(event_texts(machine_dir()).empty());

    // The kept log that cannot be written back is logged as such.
    sim::FaultRule& write_back = fresh(kTwoLines).add_fault("wmi.method", "HLVN_NVRAMAccess.Modify");
    write_back.skip = 1;  // the staging write passes
    write_back.times = 1;
    write_back.error = 5;
    work_.write("qrelnvm.log", "");
    EXPECT_EQ(install("cfg.pkg").exit_code, 0);
    EXPECT_TRUE(contains(work_.read("qrelnvm.log"),
                         "qrelnvm_invoke_firmware_update: Install log not written back: INVALID_INDEX_PARAMETER\n"));
}

TEST_F(InstallReliabilityCli, MacAddressesAreRestoredAfterEveryInstall) {
    const std::vector<uint8_t> saved = sim::mac_option_value({0x00, 0x0a, 0xf7, 0x11, 0x20, 0x30});
    const std::vector<uint8_t> changed_by_install(8, 0x55);
    // Reads of the address: discovery once per function, then the save twice and the restore once.
    constexpr int kSaveRead = 2, kRestoreRead = 4;
    struct Case {
        const char* label;
        uint8_t firmware_result;
        int wrong_read;  // the read that answers `wrong` instead
        int wrong_reads;
        std::vector<uint8_t> wrong;
        bool set_fails;
        int exit_code;
        uint32_t flushes;
        std::string err;  // a line on standard error (none when empty)
    };
    const std::vector<Case> cases = {
        {"success", 0, kRestoreRead, 1, changed_by_install, false, 0, 1, ""},
        {"failed install", 99, kRestoreRead, 1, changed_by_install, false, 11, 1, ""},
        {"restore fails", 0, kRestoreRead, 1, changed_by_install, true, 5, 0,
         "qrel_nvm_apply_mac: Setting MAC Address 00-0a-f7-11-20-30 failed for interface Test Adapter A\n"},
        // An address the save cannot trust is neither saved nor written back, and the run says so.
        {"one wrong read while saving", 0, kSaveRead, 1, sim::mac_option_value({0x00, 0x0a, 0xf7, 0x11, 0x20, 0xff}),
         false, 0, 0,
         "qrel_nvm_save_mac: MAC Address of Device 0000:3b:00.0 not saved and not restored: two reads gave "
         "00-0a-f7-11-20-ff and 00-0a-f7-11-20-30\n"},
        {"multicast address read twice", 0, kSaveRead, 2, sim::mac_option_value({0x01, 0x0a, 0xf7, 0x11, 0x20, 0x30}),
         false, 0, 0,
         "qrel_nvm_save_mac: MAC Address of Device 0000:3b:00.0 not saved and not restored: 01-0a-f7-11-20-30 is not "
         "a unicast address\n"},
    };
    for (const Case& c : cases) {
        fresh(kTwoLines);
        if (c.firmware_result != 0) {
            sim::FaultRule& result = builder_.add_fault("wmi.answer", "HLVN_NVRAMAccess.InstallUpdate.result");
            result.has_value = true;
            result.value = c.firmware_result;
        }
        sim::FaultRule& wrong = builder_.add_fault("wmi.answer", "HLVN_NVRAMAccess.GetNvmOpt.out_buff");
        wrong.skip = c.wrong_read;
        wrong.times = c.wrong_reads;
        wrong.data = c.wrong;
        if (c.set_fails) builder_.add_fault("wmi.method", "HLVN_NVRAMAccess.SetNvmOpt").error = 5;
        const RunResult r = install();
        EXPECT_EQ(r.exit_code, c.exit_code) << c.label << r.out << r.err;
        const sim::Machine after = machine_after();
        EXPECT_EQ(after.adapters[0].firmware.flush_count, c.flushes) << c.label;
        EXPECT_EQ(mac_option(), saved) << c.label;
        if (c.err.empty())
            EXPECT_FALSE(contains(r.err, "MAC Address")) << c.label << r.err;
        else
            EXPECT_TRUE(contains(r.err, c.err)) << c.label << r.err;
    }

    // A restore the driver refuses for want of privileges names the function that tried it, not the adapter.
    fresh(kTwoLines);
    sim::FaultRule& changed = builder_.add_fault("wmi.answer", "HLVN_NVRAMAccess.GetNvmOpt.out_buff");
    changed.skip = 4;  // the restore's read
    changed.times = 1;
    changed.data = std::vector<uint8_t>(8, 0x55);
    builder_.add_fault("wmi.method", "HLVN_NVRAMAccess.SetNvmOpt").error = 3;
    const RunResult refused = install();
    EXPECT_EQ(refused.exit_code, 3) << refused.out << refused.err;
    EXPECT_TRUE(contains(refused.err,
                         "qrel_nvm_apply_mac: This operation does not have administrative privileges for given "
                         "interface\n"))
        << refused.err;

    // An address that is still the saved one is not written.
    fresh(kTwoLines);
    EXPECT_EQ(install().exit_code, 0);
    EXPECT_EQ(machine_after().adapters[0].firmware.flush_count, 0u);
}

TEST_F(InstallReliabilityCli, ProcessKilledWhileStagingLeavesAnInstallableAdapter) {
    sim::FaultRule& stop = fresh(kTwoLines).add_fault("process.stop", "HLVN_NVRAMAccess.Modify");
    stop.times = 1;
    stop.error = 9;
    EXPECT_EQ(install().exit_code, 9);
    EXPECT_EQ(log_text(), kTwoLines);
    EXPECT_EQ(mac_option(), sim::mac_option_value({0x00, 0x0a, 0xf7, 0x11, 0x20, 0x30}));

    const RunResult again = run({"-y", "install", "new.pkg"});
    EXPECT_EQ(again.exit_code, 0) << again.out << again.err;
    EXPECT_TRUE(contains(again.out, "Vantriska-Q Controller #1 at PCI Domain:0000 Bus:3b Dev:00\n"));
    EXPECT_EQ(log_text(), kTwoLinesReported + new_install_line('0'));
}

TEST_F(InstallReliabilityCli, ProcessKilledInTheFirmwaresInstallLeavesAnInstallableAdapter) {
    sim::FaultRule& stop = fresh(kTwoLines).add_fault("process.stop", "HLVN_NVRAMAccess.InstallUpdate");
    stop.times = 1;
    stop.error = 9;
    EXPECT_EQ(install().exit_code, 9);
    EXPECT_EQ(log_text().rfind(kTwoLines, 0), 0u);
    EXPECT_EQ(mac_option(), sim::mac_option_value({0x00, 0x0a, 0xf7, 0x11, 0x20, 0x30}));

    const RunResult again = run({"-y", "-force", "install", "new.pkg"});
    EXPECT_EQ(again.exit_code, 0) << again.out << again.err;
    EXPECT_TRUE(contains(again.out, "\nFirmware update is completed.\n"));
    EXPECT_EQ(log_text().rfind(kTwoLinesReported, 0), 0u) << log_text();
    EXPECT_EQ(log_text().find('F' + std::string("\n")), std::string::npos) << log_text();
}

namespace {

// A package of `items` (package builder descriptions) for the adapters of `device_ids`, written as `name`.
std::string write_package(const TempDir& dir, const std::string& name, const std::string& version,
                          const nlohmann::json& items, const std::vector<uint16_t>& device_ids = {GEN8_DEVICE_ID}) {
    const nlohmann::json desc = {{"package",
                                  {{"properties",
                                    {{{"type", 1}, {"text", "Test firmware"}},
                                     {{"type", 9}, {"text", version}},
                                     {{"type", 2}, {"u16", device_ids}}}},
                                   {"items", items}}}};
    const pkgkit::bytes package = pkgkit::build_from_description(desc);
    dir.write(name, std::string(package.begin(), package.end()));
    return dir.file(name);
}

// A package whose function-configuration items give functions 0 and 1 the addresses 02-aa-bb-cc-dd-00 and -01,
// for either generation.
const std::vector<uint8_t> kPackageMac0 = {0x02, 0xaa, 0xbb, 0xcc, 0xdd, 0x00};
const std::vector<uint8_t> kPackageMac1 = {0x02, 0xaa, 0xbb, 0xcc, 0xdd, 0x01};
void write_mac_package(const TempDir& work) {
    auto function_cfg = [](int ordinal, const std::vector<uint8_t>& mac) {
        std::string hex;
        char two[3];
        for (uint8_t b : mac) {
            std::snprintf(two, sizeof two, "%02x", b);
            hex += two;
        }
        return nlohmann::json{{"type", 42}, {"ordinal", ordinal}, {"length", 64},
                              {"data", {{"hex", hex + std::string(2 * 42, '0')}}}};
    };
    write_package(work, "mac.pkg", "225.0.0.0",
                  {{{"type", 4}, {"description", "boot"}, {"length", 2048}, {"data", {{"bin", {{"code_type", 5}}}}}},
                   function_cfg(0, kPackageMac0), function_cfg(1, kPackageMac1)},
                  {GEN8_DEVICE_ID, GEN5_DEVICE_ID});
}

}  // namespace

TEST_F(InstallReliabilityCli, SmallerPackageAfterALargerOneInstalls) {
    write_package(work_, "large.pkg", "225.0.0.0",
                  {{{"type", 4}, {"description", "boot"}, {"length", 0x150000},
                    {"data", {{"bin", {{"code_type", 5}, {"payload_size", 1300000}}}}}},
                   {{"type", 2}, {"length", 0x40000}, {"data", {{"fill", {{"size", 4}}}}}}});
    std::ifstream sample(std::string(QRELNVM_SOURCE_DIR) + "/tools/sample-package.json");
    const pkgkit::bytes small = pkgkit::build_from_description(nlohmann::json::parse(sample));
    ASSERT_LT(small.size(), 1000u);
    work_.write("small.pkg", std::string(small.begin(), small.end()));

    fresh(kTwoLines);
    RunResult r = run({"-y", "-force", "install", "large.pkg"});
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    r = run({"-y", "-force", "install", "small.pkg"});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_TRUE(contains(r.out, "\nFirmware update is completed.\n")) << r.out;
    EXPECT_EQ(machine_after().adapters[0].firmware.install.result, 0u);
    EXPECT_EQ(machine_after().adapters[0].firmware.pending_package_version, "225.1.0.0");
}

// The package file is cut short while the install is held up at its first staging write: the install goes on
// with the bytes it read at the start.
TEST_F(InstallReliabilityCli, PackageCutShortDuringTheInstallIsInstalledAsItWasRead) {
    write_package(work_, "large.pkg", "225.0.0.0",
                  {{{"type", 4}, {"description", "boot"}, {"length", 0x150000},
                    {"data", {{"bin", {{"code_type", 5}, {"payload_size", 1300000}}}}}},
                   {{"type", 2}, {"length", 0x40000}, {"data", {{"fill", {{"size", 4}}}}}}});
    const std::string package = work_.read("large.pkg");
    for (const size_t cut : {size_t(0), size_t(4096)}) {
        fresh(kTwoLines).add_fault("process.pause", "HLVN_NVRAMAccess.Modify").times = 1;
        use_machine(builder_);
        int pauses = 0;
        const RunResult r = run_qrelnvm({"-y", "install", "large.pkg"}, run_options(), [&] {
            ++pauses;
            ASSERT_EQ(truncate(work_.file("large.pkg").c_str(), static_cast<off_t>(cut)), 0);
        });
        EXPECT_EQ(pauses, 1) << cut;
        EXPECT_EQ(r.exit_code, 0) << cut << "\n" << r.out << r.err;
        EXPECT_TRUE(contains(r.out, "\nFirmware update is completed.\n")) << cut << r.out;
        // The firmware installed the whole package (it checks every item and the package's own checksum).
        EXPECT_EQ(machine_after().adapters[0].firmware.pending_package_version, "225.0.0.0") << cut;
        work_.write("large.pkg", package);
    }
}

TEST_F(InstallReliabilityCli, ProcessStoppedAtEachWriteOfAnInstallLeavesAWorkingAdapter) {
    const struct {
        const char* target;
        int skip;
        const char* where;
    } stops[] = {
        {"HLVN_NVRAMAccess.Modify", 0, "in the staging write"},
        {"HLVN_NVRAMAccess.InstallUpdate", 0, "in the firmware's write of the boot code"},
        {"HLVN_NVRAMAccess.InstallUpdate", 1, "after the firmware's directory switch"},
    };
    for (const auto& s : stops) {
        sim::FaultRule& stop = fresh(kTwoLines).add_fault("process.stop", s.target);
        stop.skip = s.skip;
        stop.times = 1;
        stop.error = 9;
        ASSERT_EQ(install().exit_code, 9) << s.where;
        const RunResult listed = run({"listdev"});
        EXPECT_EQ(listed.exit_code, 0) << s.where << listed.err;
        EXPECT_TRUE(contains(listed.out, "Test Adapter A")) << s.where << listed.out;
        const RunResult verified = run({"verify"});
        EXPECT_EQ(verified.exit_code, 0) << s.where << verified.out << verified.err;
        EXPECT_TRUE(contains(verified.out, "All the NVM components are verified successfully\n")) << s.where;
        const RunResult again = run({"-y", "-force", "install", "new.pkg"});
        EXPECT_EQ(again.exit_code, 0) << s.where << again.out << again.err;
        EXPECT_EQ(machine_after().adapters[0].firmware.pending_package_version, "225.0.0.0") << s.where;
    }
}

TEST_F(InstallReliabilityCli, PackageThatOverwritesTheMacAddressesIsUndoneWhereTheyWereSaved) {
    // Function 0 has its address; function 1 reads zeros, so nothing is saved for it.
    const std::vector<uint8_t> old_mac = {0x00, 0x0a, 0xf7, 0x11, 0x20, 0x30};
    write_mac_package(work_);
    fresh(kTwoLines).set_option("a0", 1, 1, {1}, std::vector<uint8_t>(8, 0));
    const RunResult r = install("mac.pkg");
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    sim::Machine after = machine_after();
    sim::Adapter& a = *after.find_adapter("a0");
    const uint16_t first[4] = {0, 0, 0, 0}, second[4] = {1, 0, 0, 0};
    EXPECT_EQ(sim::find_option(a, 1, 1, first)->value, sim::mac_option_value(old_mac));        // restored
    EXPECT_EQ(sim::find_option(a, 1, 1, second)->value, sim::mac_option_value(kPackageMac1));  // as the package says
    EXPECT_EQ(a.firmware.flush_count, 1u);  // one restore
}

TEST_F(InstallReliabilityCli, MacWritingPackageIsNotInstalledWhenAFunctionsAddressCannotBeSaved) {
    write_mac_package(work_);
    run({"version"});  // the configuration file: the installs log
    // Reads of the address: discovery once per function, then two for each of the 16 indices the save reads.
    const std::vector<uint8_t> disagreeing = sim::mac_option_value({0x00, 0x0a, 0xf7, 0x11, 0x20, 0xff});
    struct Case {
        const char* label;
        const char* call;  // the rule on the reads of `method`: the address, or the directory that counts functions
        int read;
        std::string line;  // on standard error and in the log; none when the install goes on
        const char* method = "GetNvmOpt";
        uint16_t device_id = GEN8_DEVICE_ID;
    };
    const std::string stopped = "Package installation stopped: the MAC Address of Device 0000:3b:00.";
    const std::vector<Case> cases = {
        {"function 1 cannot be read", "wmi.method", 4,
         stopped + "1 could not be saved (the read failed). Nothing was installed.\n"},
        {"two reads of function 0 disagree", "wmi.answer", 3,
         stopped + "0 could not be saved (two reads gave 00-0a-f7-11-20-30 and 00-0a-f7-11-20-ff). Nothing was "
                   "installed.\n"},
        {"second read of function 1 fails", "wmi.method", 5,
         stopped + "1 could not be saved (a second read of 00-0a-f7-11-20-31 failed). Nothing was installed.\n"},
        {"index 2 fails once more", "wmi.method", 6, ""},
        // Below generation 8 the save counts the functions in the NVM directory, read twice before it.
        {"the function directory cannot be read", "wmi.method", 2,
         stopped + "0 could not be saved (the function configuration directory could not be read). Nothing was "
                   "installed.\n",
         "GetDirectoryEntries", GEN5_DEVICE_ID},
    };
    for (const Case& c : cases) {
        // Function 1 has its address; the indices from 2 on name no function and fail to read.
        fresh(kTwoLines, c.device_id)
            .set_option("a0", 1, 1, {1}, sim::mac_option_value({0x00, 0x0a, 0xf7, 0x11, 0x20, 0x31}));
        sim::FaultRule& rule = builder_.add_fault(c.call, std::string("HLVN_NVRAMAccess.") + c.method +
                                                              (std::string(c.call) == "wmi.answer" ? ".out_buff" : ""));
        rule.skip = c.read;
        rule.times = 1;
        rule.error = 5;
        rule.data = disagreeing;
        std::remove(work_.file("qrelnvm.log").c_str());
        const RunResult r = install("mac.pkg");
        sim::Machine after = machine_after();
        const uint16_t second[4] = {1, 0, 0, 0};
        EXPECT_EQ(mac_option(), sim::mac_option_value({0x00, 0x0a, 0xf7, 0x11, 0x20, 0x30})) << c.label;
        const std::string log = work_.read("qrelnvm.log");
        EXPECT_NE(log.find("Controller #1 is being updated\n"), std::string::npos) << c.label << log;
        if (c.line.empty()) {
            EXPECT_EQ(r.exit_code, 0) << c.label << r.out << r.err;
            EXPECT_NE(log.find("Failed to Get MAC Address for Device 0000:3b:00.2\n"), std::string::npos) << log;
            EXPECT_EQ(after.adapters[0].firmware.pending_package_version, "225.0.0.0") << c.label;
            continue;
        }
        EXPECT_EQ(r.exit_code, 77) << c.label << r.out << r.err;
        EXPECT_NE(r.out.find("Controller #1 is being updated\n"), std::string::npos) << c.label << r.out;
        EXPECT_NE(r.err.find(c.line), std::string::npos) << c.label << r.err;
        EXPECT_NE(log.find("   ERROR:" + c.line), std::string::npos) << c.label << log;
        // Nothing was written: no staging, no install, no install-log line, both addresses as they were.
        EXPECT_EQ(after.adapters[0].firmware.pending_package_version, "") << c.label;
        EXPECT_EQ(log_text(), kTwoLines) << c.label;
        const sim::OptionValue* function1 = sim::find_option(after.adapters[0], 1, 1, second);
        EXPECT_TRUE(function1 == nullptr || function1->value != sim::mac_option_value(kPackageMac1)) << c.label;
    }
}
