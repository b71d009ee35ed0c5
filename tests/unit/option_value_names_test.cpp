// Value-name lists of the option table and the lookups on the table and the lists.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>

#include "config/option_table.h"

// Pins the value-name lists and the lookups that read them, so that a changed entry, a list
// attached to another row or a looser match is noticed. Lists are told apart by address and run up
// to an entry whose value is NVM_OPTION_VALUE_LIST_END. The first tests walk the table to see
// which rows use which list and whether the entries are distinct. The later ones call the lookups
// by id, name and value and the port count function, including inputs that must find nothing.
TEST(OptionValueNames, ListLengthsAndUse) {
    struct list_use {
        const nvm_option_value_name* list;
        size_t entries;
        int rows;
    };
    const list_use uses[] = {
        {nvm_values_an_protocol, 5, 1},         {nvm_values_speed_exclude_mask, 12, 1},
        {nvm_values_enabled, 2, 29},            {nvm_values_string_format, 0, 36},
        {nvm_values_dcbx_mode, 4, 1},           {nvm_values_dcbx_capability, 4, 1},
        {nvm_values_flow_control, 5, 1},        {nvm_values_speed_mask, 8, 3},
        {nvm_values_true_false, 2, 17},         {nvm_values_link_speed_autoneg, 12, 3},
        {nvm_values_evb_mode, 3, 1},            {nvm_values_link_speed_auto_negotiate, 12, 2},
        {nvm_values_fec_mode, 8, 1},            {nvm_values_logical_link_mode, 3, 1},
        {nvm_values_mf_mode, 2, 1},             {nvm_values_mba_boot_type, 4, 1},
        {nvm_values_mba_boot_protocol, 2, 1},   {nvm_values_mba_link_speed, 6, 1},
        {nvm_values_oobm_port_selection, 16, 1}, {nvm_values_tunnel_type, 2, 1},
        {nvm_values_port_hide, 5, 1},           {nvm_values_relaxed_ordering, 3, 1},
        {nvm_values_sync_in_freq, 3, 1},        {nvm_values_pf_bar2_size, 15, 1},
        {nvm_values_performance_profile, 2, 1}, {nvm_values_rx_buffer_pool_mode, 3, 1},
        {nvm_values_tx_sched_alloc_mode, 2, 1}, {nvm_values_vf_bar2_size, 16, 1},
        {nvm_port_config_names, 19, 0},
    };
    // Keyed by pointer, so two lists with the same words would still be counted apart.
    std::map<const nvm_option_value_name*, int> rows_using;
    int rows_with_list = 0;
    for (const nvm_option_def* row = nvm_option_table; row->option_id != 0; ++row) {
        if (row->value_names == nullptr) continue;
        ++rows_with_list;
        ++rows_using[row->value_names];
    }
    int listed_rows = 0;
    for (const list_use& use : uses) {
        // The count leaves out the end entry, which is why the string format list has 0 entries.
        // Reading list[0] for the message still works there, since the end entry is present.
        EXPECT_EQ(nvm_option_value_count(use.list), use.entries) << use.list[0].name;
        // The port configuration list is used by no row; indexing the map then creates a 0, which
        // is the expected number.
        EXPECT_EQ(rows_using[use.list], use.rows) << use.list[0].name;
        listed_rows += use.rows;
    }
    // Both sides are 112, so 74 of the 186 rows have no list.
    EXPECT_EQ(rows_with_list, listed_rows);  // no row points to a list outside the known ones
}

TEST(OptionValueNames, EntriesAreDistinctAndEndsAreEmpty) {
    for (const nvm_option_def* row = nvm_option_table; row->option_id != 0; ++row) {
        const nvm_option_value_name* list = row->value_names;
        if (list == nullptr) continue;
        std::set<uint32_t> values;
        std::set<std::string> names;
        // Declared outside the loop because the end entry it stops on is examined afterwards.
        size_t i = 0;
        for (; list[i].value != NVM_OPTION_VALUE_LIST_END; ++i) {
            EXPECT_NE(list[i].name[0], '\0') << row->name;
            EXPECT_TRUE(values.insert(list[i].value).second) << row->name;
            EXPECT_TRUE(names.insert(list[i].name).second) << row->name;
        }
        // The string format list is a marker: it has no values, and its end entry carries a name
        // where the other lists have an empty one.
        EXPECT_STREQ(list[i].name, list == nvm_values_string_format ? "string format" : "") << row->name;
    }
    // No row points to this list, so the walk above does not reach it.
    EXPECT_STREQ(nvm_port_config_names[nvm_option_value_count(nvm_port_config_names)].name, "");
}

