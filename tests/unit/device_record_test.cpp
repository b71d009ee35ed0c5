// The table of physical adapters built from the device records' adapter keys.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "device/device_record.h"

namespace {

struct TableCase {
    std::vector<std::string> keys;
    std::vector<std::pair<std::string, int>> rows;
};

void PrintTo(const TableCase& c, std::ostream* out) {
    for (const std::string& k : c.keys) *out << k << " ";
}

class AdapterTable : public ::testing::TestWithParam<TableCase> {};

TEST_P(AdapterTable, RowsInOrderOfFirstAppearanceWithFunctionCounts) {
    qrel_nvm_clear_device_records();
    const TableCase& c = GetParam();
    for (size_t i = 0; i < c.keys.size(); ++i)
        std::snprintf(g_device_records[i].adapter_key, ADAPTER_KEY_SIZE, "%s", c.keys[i].c_str());
    g_device_count = static_cast<uint8_t>(c.keys.size());
    qrel_nvm_build_adapter_table();
    qrel_nvm_count_adapter_functions();
    ASSERT_EQ(adapter_table.count, c.rows.size());
    for (size_t r = 0; r < c.rows.size(); ++r) {
        EXPECT_STREQ(adapter_table.rows[r].key, c.rows[r].first.c_str());
        EXPECT_EQ(adapter_table.rows[r].function_count, c.rows[r].second);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Keys, AdapterTable,
    ::testing::Values(TableCase{{}, {}},
                      TableCase{{"0a000000302211f", "0b000000302211f", "0a000000302211f"},
                                {{"0a000000302211f", 2}, {"0b000000302211f", 1}}},
                      TableCase{{"0a000000302211f", "0a000000302211F"},
                                {{"0a000000302211f", 1}, {"0a000000302211F", 1}}}));

}  // namespace
