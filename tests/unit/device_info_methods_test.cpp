// The device information methods on a simulated adapter: versions, properties, temperatures, PCIe counters and
// backup power, and their failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "device/device_info.h"
#include "image/status_codes.h"
#include "tests/support/sim_fixture.h"

namespace {

constexpr int32_t FAILED = HVCRETVAL_DEVICE_DRIVER_INTERFACE_FAILURE;

class InfoMethods : public SimFixture {
protected:
    void SetUp() override {
        SimFixture::SetUp();
        add_single_function_adapter(name);
    }
    sim::DeviceInfoState& info() { return builder.machine().adapters[0].info; }
    const char* adapter() const { return name.c_str(); }
    std::string name;
};

TEST_F(InfoMethods, VersionAnswerGivesTextFlagsAndValidByte) {
    sim::FirmwareState& fw = builder.machine().adapters[0].firmware;
    const uint8_t version[4] = {218, 1, 30, 0};
    std::copy(version, version + 4, fw.fw_version);
    fw.version_flags = 0x8000;
    start();
    char text[32] = "x";
    ASSERT_EQ(qrel_nvm_get_fw_version_str(adapter(), text), 0);
    EXPECT_STREQ(text, "218.1.30.0");
    uint8_t secure_boot = 0, secure_update = 7;  // a clear bit leaves its flag as it was
    ASSERT_EQ(qrel_nvm_get_ver_flags(adapter(), secure_boot, secure_update), 0);
    EXPECT_EQ(secure_boot, 1);
    EXPECT_EQ(secure_update, 7);
    ASSERT_EQ(qrel_nvm_check_fid_ver_get(adapter(), 0, 0, 0, 3), 0);
    EXPECT_NE(log_text().find("FID (0x3) VER_GET success and valid bit (0x1)"), std::string::npos);
}

TEST_F(InfoMethods, ShortVersionAnswerIsNeverReadBeyond) {
    // 16 bytes hold the version but not the flags at 24 nor the valid byte at 175.
    const struct {
        size_t length;
        int32_t version, flags, fid;
    } cases[] = {{16, 0, HVCRETVAL_INVALID_DATA_LENGTH, HVCRETVAL_INVALID_DATA_LENGTH},
                 {28, 0, 0, HVCRETVAL_INVALID_DATA_LENGTH},
                 {15, HVCRETVAL_INVALID_DATA_LENGTH, HVCRETVAL_INVALID_DATA_LENGTH, HVCRETVAL_INVALID_DATA_LENGTH}};
    for (const auto& c : cases) {
        builder.machine().faults.clear();
        builder.add_fault("wmi.answer", "HLVN_FwCoredump.CoredumpVerGet.buffer").data = std::vector<uint8_t>(c.length, 1);
        start();
        char text[32] = "";
        uint8_t a = 0, b = 0;
        EXPECT_EQ(qrel_nvm_get_fw_version_str(adapter(), text), c.version) << c.length;
        EXPECT_EQ(qrel_nvm_get_ver_flags(adapter(), a, b), c.flags) << c.length;
        EXPECT_EQ(qrel_nvm_check_fid_ver_get(adapter(), 0, 0, 0, 0), c.fid) << c.length;
    }
}

TEST_F(InfoMethods, FailedMethodsGiveTheDriverErrorUnchanged) {
    builder.add_fault("wmi.method", "HLVN_FwCoredump.CoredumpVerGet").error = 16;
    builder.add_fault("wmi.method", "HLVN_ExtendedStats.QueryPcieStats").error = 7;
    builder.add_fault("wmi.method", "HLVN_HwDeviceAccess.Bar0Read32").error = 5;
    start();
    uint8_t a = 0, b = 0;
    EXPECT_EQ(qrel_nvm_get_ver_flags(adapter(), a, b), 16);
    uint32_t words = 0, value = 0;
    uint64_t counters[PCIE_COUNTER_COUNT] = {};
    EXPECT_EQ(qrel_nvm_query_pcie_stats(adapter(), 0, 0, 0, 0, words, counters), 7);
    EXPECT_EQ(qrel_nvm_read_hw_reg(adapter(), 0x1002, value), 5);
}

TEST_F(InfoMethods, TaggedAddressChoosesTheSpace) {
    info().pci_config[0x1000] = 0x11;
    builder.machine().adapters[0].registers[0x1000] = 0x22;
    info().bar0[0x1000] = 0x33;
    start();
    const struct {
        uint32_t address;
        const char* method;
        uint32_t value;
    } cases[] = {{0x1000, "PCICfgRead32", 0x11}, {0x1001, "ReadReg32", 0x22}, {0x1002, "Bar0Read32", 0x33},
                 {0x1003, "Bar0Read32", 0x33}};
    for (const auto& c : cases) {
        uint32_t value = 0;
        ASSERT_EQ(qrel_nvm_read_hw_reg(adapter(), c.address, value), 0) << c.address;
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(exec_param(c.method, "offset"), 0x1000u);
    }
}

TEST_F(InfoMethods, PropertyClassesAnswerFromTheAdapter) {
    info().state_valid = 1;
    info().slot_status = 0x05;
    builder.machine().adapters[0].firmware.supported_speeds = 0x12345678;
    builder.machine().adapters[0].firmware.supported_pam4_speeds = 0x00010007;
    builder.machine().adapters[0].firmware.active_package_version = "225.1.120.0 \xc3\xa9";
    start();
    uint8_t record[PROVISIONED_STATE_SIZE];
    std::memset(record, 0xAA, sizeof record);
    ASSERT_EQ(qrel_nvm_get_provisioned_state(adapter(), record), 0);
    const uint8_t expected[PROVISIONED_STATE_SIZE] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 5, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(record, expected, sizeof record), 0);
    uint16_t speeds = 0, pam4 = 0;
    ASSERT_EQ(qrel_nvm_get_supported_speeds(adapter(), speeds, pam4), 0);
    EXPECT_EQ(speeds, 0x5678);
    EXPECT_EQ(pam4, 0x0007);
    char text[256];
    ASSERT_EQ(qrel_nvm_get_pkg_version(adapter(), text, sizeof text), 0);
    EXPECT_STREQ(text, "225.1.120.0 \xc3\xa9");
    char small[5];
    ASSERT_EQ(qrel_nvm_get_pkg_version(adapter(), small, sizeof small), 0);
    EXPECT_STREQ(small, "225.");
}

