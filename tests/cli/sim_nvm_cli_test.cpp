// The simulator's control program: the NVM directory, reboots and restarts, the event list and the sample package.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "image/package_verify.h"
#include "platform/event_log.h"
#include "sim/builder.h"
#include "sim/machine.h"
#include "tests/support/run_binary.h"
#include "tests/support/temp_dir.h"

namespace {

struct Output {
    int status = -1;
    std::string text;
};

// Runs the simulator's control program (beside the tool) on the machine in `dir`.
Output control(const std::string& dir, const std::string& args) {
    const std::string tool = QRELNVM_BINARY;
    const std::string command =
        "QRELNVM_SIM_DIR='" + dir + "' " + tool.substr(0, tool.rfind('/') + 1) + "qrelnvm_sim " + args + " 2>&1";
    Output out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return out;
    char buffer[512];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.text.append(buffer, n);
    const int status = pclose(pipe);
    out.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

TEST(SimNvmCli, ControlProgramListsAnAdaptersNvmDirectory) {
    TempDir machine;
    ASSERT_EQ(control(machine.path(), "create").status, 0);
    const Output listing = control(machine.path(), "nvm a1");
    EXPECT_EQ(listing.status, 0);
    EXPECT_EQ(listing.text.rfind("adapter a1: 14 entries, entry length 24, 8388608 bytes\n"
                                 "index type ordinal ext    attr   location   length     data_len   crc32\n"
                                 "    0    1       0 0x0000 0x0000 0x00001000 0x00001000 ",
                                 0),
              0u)
        << listing.text;
    EXPECT_NE(listing.text.find("\n    7   81       0 0x0000 0x0000 "), std::string::npos) << listing.text;
    EXPECT_EQ(control(machine.path(), "nvm").text.find("adapter a0"), 0u);

    const Output missing = control(machine.path(), "nvm a7");
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.text, "qrelnvm_sim: no adapter a7\n");
}

// Two adapters with packages pending: one for a reboot, one for a cold boot.
void write_pending_machine(const std::string& dir) {
    sim::MachineBuilder b;
    b.add_adapter_with_functions(sim::AdapterSetup(), 1);
    b.add_adapter_with_functions(sim::AdapterSetup(), 1);
    const uint8_t kinds[] = {2, 3};
    for (int i = 0; i < 2; ++i) {
        sim::FirmwareState& fw = b.machine().adapters[size_t(i)].firmware;
        fw.active_package_version = "1.0.0.0";
        fw.pending_package_version = "2.0.0." + std::to_string(i);
        fw.pending_activation = kinds[i];
        fw.pending_reset_type = kinds[i];
    }
    b.write(dir);
}

TEST(SimControlCli, RebootActivatesWhatARebootCoversAndColdBootTheRest) {
    TempDir machine;
    write_pending_machine(machine.path());
    const Output reboot = control(machine.path(), "reboot");
    EXPECT_EQ(reboot.status, 0);
    EXPECT_EQ(reboot.text,
              "adapter a0: package 2.0.0.0, pending reset type 0\n"
              "adapter a1: package 1.0.0.0, pending reset type 3\n");
    const Output cold = control(machine.path(), "coldboot");
    EXPECT_EQ(cold.status, 0);
    EXPECT_EQ(cold.text,
              "adapter a0: package 2.0.0.0, pending reset type 0\n"
              "adapter a1: package 2.0.0.1, pending reset type 0\n");
    sim::Machine after;
    std::string error;
    ASSERT_TRUE(sim::load_machine(machine.path(), after, error)) << error;
    EXPECT_EQ(after.adapters[1].firmware.active_package_version, "2.0.0.1");
    EXPECT_EQ(after.adapters[1].firmware.pending_activation, 0u);
    EXPECT_EQ(control(machine.path(), "reboot now").status, 2);
}

TEST(SimControlCli, RestartsTakeInAnInstallCommittedBeforeItsProcessStopped) {
    // The sample package changes five items; the stop after them falls between the directory switch and
    // machine.json.
    for (const char* restart : {"reboot", "coldboot"}) {
        TempDir machine, work;
        ASSERT_EQ(control(machine.path(), "create").status, 0);
        ASSERT_EQ(control(machine.path(), "sample-package " + work.file("s.pkg")).status, 0);
        ASSERT_EQ(control(machine.path(), "fault add call=process.stop target=HLVN_NVRAMAccess.InstallUpdate skip=5 "
                                          "times=1 error=9")
                      .status,
                  0);
        RunOptions options;
        options.cwd = work.path();
        options.env["QRELNVM_SIM_DIR"] = machine.path();
        const RunResult stopped =
            run_qrelnvm({"-y", "-dev=Halvorin QR801-2 2x100G Ethernet Adapter", "install", "s.pkg"}, options);
        ASSERT_EQ(stopped.exit_code, 9) << stopped.out << stopped.err;
        const Output restarted = control(machine.path(), restart);
        EXPECT_EQ(restarted.status, 0);
        EXPECT_EQ(restarted.text.rfind("adapter a0: package 225.0.5.0, pending reset type 0\n", 0), 0u)
            << restart << ": " << restarted.text;
    }
}

TEST(SimControlCli, FaultAddTakesOnlyWhatARuleHolds) {
    TempDir machine;
    ASSERT_EQ(control(machine.path(), "create").status, 0);
    const struct {
        const char* rule;
        int status;
        const char* text;
    } cases[] = {
        {R"('{"call":"wmi.method","target":"HLVN_NVRAMAccess.GetNvmOpt","time":1,"error":16}')", 1,
         "qrelnvm_sim: fault rule: unknown member \"time\"\n"},
        {"call=wmi.method time=1", 1, "qrelnvm_sim: fault rule: unknown member \"time\"\n"},
        {R"('{"call":"ndis.query","data":"0g"}')", 1, "qrelnvm_sim: fault rule: data is not hexadecimal\n"},
        {"call=ndis.query data=012", 1, "qrelnvm_sim: fault rule: data is not hexadecimal\n"},
        {"call=ndis.query times=once", 1, "qrelnvm_sim: times=once is not a number\n"},
        {"call=wmi.put target=C.M.p refuse_vt=2,3 skip=1 times=0x2 error=5", 0, ""},
        {R"('{"call":"ndis.query","target":"0x00010107","data":"01:02"}')", 0, ""},
    };
    for (const auto& c : cases) {
        const Output added = control(machine.path(), std::string("fault add ") + c.rule);
        EXPECT_EQ(added.status, c.status) << c.rule;
        EXPECT_EQ(added.text, c.text) << c.rule;
    }
    EXPECT_EQ(control(machine.path(), "fault list").text,
              R"({"call":"wmi.put","error":5,"refuse_vt":[2,3],"skip":1,"target":"C.M.p","times":2})"
              "\n"
              R"({"call":"ndis.query","data":"0102","error":1,"target":"0x00010107","times":-1})"
              "\n");
    // Rules written by hand that cannot be read stop every command but the one that clears them.
    machine.write("faults.json", R"([{"call":"wmi.method","time":1}])");
    EXPECT_NE(control(machine.path(), "fault list").status, 0);
    EXPECT_EQ(control(machine.path(), "fault clear").status, 0);
    const Output cleared = control(machine.path(), "fault list");
    EXPECT_EQ(cleared.status, 0);
    EXPECT_EQ(cleared.text, "");
}

TEST(SimControlCli, EventsShowsEachReportOnALine) {
    TempDir machine;
    write_pending_machine(machine.path());
    EXPECT_EQ(control(machine.path(), "events").text, "");
    sim::use_machine_dir(machine.path());
    {
        std::unique_ptr<platform::EventSource> source = platform::register_event_source("QRELNVM");
        ASSERT_TRUE(source);
        ASSERT_TRUE(source->report_event(4, 1, 0x20100, "Device - first : text\n"));
        ASSERT_TRUE(source->report_event(4, 1, 0x20100, "second"));
    }
    const Output events = control(machine.path(), "events");
    EXPECT_EQ(events.status, 0);
    EXPECT_EQ(events.text,
              "1 QRELNVM type=4 category=1 id=0x20100 Device - first : text\n"
              "2 QRELNVM type=4 category=1 id=0x20100 second\n");
}

TEST(SimControlCli, SamplePackageIsSoundAndNamesTheAdaptersDevice) {
    TempDir machine, out;
    ASSERT_EQ(control(machine.path(), "create").status, 0);
    const Output written = control(machine.path(), "sample-package " + out.file("a1.pkg") + " a1");
    EXPECT_EQ(written.status, 0);
    EXPECT_EQ(written.text, "package 225.0.5.0 for device 0x1641 written to " + out.file("a1.pkg") + "\n");
    const std::string pkg = out.read("a1.pkg");
    const std::vector<uint8_t> bytes(pkg.begin(), pkg.end());
    EXPECT_EQ(qrelnvmVerifyPkg(bytes.data(), bytes.size(), nullptr), 0);
    const uint16_t identity[4] = {0x1F3A, 0x1641, 0xFFFF, 0xFFFF};
    EXPECT_EQ(qrelnvmCheckPkgDevice(bytes.data(), bytes.size(), identity, -1), 0);
    EXPECT_EQ(control(machine.path(), "sample-package " + out.file("x.pkg") + " a9").status, 1);
}

}  // namespace
