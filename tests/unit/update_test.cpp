// Functions of the update code on a simulated machine: the version decision, the install-log reader, the VPD
// keyword read, the MAC save and restore, and the firmware requests the installer and the reset make.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "device/fmsg_requests.h"
#include "image/nvm_types.h"
#include "tests/support/install_setup.h"
#include "tests/support/sim_fixture.h"
#include "update/device_reset.h"
#include "update/firmware_update.h"
#include "update/install_examine.h"
#include "update/install_log.h"
#include "update/mac_restore.h"

TEST(PackageWanted, VersionCompare) {
    struct Case {
        const char* nvm;
        const char* package;
        bool force, cfg, wanted;
    };
    const Case cases[] = {
        {"21.1.2.3", "1.0.0.0", false, false, true},   // numbering scheme changed
        {"218.0.1.0", "7.1.0.0", false, false, true},
        {"20.8.1.0", "1.0.0.0", false, false, false},
        {"224.1.30.0", "224.1.30.0", false, false, false},
        {"224.1.30.0", "224.1.30.1", false, false, true},
        {"224.1.30.0", "224.2", false, false, true},  // fields not given read as 0
        {"224.1.30.0", "224.1.29.9", false, false, false},
        {"224.1.30.0", "224.1.29.9", true, false, true},
        {"224.1.30.0", "224.1.30.0", false, true, true},
        {"", "", false, false, false},
        {"garbage", "1.0", false, false, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(qrelnvm_package_wanted(c.nvm, c.package, c.force, c.cfg), c.wanted) << c.nvm << " " << c.package;
}

TEST(InstallLogParse, FieldsOfLinesThatAreNotLivePatches) {
    const std::string text = "d\tPackage\t1.0\tx\tSuccess\tF\nd\tLive Patch\t9.9\tx\tSuccess\t0\nd\t\t2.0\n\ttoo short\n";
    char slots[4][INSTALL_LOG_SLOT_SIZE] = {};
    EXPECT_EQ(parse_install_log(2, text.c_str(), text.size(), slots, 4), 2);
    EXPECT_STREQ(slots[0], "1.0");
    EXPECT_STREQ(slots[1], "2.0");  // an empty field 1 still counts as a field
    // More lines than slots: the last slot holds the newest.
    std::string many;
    for (int i = 0; i < 600; ++i) many += "d\tPackage\t" + std::to_string(i) + "." + std::string(30, '9') + "\n";
    char few[2][INSTALL_LOG_SLOT_SIZE] = {};
    EXPECT_EQ(parse_install_log(2, many.c_str(), many.size(), few, 2), 600);
    EXPECT_EQ(std::string(few[1]), ("599." + std::string(30, '9')).substr(0, 23));
}

class UpdateSim : public SimFixture {
protected:
    std::string name;
    std::string adapter_with_log(const std::string& log) {
        const std::string id = add_single_function_adapter(name);
        if (!log.empty())
            builder.add_nvm_item(id, NVM_TYPE_PKGLOG, 0, 0, 0, std::vector<uint8_t>(log.begin(), log.end()), 4096);
        return id;
    }
};

TEST_F(UpdateSim, InstalledPackageVersion) {
    adapter_with_log(install_setup::log_line("224.1.30.0", "Success", '0') +
                     install_setup::log_line("224.1.31.0", "Failed", '0') +
                     install_setup::log_line("7.7", "Success", '0', "Live Patch"));
    ASSERT_EQ(discover(), 0);
    char version[INSTALL_LOG_SLOT_SIZE] = "unchanged";
    qrel_nvm_get_installed_pkg_version(name.c_str(), version);
    EXPECT_STREQ(version, "224.1.31.0");

    builder = sim::MachineBuilder();
    adapter_with_log("");
    ASSERT_EQ(discover(), 0);
    std::strcpy(version, "unchanged");
    qrel_nvm_get_installed_pkg_version(name.c_str(), version);
    EXPECT_STREQ(version, "unchanged");
}

TEST_F(UpdateSim, VpdKeyword) {
    const std::vector<uint8_t> with_section = {1,    0,   0,   0,   0x82, 2,   0,   'I', 'D', 0x90, 9,   0,
                                               'P',  'N', 3,   'P', '1',  '2', 'R', 'V', 1,   0,    0x78};
    const std::vector<uint8_t> no_section = {1, 0, 0, 0, 0x82, 2, 0, 'I', 'D', 0x78};
    const std::vector<uint8_t> truncated = {1, 0, 0, 0, 0x82, 0xFF, 0x7F, 'I', 'D'};
    struct Case {
        const char* label;
        std::vector<uint8_t> item;
        bool present;
        const char* keyword;
        int32_t status;
        const char* value;
    };
    const std::vector<Case> cases = {
        {"found", with_section, true, "PN", 0, "P12"},
        {"not in the section", with_section, true, "SN", 0, "N/A"},
        {"no read-only section", no_section, true, "PN", 0, "unchanged"},
        {"resource longer than the item", truncated, true, "PN", 0, "unchanged"},
        {"no VPD item", {}, false, "PN", 1, "unchanged"},
    };
    for (const Case& c : cases) {
        builder = sim::MachineBuilder();
        const std::string id = add_single_function_adapter(name);
        if (c.present) builder.add_nvm_item(id, NVM_TYPE_VPD, 0, 0, 0, c.item, 64);
        ASSERT_EQ(discover(), 0);
        char value[16] = "unchanged";
        EXPECT_EQ(qrel_nvm_get_vpd_keyword(name.c_str(), value, sizeof value, c.keyword), c.status) << c.label;
        EXPECT_STREQ(value, c.value) << c.label;
    }
}

TEST_F(UpdateSim, MacSaveSkipsZeroAndUnreadableFunctions) {
    const std::string id = add_single_function_adapter(name);
    builder.set_option(id, 1, 1, {1, 0, 0, 0}, std::vector<uint8_t>(8, 0));  // function 1: zero address
    builder.set_option(id, 1, 1, {2, 0, 0, 0}, sim::mac_option_value({0x00, 0x0a, 0xf7, 0x11, 0x22, 0x32}));
    ASSERT_EQ(discover(), 0);
    qrel_nvm_save_mac(name.c_str());
    EXPECT_TRUE(g_saved_mac_valid);
    ASSERT_EQ(g_saved_macs.size(), 2u);  // functions 3 to 15 have no address and are left out
    EXPECT_EQ(g_saved_macs[0].function_index, 0);
    EXPECT_STREQ(g_saved_macs[0].mac_text, "00-0a-f7-11-22-30");
    EXPECT_EQ(g_saved_macs[1].function_index, 2);
    EXPECT_STREQ(g_saved_macs[1].mac_text, "00-0a-f7-11-22-32");

    // Nothing changed: nothing written, nothing flushed.
    EXPECT_EQ(qrel_nvm_apply_mac(), 0);
    EXPECT_EQ(exec_count("SetNvmOpt"), 0);
    EXPECT_EQ(exec_count("FlushNvm"), 0);
    EXPECT_EQ(qrel_nvm_apply_mac(), 1);  // the list was emptied
}

TEST_F(UpdateSim, FunctionChecksAfterAResetNeverPassOverNothing) {
    add_single_function_adapter(name);
    ASSERT_EQ(discover(), 0);
    const struct {
        const char* label;
        std::string device;
        int pf_count;
    } cases[] = {
        {"no function counted", name, 0},
        {"more functions counted than found", name, 2},
        {"adapter not found", "no such adapter", 1},
    };
    pf_vf_counts none_before;
    none_before.pfs = {pf_vf_count{true, 0}};
    for (const auto& c : cases) {
        int loaded = 0;
        uint32_t vf_loaded = 0;
        EXPECT_NE(qrel_nvm_check_pf_status(c.device.c_str(), c.pf_count, loaded, 100), 0) << c.label;
        EXPECT_NE(qrel_nvm_check_vf_status(c.device.c_str(), c.pf_count, none_before, vf_loaded, 100), 0) << c.label;
    }
}

TEST_F(UpdateSim, FirmwareRequestAnswerLengths) {
    add_single_function_adapter(name);
    builder.add_fault("wmi.answer", "HLVN_HwDeviceAccess.FmsgPt.msg_length").value = 0;
    builder.machine().faults.back().has_value = true;
    builder.machine().faults.back().times = 1;
    builder.machine().faults.back().skip = 1;  // the second request
    sim::FaultRule& long_answer = builder.add_fault("fmsg.request", "0x0015");
    long_answer.data = std::vector<uint8_t>(FUNC_QCAPS_RESPONSE_SIZE + 1, 0);
    long_answer.times = 1;
    ASSERT_EQ(discover(), 0);
    uint8_t caps[FUNC_QCAPS_RESPONSE_SIZE];
    EXPECT_EQ(qrel_nvm_query_func_caps(name.c_str(), caps), -9);  // more than asked for: refused, not cut
    EXPECT_EQ(qrel_nvm_query_func_caps(name.c_str(), caps), -9);  // no answer
    EXPECT_EQ(qrel_nvm_query_func_caps(name.c_str(), caps), 0);
}

TEST_F(UpdateSim, LiveUpdateCapability) {
    struct Case {
        const char* label;
        int option;  // -1: none set
        uint32_t caps, ext;
        uint16_t cfg;
        int32_t status;
        uint8_t capable;
    };
    const Case cases[] = {
        {"option off", 0, 1u << 22, 0, 1u << 9, -140, 0},
        {"no option", -1, 1u << 22, 0, 1u << 9, -140, 0},
        {"capable", 1, 1u << 22, 0, 0, 0, 1},
        {"configuration decides: no", 1, 1u << 22, 1u << 3, 0, 0, 0},
        {"configuration decides: yes", 1, 0, 1u << 3, 1u << 9, 0, 1},
        {"not capable", 1, 0, 0, 1u << 9, 0, 0},
    };
    for (const Case& c : cases) {
        builder = sim::MachineBuilder();
        const std::string id = add_single_function_adapter(name);
        if (c.option >= 0) builder.set_option(id, 917, 0, {0, 0, 0, 0}, {static_cast<uint8_t>(c.option)});
        sim::FirmwareState& fw = builder.machine().adapters[0].firmware;
        fw.capability_flags = c.caps;
        fw.capability_ext_flags = c.ext;
        fw.config_flags = c.cfg;
        ASSERT_EQ(discover(), 0);
        uint8_t capable = 0;
        EXPECT_EQ(qrel_nvm_get_live_update_cap(name.c_str(), 0, 0, 0, 0, capable, true), c.status) << c.label;
        EXPECT_EQ(capable, c.capable) << c.label;
        if (c.status == -140) {
            EXPECT_EQ(exec_count("FmsgPt"), 0) << c.label;
        }
    }
}

TEST_F(UpdateSim, DriverFailureAtTheUpdateAreaSaysAccessDeniedOnlyForItsDeviceId) {
    add_single_function_adapter(name);
    builder.add_fault("wmi.method", "HLVN_NVRAMAccess.GetDirectoryInfo").error = 0;  // failure without a code
    ASSERT_EQ(discover(), 0);
    const uint8_t package[16] = {};
    for (uint16_t device_id : {ACCESS_DENIED_DEVICE_ID, static_cast<uint16_t>(0x1661)}) {
        int32_t problem = 0, reset_required = 0;
        testing::internal::CaptureStdout();
        EXPECT_EQ(qrelnvm_install_package(name.c_str(), package, sizeof package, &problem, &reset_required, 0,
                                          device_id),
                  -41);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out, device_id == ACCESS_DENIED_DEVICE_ID ? "Access Denied. Please retry later.\n" : "");
        EXPECT_EQ(problem, -1);
    }
    EXPECT_EQ(exec_count("Modify"), 0);
}

TEST_F(UpdateSim, InstallLogWriteStaysInsideAnOddRoom) {
    std::string log = install_setup::log_line("1.0", "Success", 'F');
    log.resize(61, 'x');
    const std::string id = add_single_function_adapter(name);
    builder.add_nvm_item(id, NVM_TYPE_PKGLOG, 0, 0, 0, std::vector<uint8_t>(log.begin(), log.end()), 62);
    ASSERT_EQ(discover(), 0);
    EXPECT_EQ(qrelnvm_report_install_log(name.c_str(), nullptr, 0), 0);
}