TEST_F(InfoMethods, PackageVersionFailures) {
    builder.machine().adapters[0].firmware.active_package_version = "";
    start();
    char text[256] = "";
    EXPECT_EQ(qrel_nvm_get_pkg_version(adapter(), text, sizeof text), HVCRETVAL_FAILURE);
    builder.add_fault("wmi.property", "HLVN_NVRAMPackage");
    start();
    EXPECT_EQ(qrel_nvm_get_pkg_version(adapter(), text, sizeof text), FAILED);
}

TEST_F(InfoMethods, TemperatureCopyIsBoundedByRecordAndAnswer) {
    info().temperature = {1, 2, 3, 4, 5, 6, 7, 8, 45, 52, 38, 0, 109, 116, 102, 0, 99, 99};
    start();
    uint8_t record[17];
    std::memset(record, 0xEE, sizeof record);
    ASSERT_EQ(qrel_nvm_get_device_temperature(adapter(), 0, 0, 0, 0, record, 16), 0);
    EXPECT_EQ(record[8], 45);
    EXPECT_EQ(record[15], 0);
    EXPECT_EQ(record[16], 0xEE);  // beyond the record's size: untouched

    info().temperature = {1, 2, 3};
    start();
    std::memset(record, 0xEE, sizeof record);
    size_t copied = 0;
    ASSERT_EQ(qrel_nvm_get_device_temperature(adapter(), 0, 0, 0, 0, record, 16, &copied), 0);
    EXPECT_EQ(copied, 3u);
    EXPECT_EQ(record[2], 3);
    EXPECT_EQ(record[3], 0xEE);  // only what arrived

    info().temperature.clear();
    start();
    EXPECT_EQ(qrel_nvm_get_device_temperature(adapter(), 0, 0, 0, 0, record, 16), HVCRETVAL_INVALID_LENGTH_PARAMETER);
    builder.add_fault("wmi.property", "HLVN_DeviceTemperature");
    start();
    EXPECT_EQ(qrel_nvm_get_device_temperature(adapter(), 0, 0, 0, 0, record, 16), FAILED);
}

