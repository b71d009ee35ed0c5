// The livepatch command through the real binary, on a simulated machine with an adapter of generation 8 (common
// and secure firmware) and one of generation 5 (Zunta firmware): the version display, loading patches from
// packages and bare images, activation and deactivation, and every refusal of the command and of the firmware.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "image/nvm_types.h"
#include "pkgkit/images.h"
#include "pkgkit/package.h"
#include "tests/support/install_setup.h"
#include "tests/support/sim_cli.h"

using namespace install_setup;

namespace {

using bytes = std::vector<uint8_t>;

constexpr uint8_t LIVEPATCH_REPLY_SIZE = 80;  // the live-patch query's reply

const std::string kGen8 = "-dev=Test Adapter A";
const std::string kGen5 = "-dev=Test Adapter B";
const std::string kInvalidParameter =
    "Invalid parameter value. Please run \"qrelnvm -dev=<interface name> livepatch -h\"\n";
const std::string kInvalidSyntax =
    "Invalid syntax. Please run \"qrelnvm -dev=<interface name> livepatch -h\" for valid syntax.\n";

// A signed patch image for the firmware whose patch items have `type`, version 2.0.0.<build>.
bytes patch(uint16_t type, uint8_t build, pkgkit::Signer signer = pkgkit::Signer::good) {
    pkgkit::TrailerImage d;
    d.image_type = type;
    d.version = {2, 0, 0, 0, 0, 0, build, 0};
    d.payload = bytes(200, build);
    d.signer = signer;
    return pkgkit::trailer_image(d);
}

std::string text_of(const bytes& b) { return std::string(b.begin(), b.end()); }

// The version display of a generation-8 adapter.
std::string versions(const std::string& common_active, const std::string& common_nvm,
                     const std::string& secure_active, const std::string& secure_nvm) {
    auto line = [](const char* label, const std::string& value) {
        char text[128];
        std::snprintf(text, sizeof text, "%-25s : %s\n", label, value.c_str());
        return std::string(text);
    };
    return "\nCommon Firmware livepatch versions :\n" + line("Active livepatch version", common_active) +
           line("livepatch version on NVM", common_nvm) + "\nSecure Firmware livepatch versions :\n" +
           line("Active livepatch version", secure_active) + line("livepatch version on NVM", secure_nvm) + "\n";
}

class LivepatchCli : public SimCliTest {
protected:
    void SetUp() override {
        add_install_adapter(builder_, 0, GEN8_DEVICE_ID, log_line("224.1.30.0", "Success", '0'));
        add_install_adapter(builder_, 1, GEN5_DEVICE_ID, log_line("224.1.30.0", "Success", '0'));
        for (sim::Adapter& a : builder_.machine().adapters) a.firmware.capability_ext_flags = 0x400;
        sim::set_management_patch_target(builder_.machine().adapters[1].firmware);
    }
    sim::FirmwareState& firmware(int adapter = 0) { return builder_.machine().adapters[size_t(adapter)].firmware; }
    void write_machine() { use_machine(builder_); }

    // A live-patch package for `device_id` holding the items given.
    // An item of no data is recorded with a data length of 0.
    // With `ordinal_step`, each item's ordinal is its position times the step (so that items of one type differ).
    std::string package(const std::string& name, const std::vector<std::pair<uint16_t, bytes>>& items,
                        uint16_t device_id = GEN8_DEVICE_ID, uint16_t ordinal_step = 0) {
        pkgkit::PackageDescription d;
        d.props = {pkgkit::text_prop(1, "Live patch"), pkgkit::text_prop(9, "225.0.1.0"),
                   pkgkit::u16_prop(2, {device_id}), {23, {1}, {}}};
        for (const auto& item : items) {
            pkgkit::Item it;
            it.type = item.first;
            it.description = "patch";
            it.ordinal = static_cast<uint16_t>(d.items.size() * ordinal_step);
            it.data = item.second;
            if (it.data.empty()) {
                it.data = {0};
                it.data_length = 0;
                it.checksum = 0;
            }
            d.items.push_back(it);
        }
        work_.write(name, text_of(pkgkit::package(d)));
        return name;
    }
    void file(const std::string& name, const bytes& data) { work_.write(name, text_of(data)); }