TEST(OptionLookup, ById) {
    EXPECT_STREQ(nvm_option_find_by_id(1106)->name, "afm_rm_tx_l2_ctx_tcam_high");
    EXPECT_EQ(nvm_option_find_by_id(130), &nvm_option_table[NVM_OPTION_COUNT - 1]);
    // 0 is the id of the end row, and the lookup must stop there rather than return that row.
    EXPECT_EQ(nvm_option_find_by_id(0), nullptr);
    EXPECT_EQ(nvm_option_find_by_id(9999), nullptr);
    EXPECT_EQ(nvm_option_find_by_id(301), nullptr);  // the port configuration option has no row
}

TEST(OptionLookup, ByNameTakesTheFirstMatchIgnoringCase) {
    // Names need not be unique. Row 1106 has the same name as row 1104, yet the name finds 1104
    // because that row comes first; 1106 can be reached by its id.
    const std::map<std::string, uint16_t> found = {
        {"AFM_RM_TX_L2_CTX_TCAM_HIGH", 1104}, {"afm_rm_rx_l2_ctx_tcam_high", 1105}, {"Mac_Address", 1},
        {"an_protocol", 312},                  {"qg1_rx_max_rate", 130},            {"ENABLE_CRASH_DUMP_TO_HOST_DDR", 929},
    };
    for (const auto& [name, id] : found) {
        const nvm_option_def* row = nvm_option_find_by_name(name.c_str());
        ASSERT_NE(row, nullptr) << name;
        EXPECT_EQ(row->option_id, id) << name;
    }
    // The whole name must match: a missing last letter or a trailing space finds nothing. The
    // empty string must not match the end row, whose name is also empty.
    for (const char* missing : {"", "nope", "mac_addres", "mac_address ", "13"}) {
        EXPECT_EQ(nvm_option_find_by_name(missing), nullptr) << missing;
    }
    EXPECT_EQ(nvm_option_find_by_name(nullptr), nullptr);
}

TEST(OptionLookup, ValueNameIsExact) {
    struct named {
        const nvm_option_value_name* list;
        uint32_t value;
        const char* name;  // nullptr: no entry
    };
    // A value is looked up as a whole and not split into bits: 3 has its own entry for ports 1 and
    // 2. The same number can mean different things per list, as 16384 does in the two speed lists.
    // Asking for the end marker's value gives null, as does a null list.
    const named cases[] = {
        {nvm_values_speed_exclude_mask, 448, "200G_PAM4|50G_PAM4|100G_PAM4"},
        {nvm_values_speed_exclude_mask, 16384, "2.5G"},
        {nvm_values_speed_mask, 16384, "5G"},
        {nvm_values_dcbx_capability, 1, "IEEE only"},
        {nvm_values_fec_mode, 4, "RS544 1xN"},
        {nvm_values_port_hide, 1, "P2 - Valid for 2 port adapter"},
        {nvm_values_oobm_port_selection, 3, "Port 1|Port 2, the default port selection"},
        {nvm_values_mba_boot_protocol, 7, "None"},
        {nvm_values_mba_boot_protocol, 1, nullptr},
        {nvm_values_string_format, 0, nullptr},
        {nvm_values_enabled, NVM_OPTION_VALUE_LIST_END, nullptr},
        {nullptr, 0, nullptr},
    };
    for (const named& c : cases) {
        const char* name = nvm_option_value_name_of(c.list, c.value);
        if (c.name == nullptr) {
            EXPECT_EQ(name, nullptr) << c.value;
        } else {
            ASSERT_NE(name, nullptr) << c.value;
            EXPECT_STREQ(name, c.name);
        }
    }
}

TEST(OptionLookup, PortCountOfEveryPortConfiguration) {
    // One count per configuration value, 19 in all, the same number as the port configuration
    // names. The loop can use sizeof as the element count because the elements are single bytes.
    const uint8_t expected[] = {1, 2, 4, 1, 2, 1, 1, 2, 2, 1, 2, 4, 2, 2, 1, 1, 1, 2, 2};
    for (uint32_t value = 0; value < sizeof expected; ++value) {
        // Reset for each value, so a call that wrote nothing could not pass on the previous count.
        uint8_t count = 0;
        EXPECT_EQ(get_port_count_from_port_config(value, &count), 0) << value;
        EXPECT_EQ(count, expected[value]) << nvm_option_value_name_of(nvm_port_config_names, value);
    }
    // 77 is no possible port count, so it shows that a refused value leaves the output alone. 19
    // is the first value past the list.
    uint8_t untouched = 77;
    EXPECT_EQ(get_port_count_from_port_config(19, &untouched), -1);
    EXPECT_EQ(get_port_count_from_port_config(NVM_OPTION_VALUE_LIST_END, &untouched), -1);
    EXPECT_EQ(untouched, 77);
}