TEST_F(InfoMethods, PcieCountersAreLittleEndianAndBounded) {
    std::vector<uint64_t> counters;
    for (uint64_t i = 0; i < 14; ++i) counters.push_back(0x0102030405060708ULL + i);
    info().pcie_counters = counters;
    start();
    uint32_t words = 0;
    uint64_t got[PCIE_COUNTER_COUNT + 1] = {};
    got[PCIE_COUNTER_COUNT] = 77;
    ASSERT_EQ(qrel_nvm_query_pcie_stats(adapter(), 0, 0, 0, 0, words, got), 0);
    EXPECT_EQ(words, 28u);  // 112 bytes
    EXPECT_EQ(got[0], 0x0102030405060708ULL);
    EXPECT_EQ(got[11], 0x0102030405060713ULL);
    EXPECT_EQ(got[12], 77u);

    const struct {
        size_t count;
        int32_t status;
    } shorter[] = {{0, FAILED}, {11, HVCRETVAL_INVALID_DATA_LENGTH}};
    for (const auto& c : shorter) {
        info().pcie_counters.assign(c.count, 1);
        start();
        EXPECT_EQ(qrel_nvm_query_pcie_stats(adapter(), 0, 0, 0, 0, words, got), c.status) << c.count;
    }

    // A length of almost 4 GiB in the answer: only the counters' bytes are taken, the word count follows it.
    info().pcie_counters = counters;
    sim::FaultRule& long_length =
        builder.add_fault("wmi.answer", "HLVN_ExtendedStats.QueryPcieStats.pcie_qstats_length");
    long_length.has_value = true;
    long_length.value = 0xFFFFFFF0u;
    start();
    ASSERT_EQ(qrel_nvm_query_pcie_stats(adapter(), 0, 0, 0, 0, words, got), 0);
    EXPECT_EQ(words, 0x3FFFFFFCu);
    EXPECT_EQ(got[11], 0x0102030405060713ULL);
}

TEST_F(InfoMethods, BackupPowerReadWriteAndPartialRead) {
    start();
    const uint32_t words[BACKUP_POWER_WORDS] = {2, 2500, 30000, 2, 1, 90};
    ASSERT_EQ(qrel_nvm_set_backup_power(adapter(), 0, 0, 0, 0, words), 0);
    uint32_t got[BACKUP_POWER_WORDS] = {};
    ASSERT_EQ(qrel_nvm_get_backup_power(adapter(), 0, 0, 0, 0, got), 0);
    EXPECT_EQ(std::memcmp(got, words, sizeof got), 0);
    // The load and the backup time are measured by the adapter: a write that changes them is refused.
    for (size_t measured : {1, 2}) {
        uint32_t changed[BACKUP_POWER_WORDS];
        std::memcpy(changed, words, sizeof changed);
        changed[measured] += 1;
        EXPECT_EQ(qrel_nvm_set_backup_power(adapter(), 0, 0, 0, 0, changed), 2) << measured;
    }
    ASSERT_EQ(qrel_nvm_get_backup_power(adapter(), 0, 0, 0, 0, got), 0);
    EXPECT_EQ(std::memcmp(got, words, sizeof got), 0);

    const uint32_t all_ones[BACKUP_POWER_WORDS] = {1, 0xFFFFFFFFu, 0, 0, 0, 0};
    EXPECT_EQ(qrel_nvm_set_backup_power(adapter(), 0, 0, 0, 0, all_ones), FAILED);
    EXPECT_EQ(exec_count("SetPowerInformation"), 3);

    builder.add_fault("wmi.get", "bkup_time_milli_seconds");
    builder.machine().adapters[0].info.backup_power[0] = 5;
    start();
    uint32_t partial[BACKUP_POWER_WORDS] = {9, 9, 9, 9, 9, 9};
    EXPECT_EQ(qrel_nvm_get_backup_power(adapter(), 0, 0, 0, 0, partial), FAILED);
    EXPECT_EQ(partial[0], 5u);
    EXPECT_EQ(partial[2], 9u);
}

}  // namespace