    sim::MachineBuilder builder_;
};

}  // namespace

TEST_F(LivepatchCli, UpdateActivateDeactivateOnTheCommonFirmware) {
    builder_.add_nvm_item("a0", NVM_TYPE_CRTLIVEPATCH, 0, 0, 0, patch(NVM_TYPE_CRTLIVEPATCH, 3));
    write_machine();
    file("common.BIN", patch(NVM_TYPE_CRTLIVEPATCH, 7));
    const std::vector<CliCase> cases = {
        {{kGen8, "livepatch"}, 0, versions("N/A", "2.0.0.3", "N/A", "N/A"), ""},
        {{kGen8, "livepatch", "update", "COMMON_FW", "common.BIN"}, 0,
         "\"Common Firmware\" livepatch updated successfully.\n", ""},
        {{kGen8, "livepatch"}, 0, versions("2.0.0.7", "2.0.0.3", "N/A", "N/A"), ""},
        {{kGen8, "livepatch", "update", "common_fw", "common.BIN"}, 9, "",
         "\"Common Firmware\" has already been patched. Deactivate the existing livepatch before proceeding.\n"},
        {{kGen8, "livepatch", "deactivate", "common_fw"}, 0, "\"Common Firmware\" livepatch deactivated successfully.\n",
         ""},
        {{kGen8, "livepatch", "deactivate", "common_fw"}, 5, "",
         "Failed to deactivate \"Common Firmware\" livepatch. Firmware is not currently patched.\n"},
        // Without a target every firmware in turn; the secure firmware has no patch in NVM.
        {{kGen8, "livepatch", "activate"}, 4, "\"Common Firmware\" livepatch activated successfully.\n",
         "Failed to activate. \"Secure Firmware\" not installed to NVM.\n"},
        {{kGen8, "livepatch"}, 0, versions("2.0.0.3", "2.0.0.3", "N/A", "N/A"), ""},
        {{kGen8, "livepatch", "deactivate"}, 5, "\"Common Firmware\" livepatch deactivated successfully.\n",
         "Failed to deactivate \"Secure Firmware\" livepatch. Firmware is not currently patched.\n"},
        {{kGen8, "livepatch", "activate", "common_fw"}, 0, "\"Common Firmware\" livepatch activated successfully.\n",
         ""},
    };
    expect_cli_cases(cases, [this](const std::vector<std::string>& args) { return run(args); });

    // A reboot stops the running patch and keeps the one in NVM.
    reboot();
    const RunResult after = run({kGen8, "livepatch"});
    EXPECT_EQ(after.out, versions("N/A", "2.0.0.3", "N/A", "N/A"));
}

TEST_F(LivepatchCli, ProcessStoppedInTheLoadLeavesItsLogLineAndTheRunningPatchTogether) {
    file("common.bin", patch(NVM_TYPE_CRTLIVEPATCH, 7));
    const std::string line = "\tCommon Firmware Live Patch\t2.0.0.7\t1\tSuccess\tF\n";
    const struct {
        int skip;
        bool loaded;
        const char* where;
    } stops[] = {
        {0, false, "before the directory switch"},
        {1, true, "after the directory switch, before the firmware state is written"},
    };
    for (const auto& s : stops) {
        builder_.machine().faults.clear();
        sim::FaultRule& stop = builder_.add_fault("process.stop", "HLVN_LivePatch.LivePatch");
        stop.skip = s.skip;
        stop.times = 1;
        stop.error = 9;
        write_machine();
        ASSERT_EQ(run({kGen8, "livepatch", "update", "common_fw", "common.bin"}).exit_code, 9) << s.where;
        const std::string log = install_setup::nvm_text(machine_dir(), "a0", NVM_TYPE_PKGLOG);
        EXPECT_EQ(log.find(line) != std::string::npos, s.loaded) << s.where << ": " << log;
        EXPECT_EQ(machine_after().adapters[0].firmware.live_patches[1].active, s.loaded) << s.where;
        EXPECT_EQ(run({kGen8, "livepatch"}).out, versions(s.loaded ? "2.0.0.7" : "N/A", "N/A", "N/A", "N/A"))
            << s.where;
    }
    // The firmware's clock, never set, runs from the machine's (whose virtual time starts at its epoch).
    const std::string log = install_setup::nvm_text(machine_dir(), "a0", NVM_TYPE_PKGLOG);
    EXPECT_NE(log.find("\n2026-01-01 10:00:"), std::string::npos) << log;
}

