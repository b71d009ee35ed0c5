// backup on simulated adapters: what goes into the package, the forms, and the failures that leave no file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "device/board_table.h"
#include "device/nvm_methods.h"
#include "frontend/command_table.h"
#include "frontend/device_command.h"
#include "image/package_reader.h"
#include "image/package_verify.h"
#include "image/status_codes.h"
#include "image_test_util.h"
#include "tests/support/sim_fixture.h"

using namespace pkgkit;

namespace {

class Backup : public SimFixture {
protected:
    void SetUp() override {
        SimFixture::SetUp();
        setenv("USERNAME", "operator", 1);
    }
    void TearDown() override {
        unsetenv("USERNAME");
        SimFixture::TearDown();
    }
    void add_adapter(uint16_t device_id = BOARD_DEVICE_GEN8) {
        sim::AdapterSetup setup;
        setup.device_id = device_id;
        aid = builder.add_adapter_with_functions(setup, 1);
        name = builder.machine().functions.back().adapter_name();
        builder.set_option(aid, 5, 1, {0, 0, 0, 0}, {0x61, 0x16});
        builder.set_option(aid, 651, 1, {0, 0, 0, 0}, {0x62, 0x16});
        builder.set_option(aid, 652, 1, {0, 0, 0, 0}, {0x63, 0x16});
    }
    void nvm_items() {
        builder.add_nvm_item(aid, NVM_TYPE_PKGLOG, 0, 0, 0,
                             install_log({{"2026-01-01", "QR801 firmware", "225.0.1.0", "", "Success0"}}), 4096);
        builder.add_nvm_item(aid, NVM_TYPE_UPDATE, 0, 0, 0, bytes(64, 0x77), 8192);
        builder.add_nvm_item(aid, NVM_TYPE_ZUNTABOOT, 0, 0, 0, bin_image(BinImage{}), 1024);
        builder.add_nvm_item(aid, NVM_TYPE_SRTIMAGE, 0, 0, 0, marker_image(62, 0x01020304, 512));
        builder.add_nvm_item(aid, NVM_TYPE_SRTIMAGE, 1, 0, 0, marker_image(62, 0x01020305, 512));
        builder.add_nvm_item(aid, NVM_TYPE_SYSTEMCFG, 0, 0, 0, bytes(40, 0x11), 64);
        builder.add_nvm_item(aid, NVM_TYPE_CRASHDMPDATA, 0, 0, 0, bytes(32, 0x22), 64);
    }
    int32_t backup(const std::vector<std::string>& words, std::string* out = nullptr) {
        argument_table args = {};
        std::strcpy(args[0], "qrelnvm");
        std::strcpy(args[1], ("-dev=" + name).substr(0, 255).c_str());
        std::strcpy(args[2], "backup");
        for (size_t i = 0; i < words.size(); ++i) std::strcpy(args[3 + i], words[i].c_str());
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const int32_t status = qrelnvm_exec_device_command(name.c_str(), CMD_BACKUP, files, block,
                                                           static_cast<int>(3 + words.size()), args);
        const std::string o = testing::internal::GetCapturedStdout();
        testing::internal::GetCapturedStderr();
        if (out != nullptr) *out = o;
        return status;
    }
    bool file_exists(const std::string& file) { return std::ifstream(file).good(); }
    std::vector<manifest_item> package_items(const std::string& file, uint8_t** data, size_t* length) {
        EXPECT_EQ(qrelnvmLoadPkg(file.c_str(), data, length), 0);
        uint32_t count = 0;
        EXPECT_EQ(qrelnvmGetPkgItemCount(*data, *length, &count), 0);
        std::vector<manifest_item> items(count);
        if (count > 0) {
            EXPECT_EQ(qrelnvmGetPkgItems(*data, *length, count, items.data()), int32_t(count));
        }
        return items;
    }
    std::string text_prop(const uint8_t* pkg, size_t length, uint32_t type) {
        char text[256] = "";
        if (qrelnvmGetProp(pkg, length, type, text, sizeof text - 1) < 0) return "<none>";
        return text;
    }

