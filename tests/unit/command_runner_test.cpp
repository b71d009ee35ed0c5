// The command runner on simulated adapters: the record a device command runs on, and one pass per adapter.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "device/adapter_pfs.h"
#include "device/device_record.h"
#include "device/selection.h"
#include "frontend/command_check.h"
#include "frontend/command_table.h"
#include "update/command_runner.h"

namespace {

// Records of adapters by key, with their function numbers, in enumeration order.
void set_records(const std::vector<std::pair<const char*, uint32_t>>& records) {
    qrel_nvm_clear_device_records();
    for (const auto& r : records) {
        device_record& d = g_device_records[g_device_count];
        std::snprintf(d.adapter_key, sizeof d.adapter_key, "%s", r.first);
        d.function = r.second;
        std::snprintf(d.adapter_name, sizeof d.adapter_name, "%s.f%u#%d", r.first, r.second, g_device_count);
        ++g_device_count;
    }
    qrel_nvm_build_adapter_table();
    selection_mode = SELECT_BY_NAME;
}

std::vector<std::string> g_calls;
std::vector<int32_t> g_results;

int32_t recording_executor(const char* adapter, int, const package_file_list&, cli_option_block&, int,
                           const argument_table&) {
    g_calls.push_back(adapter);
    const int32_t r = g_results.empty() ? 0 : g_results.front();
    if (!g_results.empty()) g_results.erase(g_results.begin());
    return r;
}

struct RunnerOutcome {
    int32_t result;
    std::string out, err;
};

RunnerOutcome run_command(const char* selector, int index, std::vector<int32_t> results) {
    g_calls.clear();
    g_results = std::move(results);
    package_file_list files;
    cli_option_block block;
    static argument_table args = {};
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    RunnerOutcome r;
    r.result = qrelnvm_run_device_command(selector, index, files, block, 2, args, &recording_executor,
                                          &qrelnvm_print_command_error);
    r.out = testing::internal::GetCapturedStdout();
    r.err = testing::internal::GetCapturedStderr();
    return r;
}

}  // namespace

TEST(FindDeviceRecord, FunctionZeroElseLowestFunction) {
    set_records({{"aaa", 2}, {"bbb", 3}, {"aaa", 0}, {"bbb", 1}, {"bbb", 1}, {"ccc", 5}});
    device_record r{};
    ASSERT_EQ(qrel_nvm_find_device_record("aaa", r), 0);
    EXPECT_STREQ(r.adapter_name, "aaa.f0#2");
    ASSERT_EQ(qrel_nvm_find_device_record("bbb", r), 0);
    EXPECT_STREQ(r.adapter_name, "bbb.f1#3");  // the first of equals
    ASSERT_EQ(qrel_nvm_find_device_record("ccc", r), 0);
    EXPECT_STREQ(r.adapter_name, "ccc.f5#5");
    EXPECT_EQ(qrel_nvm_find_device_record("ddd", r), 17);
    set_records({});
    EXPECT_EQ(qrel_nvm_find_device_record("", r), 17);
}

TEST(RunDeviceCommand, OnePassPerAdapterWithHeaders) {
    set_records({{"aaa", 1}, {"bbb", 0}, {"aaa", 0}});
    const RunnerOutcome r = run_command(nullptr, CMD_DEVICE_TEMPERATURE, {0, 7});
    EXPECT_EQ(g_calls, (std::vector<std::string>{"aaa.f0#2", "bbb.f0#1"}));
    EXPECT_EQ(r.out,
              "\n\nDevice #1\n---------\nDevice: aaa.f0#2\n"
              "\n\nDevice #2\n---------\nDevice: bbb.f0#1\n");
    EXPECT_EQ(r.result, 7);  // the last pass's result
    EXPECT_EQ(r.err, "Error: Failed to query the device information.\n");
}

TEST(RunDeviceCommand, UnsupportedAdapterResultsAreQuietOnlyWithSeveralPasses) {
    set_records({{"aaa", 0}, {"bbb", 0}});
    for (int32_t status : {-50, -51, -52, -53}) {
        const RunnerOutcome several = run_command(nullptr, CMD_DEVICE_TEMPERATURE, {status, 0});
        EXPECT_EQ(several.err, "") << status;
        EXPECT_EQ(several.result, 0);
    }
    const RunnerOutcome other = run_command(nullptr, CMD_DEVICE_TEMPERATURE, {-54, -49});
    EXPECT_EQ(other.err, "Error: Failed to query the device information.\nError: Failed to query the device information.\n");
    const RunnerOutcome one = run_command("bbb.f0#1", CMD_DEVICE_TEMPERATURE, {-51});
    EXPECT_EQ(g_calls, std::vector<std::string>{"bbb.f0#1"});
    EXPECT_EQ(one.out, "\n\nDevice #1\n---------\nDevice: bbb.f0#1\n");
    EXPECT_EQ(one.err, "Error: Failed to query the device information.\n");
    EXPECT_EQ(one.result, -51);
}

TEST(RunDeviceCommand, SelectorNotFoundAndNoAdapters) {
    set_records({{"aaa", 0}});
    const RunnerOutcome missing = run_command("nosuch", CMD_PCIE_COUNTERS, {});
    EXPECT_EQ(missing.result, 17);
    EXPECT_TRUE(g_calls.empty());
    EXPECT_EQ(missing.out, "");

    set_records({});
    const RunnerOutcome none = run_command(nullptr, CMD_PCIE_COUNTERS, {});
    EXPECT_EQ(none.result, 0);
    EXPECT_TRUE(g_calls.empty());
}