TEST_F(LivepatchCli, WithoutATargetTheFirstFailureIsTheExitCode) {
    write_machine();
    package("both.pkg", {{NVM_TYPE_CRTLIVEPATCH, patch(NVM_TYPE_CRTLIVEPATCH, 5)},
                         {NVM_TYPE_SRTLIVEPATCH, patch(NVM_TYPE_SRTLIVEPATCH, 5, pkgkit::Signer::foreign)}});
    const RunResult r = run({kGen8, "livepatch", "update", "both.pkg"});
    EXPECT_EQ(r.exit_code, 6);
    EXPECT_EQ(r.out, "\"Common Firmware\" livepatch updated successfully.\n");
    EXPECT_EQ(r.err, "Authentication of a signed \"Secure Firmware\" livepatch failed.\n");
    EXPECT_TRUE(machine_after().adapters[0].firmware.live_patches[1].active);
    EXPECT_FALSE(machine_after().adapters[0].firmware.live_patches[2].active);
}

TEST_F(LivepatchCli, FirmwareRefusals) {
    // The driver's first two answers: an operation the firmware does not support, then an error of its own.
    builder_.add_fault("wmi.method", "HLVN_LivePatch.LivePatch").times = 1;
    builder_.machine().faults.back().error = 3;
    builder_.add_fault("wmi.method", "HLVN_LivePatch.LivePatch").times = 1;
    builder_.machine().faults.back().error = 77;
    // Patches in NVM that the firmware refuses to run: one of another signer, one for the other firmware.
    builder_.add_nvm_item("a0", NVM_TYPE_CRTLIVEPATCH, 0, 0, 0,
                          patch(NVM_TYPE_CRTLIVEPATCH, 4, pkgkit::Signer::foreign));
    builder_.add_nvm_item("a0", NVM_TYPE_SRTLIVEPATCH, 0, 0, 0, patch(NVM_TYPE_CRTLIVEPATCH, 4));
    // The fourth to seventh replies to an operation: a refusal of size, an error code without a command error,
    // and two replies of error code 0 too short to hold the command error.
    sim::FaultRule& size_refused = builder_.add_fault("fmsg.request", "0x00bf");
    size_refused.skip = 3;
    size_refused.times = 1;
    size_refused.data = {0x01, 0x00, 0xbf, 0x00, 0, 0, 0x10, 0, 0, 0, 0, 0, 0, 0, 0x08, 0};
    sim::FaultRule& error_only = builder_.add_fault("fmsg.request", "0x00bf");
    error_only.times = 1;
    error_only.data = {0x09, 0x00, 0xbf, 0x00, 0, 0, 0x10, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    sim::FaultRule& header_only = builder_.add_fault("fmsg.request", "0x00bf");
    header_only.times = 1;
    header_only.data = {0x00, 0x00, 0xbf, 0x00, 0, 0, 0x10, 0};
    sim::FaultRule& no_command_error = builder_.add_fault("fmsg.request", "0x00bf");
    no_command_error.times = 1;
    no_command_error.data = {0x00, 0x00, 0xbf, 0x00, 0, 0, 0x10, 0, 0, 0, 0, 0, 0};
    write_machine();
    file("secure.bin", patch(NVM_TYPE_SRTLIVEPATCH, 1));
    file("foreign.bin", patch(NVM_TYPE_SRTLIVEPATCH, 1, pkgkit::Signer::foreign));
    file("junk.bin", bytes(400, 0x5A));
    file("huge.bin", bytes(0x100004, 0));
    const std::vector<CliCase> cases = {
        {{kGen8, "livepatch", "update", "secure_fw", "secure.bin"}, 3, "", "update livepatch operation not supported.\n"},
        {{kGen8, "livepatch", "update", "secure_fw", "secure.bin"}, 77, "",
         "update livepatch operation failed. Please check the qrelnvm.log for more details.\n"},
        {{kGen8, "livepatch", "update", "secure_fw", "foreign.bin"}, 6, "",
         "Authentication of a signed \"Secure Firmware\" livepatch failed.\n"},
        {{kGen8, "livepatch", "update", "secure_fw", "junk.bin"}, 6, "",
         "Authentication of a signed \"Secure Firmware\" livepatch failed.\n"},
        {{kGen8, "livepatch", "update", "common_fw", "secure.bin"}, 7, "",
         "Incompatible \"Common Firmware\" livepatch. Livepatch header verification failed.\n"},
        {{kGen8, "livepatch", "update", "secure_fw", "huge.bin"}, 8, "",
         "\"Secure Firmware\" livepatch image size incompatible.\n"},
        {{kGen8, "livepatch", "update", "secure_fw", "secure.bin"}, 0,
         "\"Secure Firmware\" livepatch updated successfully.\n", ""},
        {{kGen8, "livepatch", "update", "secure_fw", "secure.bin"}, 9, "",
         "\"Secure Firmware\" has already been patched. Deactivate the existing livepatch before proceeding.\n"},
        // Activations the firmware refuses in its reply.
        {{kGen8, "livepatch", "activate", "common_fw"}, 6, "",
         "Authentication of a signed \"Common Firmware\" livepatch failed.\n"},
        {{kGen8, "livepatch", "activate", "secure_fw"}, 9, "",
         "\"Secure Firmware\" has already been patched. Deactivate the existing livepatch before proceeding.\n"},
        {{kGen8, "livepatch", "deactivate", "secure_fw"}, 0,
         "\"Secure Firmware\" livepatch deactivated successfully.\n", ""},
        {{kGen8, "livepatch", "activate", "secure_fw"}, 8, "", "\"Secure Firmware\" livepatch image size incompatible.\n"},
        {{kGen8, "livepatch", "activate", "secure_fw"}, -1, "",
         "activate livepatch operation failed. Please check the qrelnvm.log for more details.\n"},
        {{kGen8, "livepatch", "activate", "secure_fw"}, -9, "",
         "activate livepatch operation failed. Please check the qrelnvm.log for more details.\n"},
        {{kGen8, "livepatch", "activate", "secure_fw"}, -9, "",
         "activate livepatch operation failed. Please check the qrelnvm.log for more details.\n"},
        {{kGen8, "livepatch", "activate", "secure_fw"}, 7, "",
         "Incompatible \"Secure Firmware\" livepatch. Livepatch header verification failed.\n"},
        {{kGen8, "livepatch"}, 0, versions("N/A", "2.0.0.4", "N/A", "2.0.0.4"), ""},
    };
    expect_cli_cases(cases, [this](const std::vector<std::string>& args) { return run(args); });
}

TEST_F(LivepatchCli, ArgumentsAndFiles) {
    write_machine();
    package("common.pkg", {{NVM_TYPE_CRTLIVEPATCH, patch(NVM_TYPE_CRTLIVEPATCH, 2)}});
    package("other.pkg", {{NVM_TYPE_CRTLIVEPATCH, patch(NVM_TYPE_CRTLIVEPATCH, 2)}}, 0x1234);
    package("empty_item.pkg", {{NVM_TYPE_SRTLIVEPATCH, {}}});
    package("empty_then_good.pkg", {{NVM_TYPE_SRTLIVEPATCH, {}}, {NVM_TYPE_SRTLIVEPATCH, patch(NVM_TYPE_SRTLIVEPATCH, 3)}},
            GEN8_DEVICE_ID, 1);
    std::string broken = work_.read("common.pkg");
    broken[broken.size() - 1] ^= 0x5A;  // the package checksum
    work_.write("broken.pkg", broken);
    file("p.txt", patch(NVM_TYPE_CRTLIVEPATCH, 2));
    work_.make_fifo("fifo.bin");
    work_.make_sparse("huge.bin", 1ull << 30);
    work_.make_fifo("fifo.pkg");
    const std::string not_found = "Secure Firmware Package update failed. Given target_fw image could not found in the "
                                  "package file.\n";
    const std::vector<CliCase> cases = {
        {{kGen8, "livepatch", "activate", "common_fw", "x"}, 15, kInvalidSyntax, ""},
        {{kGen8, "livepatch", "update", "common_fw", "a.pkg", "b"}, 15, kInvalidSyntax, ""},
        {{kGen8, "livepatch", "activate", "other_fw"}, 15, kInvalidSyntax, ""},
        {{kGen8, "livepatch", "update", "other_fw", "common.pkg"}, 15, kInvalidSyntax, ""},
        {{kGen8, "livepatch", "Activate"}, 16, "", kInvalidParameter},
        {{kGen8, "livepatch", "update"}, 16, "", kInvalidParameter},
        {{kGen8, "livepatch", "update", "zunta_fw", "common.pkg"}, 16, "", kInvalidParameter},
        {{kGen8, "livepatch", "update", "p.txt"}, 50, "",
         "Invalid file extention. Supported file formats are .pkg or .bin\n"},
        {{kGen8, "livepatch", "update", "secure_fw", "common.pkg"}, 48, "", not_found},
        {{kGen8, "livepatch", "update", "secure_fw", "empty_item.pkg"}, 48, "", not_found},
        {{kGen8, "livepatch", "update", "common_fw", "other.pkg"}, 4, "",
         "Invalid package file. Package installation failed\n"},
        {{kGen8, "livepatch", "update", "common_fw", "broken.pkg"}, 12, "",
         "Livepatch update file verification failed for Common Firmware. Please make sure to update the correct "
         "package file.\n"},
        {{kGen8, "livepatch", "update", "common_fw", "missing.bin"}, 9, "",
         "Common Firmware Package update failed. No package file found in the given path.\n"},
        // Neither a pipe nor a file larger than any patch is read.
        {{kGen8, "livepatch", "update", "common_fw", "fifo.bin"}, 51, "",
         "Common Firmware Package update failed. Failed to read the given file.\n"},
        {{kGen8, "livepatch", "update", "common_fw", "huge.bin"}, 51, "",
         "Common Firmware Package update failed. Failed to read the given file.\n"},
        {{kGen8, "livepatch", "update", "common_fw", "fifo.pkg"}, 12, "",
         "Livepatch update file verification failed for Common Firmware. Please make sure to update the correct "
         "package file.\n"},
        // Without a target a missing image is reported for each firmware.
        {{kGen8, "livepatch", "update", "missing.bin"}, 9, "",
         "Common Firmware Package update failed. No package file found in the given path.\n"
         "Secure Firmware Package update failed. No package file found in the given path.\n"},
        {{kGen8, "livepatch", "update", "common_fw", "common.pkg"}, 0,
         "\"Common Firmware\" livepatch updated successfully.\n", ""},
        // An empty item of the target's type is passed over for the next one.
        {{kGen8, "livepatch", "update", "secure_fw", "empty_then_good.pkg"}, 0,
         "\"Secure Firmware\" livepatch updated successfully.\n", ""},
    };
    expect_cli_cases(cases, [this](const std::vector<std::string>& args) { return run(args); });
    EXPECT_NE(work_.read("qrelnvm.log").find("qrelnvm_read_livepatch_pkg_file: data_length = 0\n"), std::string::npos);
}

TEST_F(LivepatchCli, ManagementFirmwareBelowGeneration8) {
    write_machine();
    package("zunta.pkg", {{NVM_TYPE_ZUNTALIVEPATCH, patch(NVM_TYPE_ZUNTALIVEPATCH, 4)}}, GEN5_DEVICE_ID);
    const std::string zunta_versions = "\nZunta Firmware livepatch versions :\n"
                                       "Active livepatch version  : %s\n"
                                       "livepatch version on NVM  : N/A\n\n";
    auto shown = [&](const char* active) {
        char text[256];
        std::snprintf(text, sizeof text, zunta_versions.c_str(), active);
        return std::string(text);
    };
    const std::vector<CliCase> cases = {
        {{kGen5, "livepatch"}, 0, shown("N/A"), ""},
        {{kGen5, "livepatch", "update", "secure_fw", "zunta.pkg"}, 2, "",
         "\"secure_fw\" doesn't support on this hardware.\n"},
        {{kGen5, "livepatch", "activate", "Common_FW"}, 2, "", "\"Common_FW\" doesn't support on this hardware.\n"},
        {{kGen5, "livepatch", "update", "zunta.pkg"}, 0, "\"Zunta Firmware\" livepatch updated successfully.\n", ""},
        {{kGen5, "livepatch"}, 0, shown("2.0.0.4"), ""},
        {{kGen5, "livepatch", "deactivate", "ZUNTA_fw"}, 0, "\"Zunta Firmware\" livepatch deactivated successfully.\n",
         ""},
    };
    expect_cli_cases(cases, [this](const std::vector<std::string>& args) { return run(args); });
}

TEST_F(LivepatchCli, AdapterWithoutLivePatchesOrAnswers) {
    firmware().capability_ext_flags = 0x008;
    builder_.add_fault("fmsg.request", "0x0015", "a1.f0").error = 5;
    write_machine();
    const std::vector<CliCase> cases = {
        {{kGen8, "livepatch"}, 2, "", "Command doesn't support on this hardware.\n"},
        {{kGen5, "livepatch"}, 49, "",
         "Failed to query/configure the livepatch. Please check the qrelnvm.log file for more details.\n"},
    };
    expect_cli_cases(cases, [this](const std::vector<std::string>& args) { return run(args); });

    // A version query that fails, that the firmware refuses or whose reply is short shows every version as not
    // available and ends with its status; an activation stops at the query, and nothing is sent after it.
    firmware().capability_ext_flags = 0x400;
    bytes refused(LIVEPATCH_REPLY_SIZE, 0);
    refused[0] = 1;  // the error code
    refused[2] = 0xbe;
    refused[6] = LIVEPATCH_REPLY_SIZE;
    for (size_t at : {8, 40}) std::memcpy(&refused[at], "9.9.9.9", 7);
    refused[72] = 0x03;  // a patch in NVM and a running one
    bytes short_reply(refused.begin(), refused.end() - 1);
    short_reply[0] = 0;
    const struct {
        const char* reply;
        bytes answer;  // empty: the driver fails the request
        int32_t status;
    } replies[] = {{"driver error", {}, -41}, {"refused", refused, -1}, {"short", short_reply, -9}};
    for (const auto& c : replies) {
        SCOPED_TRACE(c.reply);
        builder_.machine().faults.clear();
        sim::FaultRule& query = builder_.add_fault("fmsg.request", "0x00be", "");
        query.error = 5;
        query.data = c.answer;
        builder_.add_fault("fmsg.request", "0x00bf").skip = 1000;  // counts the operations sent
        write_machine();
        const RunResult r = run({kGen8, "livepatch"});
        EXPECT_EQ(r.exit_code, exit_status(c.status));
        EXPECT_EQ(r.out, "\nCommon Firmware livepatch versions :\n"
                         "Active livepatch version  : N/A\nlivepatch version on NVM  : N/A\n"
                         "\nSecure Firmware livepatch versions :\n"
                         "Active livepatch version  : N/A\nlivepatch version on NVM  : N/A\n\n");
        const std::string before = work_.read("qrelnvm.log");
        const RunResult activate = run({kGen8, "livepatch", "activate", "common_fw"});
        EXPECT_EQ(activate.exit_code, 1);
        EXPECT_EQ(activate.out, "");
        EXPECT_EQ(activate.err, "activate livepatch operation failed. Please check the qrelnvm.log for more details.\n");
        EXPECT_NE(work_.read("qrelnvm.log").substr(before.size()).find("ERROR:livepatch query command failed.\n"),
                  std::string::npos);
        EXPECT_EQ(machine_after().faults.back().skip, 1000);
    }
}