    std::string aid, name;
    cli_option_block block;
    package_file_list files;
};

TEST_F(Backup, FullBackupHoldsThePrimaryItemsWithTheirData) {
    add_adapter();
    nvm_items();
    builder.machine().adapters[0].firmware.active_package_version = "225.0.7.0";
    ASSERT_EQ(discover(), 0);
    std::string out;
    ASSERT_EQ(backup({}, &out), 0);
    EXPECT_EQ(out, "Package file 000af7112230.pkg is generated from NVM contents\n\n");

    uint8_t* pkg = nullptr;
    size_t length = 0;
    const std::vector<manifest_item> items = package_items("000af7112230.pkg", &pkg, &length);
    EXPECT_EQ(qrelnvmVerifyPkg(pkg, length, nullptr), 0);
    // No install log, no secondary copy, no crash dump; the staging area without data.
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].entry.type, NVM_TYPE_UPDATE);
    EXPECT_EQ(items[0].entry.data_length, 0u);
    EXPECT_EQ(items[0].entry.length, 8192u);
    EXPECT_EQ(items[0].entry.location, 0u);
    uint32_t count = 0;
    nvm_dir_entry nvm[16];
    ASSERT_EQ(qrelnvmGetDir(name.c_str(), count, nvm, 16), 0);
    const nvm_dir_entry* expected[] = {&nvm[2], &nvm[3], &nvm[5]};
    for (int i = 0; i < 3; ++i) {
        const nvm_dir_entry& e = items[i + 1].entry;
        EXPECT_EQ(e.type, expected[i]->type);
        EXPECT_EQ(e.ordinal, 0);
        EXPECT_EQ(e.checksum, expected[i]->checksum);
        EXPECT_EQ(e.data_length, expected[i]->data_length);
        EXPECT_EQ(e.length, expected[i]->length);
        EXPECT_EQ(items[i + 1].directive, 0);
    }
    EXPECT_EQ(text_prop(pkg, length, 1), "QR801 firmware");
    EXPECT_EQ(text_prop(pkg, length, 5), "operator");
    EXPECT_EQ(text_prop(pkg, length, 9), "225.0.7.0");
    EXPECT_EQ(text_prop(pkg, length, 6).size(), std::string("2026-01-01 10:00:00Z").size());
    EXPECT_NE(text_prop(pkg, length, 12), "<none>");
    uint8_t ids[8] = {};
    EXPECT_EQ(qrelnvmGetProp(pkg, length, 2, ids, sizeof ids), 6);
    EXPECT_EQ(ids[4], 0x63);
    std::free(pkg);
}

TEST_F(Backup, ConfigurationFormAndArgumentRefusals) {
    add_adapter();
    nvm_items();
    ASSERT_EQ(discover(), 0);
    block.command_argument = "cfg.pkg";
    std::string out;
    ASSERT_EQ(backup({"cfg"}, &out), 0);
    uint8_t* pkg = nullptr;
    size_t length = 0;
    const std::vector<manifest_item> items = package_items("cfg.pkg", &pkg, &length);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].entry.type, NVM_TYPE_SYSTEMCFG);
    std::free(pkg);

    block.command_argument = "other.pkg";
    EXPECT_EQ(backup({"foo"}, &out), 15);
    EXPECT_EQ(out, "Error: Invalid Parameter value. Valid values are \"cfg\".\n");
    EXPECT_EQ(backup({"cfg", "x"}, &out), 15);
    EXPECT_EQ(out, "Error: Invalid syntax. Please run \"qrelnvm backup -h\" for help.\n");
    EXPECT_FALSE(file_exists("other.pkg"));
}

TEST_F(Backup, ConfigurationFormNeedsTheNewestHardware) {
    add_adapter(BOARD_DEVICE_GEN5);
    nvm_items();
    ASSERT_EQ(discover(), 0);
    std::string out;
    EXPECT_EQ(backup({"cfg"}, &out), 2);
    EXPECT_EQ(out, "Error: Parameter \"cfg\" does not have support on this hardware.\n");
    EXPECT_FALSE(file_exists("000af7112230.pkg"));
}

