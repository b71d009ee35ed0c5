// The per-adapter executor's NVM commands on simulated adapters: list, verify, view, devid, temperatures and
// PCIe counters.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "frontend/command_table.h"
#include "frontend/device_command.h"
#include "frontend/dir_listing.h"
#include "image/status_codes.h"
#include "image_test_util.h"
#include "tests/support/sim_fixture.h"

using namespace pkgkit;

namespace {

class NvmCommands : public SimFixture {
protected:
    void SetUp() override {
        SimFixture::SetUp();
        aid = add_single_function_adapter(name);
    }
    // A healthy NVM: install log, boot image, VPD, both SBI copies and the system configuration.
    void healthy_nvm() {
        builder.add_nvm_item(aid, NVM_TYPE_PKGLOG, 0, 0, 0,
                             install_log({{"2026-01-01", "Install", "225.0.1.0", "", "Success"}}), 4096);
        builder.add_nvm_item(aid, NVM_TYPE_ZUNTABOOT, 0, 0, 0, bin_image(BinImage{}), 1024);
        VpdImage vpd;
        vpd.read_only = {{"PN", text_bytes("QR801")}, {"SN", text_bytes("S1234")}};
        builder.add_nvm_item(aid, NVM_TYPE_VPD, 0, 0, 0, vpd_item(vpd), 512);
        builder.add_nvm_item(aid, NVM_TYPE_SRTIMAGE, 0, 0, 0, marker_image(62, 0x01020304, 512));
        builder.add_nvm_item(aid, NVM_TYPE_SRTIMAGE, 1, 0, 0, marker_image(62, 0x01020305, 512));
        builder.add_nvm_item(aid, NVM_TYPE_SYSTEMCFG, 0, 0, 0, bytes(40, 0x11), 64);
    }
    int32_t exec(int index, std::string* out = nullptr, std::string* err = nullptr) {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const int32_t status = qrelnvm_exec_device_command(name.c_str(), index, files, block, 3, args);
        const std::string o = testing::internal::GetCapturedStdout(), e = testing::internal::GetCapturedStderr();
        if (out != nullptr) *out = o;
        if (err != nullptr) *err = e;
        return status;
    }
    // Rewrites one entry of the adapter's directory as the firmware would hand it out.
    void edit_entry(size_t index, const std::function<void(nlohmann::json&)>& edit) {
        const std::string path = machine_dir.path() + "/nvm/" + aid + ".json";
        std::ifstream in(path);
        nlohmann::json j = nlohmann::json::parse(in);
        edit(j["entries"][index]);
        std::ofstream(path, std::ios::trunc) << j.dump();
    }