TEST_F(Backup, CorruptItemStopsTheBackupUnlessVerifyIsOff) {
    add_adapter();
    nvm_items();
    ASSERT_EQ(discover(), 0);
    sim::NvmImage image(machine_dir.path(), builder.machine().adapters[0]);
    ASSERT_TRUE(image.load());
    image.write_cut(2, 100, {0x42}, 1);  // the boot image no longer matches its CRC
    std::string out;
    EXPECT_EQ(backup({}, &out), HVCRETVAL_INVALID_CHECKSUM);
    EXPECT_EQ(out, "Failed to Backup NVM contents\n");
    EXPECT_FALSE(file_exists("000af7112230.pkg"));
    EXPECT_NE(log_text().find("qrelnvmVerifyItem(2) returned -26 for type 4"), std::string::npos);

    block.verify_items = 0;
    ASSERT_EQ(backup({}, &out), 0);
    uint8_t* pkg = nullptr;
    size_t length = 0;
    const std::vector<manifest_item> items = package_items("000af7112230.pkg", &pkg, &length);
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(pkg[items[1].entry.location + 100], 0x42);  // copied as it is
    std::free(pkg);
}

TEST_F(Backup, MissingOptionLeavesTheDeviceIdAlone) {
    add_adapter();
    builder.machine().adapters[0].options.pop_back();  // option 652
    nvm_items();
    unsetenv("USERNAME");
    ASSERT_EQ(discover(), 0);
    ASSERT_EQ(backup({}), 0);
    uint8_t* pkg = nullptr;
    size_t length = 0;
    package_items("000af7112230.pkg", &pkg, &length);
    uint8_t ids[8] = {};
    EXPECT_EQ(qrelnvmGetProp(pkg, length, 2, ids, sizeof ids), 2);
    EXPECT_EQ(ids[0], 0x61);
    EXPECT_EQ(ids[1], 0x16);
    EXPECT_EQ(text_prop(pkg, length, 5), "");  // USERNAME unset: no creator
    std::free(pkg);
    EXPECT_NE(log_text().find("Failed to get NVM cfg 652"), std::string::npos);
}

TEST_F(Backup, WriteFailuresAreNotReportedAsSuccess) {
    add_adapter();
    nvm_items();
    ASSERT_EQ(discover(), 0);
    // A property stream that cannot hold every property fails before any file is made.
    setenv("USERNAME", std::string(500, 'u').c_str(), 1);
    std::string out;
    EXPECT_LT(backup({}, &out), 0);
    EXPECT_EQ(out, "Failed to Backup NVM contents\n");
    EXPECT_FALSE(file_exists("000af7112230.pkg"));

    setenv("USERNAME", "operator", 1);
    block.command_argument = "/dev/full";  // every write fails, at the latest when the file closes
    EXPECT_LT(backup({}, &out), 0);
    EXPECT_EQ(out, "Failed to Backup NVM contents\n");
    block.command_argument = "no/such/folder/x.pkg";
    EXPECT_EQ(backup({}, &out), HVCRETVAL_FILE_OPEN_FAILURE);
}

TEST_F(Backup, DirectoryAndItemReadFailures) {
    add_adapter();
    nvm_items();
    builder.add_fault("wmi.method", "HLVN_NVRAMAccess.Read").error = 5;
    ASSERT_EQ(discover(), 0);
    std::string out;
    EXPECT_EQ(backup({}, &out), -5);
    EXPECT_EQ(out, "Failed to Backup NVM contents\n");
    EXPECT_NE(log_text().find("returned -5 for type 4"), std::string::npos);
    builder.machine().faults.clear();
    builder.add_fault("wmi.method", "HLVN_NVRAMAccess.GetDirectoryInfo").error = 7;
    ASSERT_EQ(discover(), 0);
    EXPECT_EQ(backup({}, &out), -7);
    EXPECT_EQ(out, "Failed to Backup NVM contents\n");
}

}  // namespace