    std::string aid, name;
    cli_option_block block;
    package_file_list files;
    argument_table args = {};
};

TEST_F(NvmCommands, VerifyPassesOnAHealthyNvm) {
    healthy_nvm();
    start();
    std::string out;
    ASSERT_EQ(exec(CMD_VERIFY, &out), 0);
    EXPECT_EQ(out, "Verifying the NVM components\nAll the NVM components are verified successfully\n");
    block.verbosity = 1;
    ASSERT_EQ(exec(CMD_VERIFY, &out), 0);
    // The header once, then one row per checked item (without the item column).
    EXPECT_EQ(out.find("Verifying the NVM components\ntype         ord.ext"), 0u) << out;
    EXPECT_NE(out.find("zuntaBoot      0.0       352/1024"), std::string::npos) << out;
}

TEST_F(NvmCommands, WalkEndsWithItemNotFoundWhenNothingIsTaken) {
    builder.add_nvm_item(aid, NVM_TYPE_UNUSED, 0, 0, 0, {}, 64);
    start();
    std::string out;
    EXPECT_EQ(exec(CMD_VERIFY, &out), HVCRETVAL_ITEM_NOT_FOUND);
    EXPECT_EQ(out, "Verifying the NVM components\n");
    block.dir_type = NVM_TYPE_VPD;
    EXPECT_EQ(exec(CMD_VIEW, &out), HVCRETVAL_ITEM_NOT_FOUND);
}

TEST_F(NvmCommands, DuplicateIdentityIsRefused) {
    healthy_nvm();
    start();
    edit_entry(5, [](nlohmann::json& e) {
        e["type"] = NVM_TYPE_SRTIMAGE;
        e["ordinal"] = 1;
    });
    // Verify finds the first of two entries with the same identity when it checks the second.
    block.dir_type = NVM_TYPE_SRTIMAGE;
    EXPECT_EQ(exec(CMD_VERIFY), HVCRETVAL_DUPLICATE_ITEM);
}

TEST_F(NvmCommands, ShortVpdItemShowsNothing) {
    builder.add_nvm_item(aid, NVM_TYPE_VPD, 0, 0, 0, {1, 2, 3}, 16);
    start();
    std::string out;
    block.dir_type = NVM_TYPE_VPD;
    block.verbosity = 2;
    ASSERT_EQ(exec(CMD_VIEW, &out), 0);
    EXPECT_EQ(out.find("VPD Image Version"), std::string::npos) << out;
}

TEST_F(NvmCommands, ShortReadIsAFailure) {
    healthy_nvm();
    // The driver answers two bytes of every item read.
    builder.add_fault("wmi.answer", "HLVN_NVRAMAccess.Read.buffer").data = {0xFF, 0xFF};
    start();
    block.dir_type = NVM_TYPE_ZUNTABOOT;
    EXPECT_EQ(exec(CMD_VERIFY), HVCRETVAL_INVALID_DATA_LENGTH);
    block.dir_type = NVM_TYPE_PKGLOG;
    std::string out;
    EXPECT_EQ(exec(CMD_VIEW, &out), HVCRETVAL_INVALID_DATA_LENGTH);
    EXPECT_EQ(out.find("2026"), std::string::npos) << out;
}

TEST_F(NvmCommands, DirectoryFailureIsReturnedWithTheDebugLine) {
    builder.add_fault("wmi.method", "HLVN_NVRAMAccess.GetDirectoryInfo").error = 5;
    start();
    std::string out;
    block.debug = 1;
    EXPECT_EQ(exec(CMD_LIST, &out), -5);
    EXPECT_EQ(out, "qrelnvmGetDir(" + name + ") returned -5\n");
}

TEST_F(NvmCommands, DeviceIdsTemperaturesAndCounters) {
    sim::DeviceInfoState& info = builder.machine().adapters[0].info;
    info.temperature = {0, 0, 0, 0, 0, 0, 0, 0, 45, 52, 38, 0x04, 30, 116, 102, 0};
    ASSERT_EQ(discover(), 0);
    std::string out, err;
    ASSERT_EQ(exec(CMD_DEVID, &out), 0);
    EXPECT_EQ(out,
              "PCI VendorID         : 1f3a\nPCI DeviceID         : 1661\nPCI Subsys VendorID  : 1f3a\n"
              "PCI Subsys DeviceID  : 8002\nPCI Device Name      : 0000:3b:00.0\n\n");
    ASSERT_EQ(exec(CMD_DEVICE_TEMPERATURE, &out), 0);
    EXPECT_EQ(out,
              "Device Temperature         : 45 Celsius\nPHY Temperature            : 52 Celsius\n"
              "Optical Module Temperature : N/A\n");
    ASSERT_EQ(exec(CMD_PCIE_COUNTERS, &out), 0);
    EXPECT_EQ(out.find("PCIe Counters:\nPhysical Layer Receiver Errors           : 3\n"), 0u) << out;
    EXPECT_NE(out.find("Recovery Histogram                       : 2\n"), std::string::npos);
    EXPECT_EQ(exec(36, &out, &err), -1);
    EXPECT_EQ(err, "command not supported: 36\n");
    EXPECT_EQ(exec(1, &out, &err), -1);
}

TEST_F(NvmCommands, OffsetTemperaturesAndCounterBounds) {
    sim::DeviceInfoState& info = builder.machine().adapters[0].info;
    info.temperature = {0, 0, 0, 0, 0, 0, 0, 0, 45, 52, 38, 0x12, 30, 116, 102, 0};
    info.pcie_counters.assign(20, 9);
    ASSERT_EQ(discover(), 0);
    std::string out, err;
    ASSERT_EQ(exec(CMD_DEVICE_TEMPERATURE, &out), 0);
    EXPECT_EQ(out,
              "Device Temperature         : -34 Celsius\nPHY Temperature            : N/A\n"
              "Optical Module Temperature : 38 Celsius\n");
    ASSERT_EQ(exec(CMD_PCIE_COUNTERS, &out), 0);
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 13);  // the title and twelve counters
    builder.add_fault("wmi.method", "HLVN_ExtendedStats.QueryPcieStats").error = 16;
    ASSERT_EQ(discover(), 0);
    EXPECT_EQ(exec(CMD_PCIE_COUNTERS, &out, &err), 16);
    EXPECT_EQ(err, "Error: Failed to query pcie counters\n");
}

TEST(DirSort, ComparesThreeWayUnderTheKeys) {
    nvm_dir_entry a{}, b{};
    a.location = 0xF0000000u;
    b.location = 0x10;
    set_dir_sort_keys("l");
    // A subtraction would wrap to a negative number here.
    EXPECT_GT(compare_dir_entries(&a, &b), 0);
    set_dir_sort_keys("L");
    EXPECT_LT(compare_dir_entries(&a, &b), 0);
    set_dir_sort_keys("xo");
    EXPECT_EQ(compare_dir_entries(&a, &b), 0);
    set_dir_sort_keys("");
    EXPECT_EQ(compare_dir_entries(&a, &b), 0);
    a.type = 3;
    b.type = 3;
    a.data_length = 5;
    set_dir_sort_keys("tD");
    EXPECT_LT(compare_dir_entries(&a, &b), 0);
}

TEST(DirOverlap, IsAnIntervalIntersection) {
    auto row = [](uint32_t location, uint32_t length, uint16_t type = 3) {
        nvm_dir_entry e{};
        e.type = type;
        e.location = location;
        e.length = length;
        return e;
    };
    const struct {
        nvm_dir_entry rows[2];
        bool overlap;
    } cases[] = {
        {{row(0, 100), row(50, 100)}, true},
        {{row(0, 100), row(100, 100)}, false},
        {{row(0, 1000), row(10, 10)}, true},                  // the first holds the second
        {{row(0xFFFFFF00u, 0x200), row(0, 0x10)}, false},     // no wrap past 4 GiB
        {{row(0xFFFFFF00u, 0x200), row(0xFFFFFFF0u, 4)}, true},
        {{row(0, 100), row(50, 100, 0)}, false},              // unused rows do not count
        {{row(0, 0), row(0, 100)}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(check_dir_overlap(0, 2, c.rows), c.overlap);
}

}  // namespace
