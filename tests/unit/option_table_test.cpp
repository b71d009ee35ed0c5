// The option table's contents: counts, spot rows, help texts and value-name lists against row sizes.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "config/option_table.h"

namespace {

// Checks the static option table by walking its rows and by looking some of them up, so that an
// edit to a row shows as a changed count, field or text. The walk starts at the first row and
// stops at the end row, whose option_id is 0; the collected pointers lead into the table itself,
// so nothing is copied or freed. The tests tally these rows by scope and flags, compare chosen
// positions field by field, and hold names, help texts, ids and ranges to general rules. No state
// passes between the tests.
std::vector<const nvm_option_def*> all_rows() {
    std::vector<const nvm_option_def*> rows;
    for (const nvm_option_def* row = nvm_option_table; row->option_id != 0; ++row) rows.push_back(row);
    return rows;
}

bool starts_with(const char* text, const char* prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

}  // namespace

TEST(OptionTable, RowAndEndRow) {
    EXPECT_EQ(all_rows().size(), NVM_OPTION_COUNT);
    // The count leaves out the end row, so using it as an index is valid and lands on that row.
    // Walks that test option_id against 0 depend on it being there.
    const nvm_option_def& end = nvm_option_table[NVM_OPTION_COUNT];
    EXPECT_EQ(end.option_id, 0);
    EXPECT_STREQ(end.name, "");
    EXPECT_EQ(end.value_names, nullptr);
}

TEST(OptionTable, CountsByScopeAndFlags) {
    // The tallies cross-check each other: the five scopes sum to 50 + 30 + 40 + 30 + 36 = 186
    // rows, and the six flag bytes sum to the same 186.
    std::map<uint16_t, int> by_scope, listed_by_scope, saveable_by_scope;
    std::map<uint8_t, int> by_flag_byte;
    int internal = 0, read_only = 0, secure = 0, bit_08 = 0, arrays = 0;
    for (const nvm_option_def* row : all_rows()) {
        ++by_scope[row->scope];
        ++by_flag_byte[row->flags];
        if (row->flags & NVM_OPTION_FLAG_LISTED) ++listed_by_scope[row->scope];
        if (nvm_option_is_saveable(*row)) ++saveable_by_scope[row->scope];
        internal += (row->flags & NVM_OPTION_FLAG_INTERNAL) != 0;
        read_only += (row->flags & NVM_OPTION_FLAG_READ_ONLY) != 0;
        secure += (row->flags & NVM_OPTION_FLAG_SECURE_MODE) != 0;
        bit_08 += (row->flags & NVM_OPTION_FLAG_UNUSED_08) != 0;
        arrays += row->array_count != 0;
        if (row->scope == NVM_OPTION_SCOPE_RESOURCE_MANAGER) {
            // Scope and flag must agree: a resource manager row without the internal flag fails
            // here by name, even if the totals below still match.
            EXPECT_TRUE(row->flags & NVM_OPTION_FLAG_INTERNAL) << row->name;
        }
        if (row->flags & NVM_OPTION_FLAG_NOT_SAVED) {
            // This would also pass if no row had the flag; the single 0x0c row in the flag byte
            // tally is what shows that one exists.
            EXPECT_STREQ(row->name, "mbuf_threshold_bias");
        }
    }
    // Whole maps are compared, so a row with a new scope or flag combination fails as an extra
    // key. A scope with no listed or saveable row must be absent from those maps: 76 is in
    // neither, and 65 has 30 listed rows but no saveable one.
    EXPECT_EQ(by_scope, (std::map<uint16_t, int>{{40, 50}, {41, 30}, {42, 40}, {65, 30}, {76, 36}}));
    EXPECT_EQ(by_flag_byte,
              (std::map<uint8_t, int>{{0x09, 68}, {0x21, 42}, {0x12, 44}, {0x0a, 22}, {0x11, 9}, {0x0c, 1}}));
    EXPECT_EQ(listed_by_scope, (std::map<uint16_t, int>{{40, 40}, {41, 25}, {42, 24}, {65, 30}}));
    EXPECT_EQ(saveable_by_scope, (std::map<uint16_t, int>{{40, 33}, {41, 24}, {42, 23}}));
    // These totals follow from the flag bytes: internal is 44 rows of 0x12 plus 22 of 0x0a, and
    // read-only is 44 of 0x12 plus 9 of 0x11.
    EXPECT_EQ(internal, 66);
    EXPECT_EQ(read_only, 53);
    EXPECT_EQ(secure, 42);
    EXPECT_EQ(bit_08, 91);
    EXPECT_EQ(arrays, 39);
}

TEST(OptionTable, ArrayRowsAndElementCounts) {
    std::set<std::string> array_rows;
    int resource_arrays = 0;
    for (const nvm_option_def* row : all_rows()) {
        if (row->array_count == 0) {
            EXPECT_EQ(nvm_option_element_count(*row), 0u) << row->name;
            continue;
        }
        if (starts_with(row->name, "afm_rm_")) {
            ++resource_arrays;
            EXPECT_EQ(nvm_option_element_count(*row), 4u) << row->name;
        } else {
            array_rows.insert(row->name);
        }
    }
    EXPECT_EQ(resource_arrays, 34);
    EXPECT_EQ(array_rows, (std::set<std::string>{"korda_rm_prof_version", "mhb_pf_allocation", "ptp_tsio_pin_cfg",
                                                 "qg4_rx_max_rate", "qg2_rx_max_rate"}));
    // The element count is neither stored field taken alone nor their quotient. Row 1200 stores
    // array_count 8 and gives 4, while row 516 stores width 8 and array_count 4 and gives 4,
    // although 8 / 4 is 2.
    const std::map<uint16_t, unsigned> elements = {{1200, 4}, {163, 5}, {516, 4}, {128, 4}, {129, 2}};
    // Each id listed here must have a row, because the lookup result is dereferenced directly.
    for (const auto& [id, count] : elements) EXPECT_EQ(nvm_option_element_count(*nvm_option_find_by_id(id)), count) << id;
}

TEST(OptionTable, SpotRowsFieldByField) {
    struct spot {
        // Positions are part of the check because order matters to callers: the lookup by name
        // returns the first match, so moving a row can change which option a name finds.
        size_t position;
        uint16_t id;
        const char* name;
        uint16_t scope, width;
        uint8_t array_count, flags;
        // Compared as a pointer, so a row that is switched to another list with equal contents
        // still fails.
        const nvm_option_value_name* values;
        uint32_t minimum, maximum;
    };
    const spot spots[] = {
        {0, 312, "an_protocol", 41, 8, 0, 0x09, nvm_values_an_protocol, 0, 0},
        {1, 216, "autodetect_speed_exclude_mask", 41, 16, 0, 0x09, nvm_values_speed_exclude_mask, 0, 0},
        {2, 1102, "afm_rm_tx_l2_ctx_tcam_partitions", 76, 64, 16, 0x12, nullptr, 0, 0},
        {37, 1200, "korda_rm_prof_version", 76, 32, 8, 0x12, nullptr, 0, 0},
        {44, 938, "cos_precedence_order", 40, 8, 0, 0x09, nvm_values_string_format, 0, 0},
        {49, 914, "disable_ntuple", 42, 1, 0, 0x21, nvm_values_true_false, 0, 0},
        {80, 328, "fwd_err_correct", 41, 2, 0, 0x09, nvm_values_fec_mode, 0, 0},
        {104, 1, "mac_address", 42, 64, 0, 0x09, nvm_values_string_format, 0, 0},
        {109, 163, "mhb_pf_allocation", 40, 25, 5, 0x0a, nullptr, 0, 0},
        {110, 939, "mbuf_threshold_bias", 40, 16, 0, 0x0c, nullptr, 0, 65535},
        {119, 753, "oobm_session_timeout", 65, 32, 0, 0x21, nullptr, 20, 86400},
        {122, 756, "oobm_watchdog", 65, 32, 0, 0x21, nullptr, 0, 4294967295u},
        {147, 799, "oobm_port_selection", 65, 4, 0, 0x21,
         nvm_values_oobm_port_selection, 0, 0},
        {157, 516, "ptp_tsio_pin_cfg", 40, 8, 4, 0x09, nvm_values_string_format,
         0, 0},
        {159, 519, "partition_bw_reservation", 42, 16, 0, 0x0a, nullptr, 0,
         65536},
        {161, 104, "pf_pci_bar2_size", 41, 12, 0, 0x09, nvm_values_pf_bar2_size,
         0, 15},
        {79, 209, "firmware_speed_cap_mask_d3", 41, 16, 0, 0x11,
         nvm_values_speed_mask, 0, 0},
        {171, 6, "subsystem_vendor_id", 41, 16, 0, 0x12, nullptr, 0, 0},
        {182, 403, "vf_pci_bar2_size", 42, 12, 0, 0x11, nvm_values_vf_bar2_size,
         0, 15},
        {184, 129, "qg2_rx_max_rate", 40, 16, 2, 0x0a, nvm_values_string_format, 0, 100},
        {185, 130, "qg1_rx_max_rate", 40, 8, 0, 0x0a, nullptr, 0, 100},
    };
    for (const spot& s : spots) {
        SCOPED_TRACE(s.name);
        // An assertion rather than an expectation, because the next line indexes the table with
        // this position.
        ASSERT_LT(s.position, NVM_OPTION_COUNT);
        const nvm_option_def& row = nvm_option_table[s.position];
        EXPECT_EQ(row.option_id, s.id);
        EXPECT_STREQ(row.name, s.name);
        EXPECT_EQ(row.scope, s.scope);
        EXPECT_EQ(row.width, s.width);
        EXPECT_EQ(row.array_count, s.array_count);
        EXPECT_EQ(row.flags, s.flags);
        EXPECT_EQ(row.value_names, s.values);
        EXPECT_EQ(row.minimum, s.minimum);
        EXPECT_EQ(row.maximum, s.maximum);
    }
}

TEST(OptionTable, FixedHelpTexts) {
    EXPECT_STREQ(nvm_option_find_by_name("oobm_port_selection")->help_text,
                 "OOBM Port Selection. Bitfield masks: port 1(1)|port 2(2)|port 3(4)|port 4(8)}");
    EXPECT_STREQ(nvm_option_find_by_name("korda_rm_prof_id")->help_text, "KORDA RM Profile Id.");
    // The one line break inside this text makes it two lines by the counting rule of the next
    // test.
    EXPECT_STREQ(nvm_option_find_by_name("num_vf_per_pf")->help_text,
                 "Number of VFs per PF: Configures VF per PF relationship when in SR-IOV mode.\n"
                 "The given value should be a multiple of 8.");
}

TEST(OptionTable, EveryRowHasNameHelpAndUniqueId) {
    std::set<uint16_t> ids;
    for (const nvm_option_def* row : all_rows()) {
        SCOPED_TRACE(row->name);
        EXPECT_NE(row->name[0], '\0');
        // insert reports false in second when the id is already in the set, so the later of two
        // rows with the same id is the one reported.
        EXPECT_TRUE(ids.insert(row->option_id).second) << "duplicate id " << row->option_id;
        const size_t length = std::strlen(row->help_text);
        // Must stop the test on an empty text: length - 1 would wrap around and the next line
        // would read far outside the string.
        ASSERT_GT(length, 0u);
        EXPECT_NE(row->help_text[length - 1], '\n');
        // Starts at 1 because line breaks separate lines and the text may not end in one; seven
        // breaks are therefore the most allowed.
        int lines = 1;
        for (const char* p = row->help_text; *p != '\0'; ++p) lines += *p == '\n';
        EXPECT_LE(lines, 8);
    }
}

// Every named value and every range limit must fit in the bits one element of the row holds.
TEST(OptionTable, ValuesAndRangesFitTheRowSize) {
    // Forward error correction names its wider modes by bits above the row's stored width; the two partition
    // bandwidth rows admit 65536 although they store 16 bits.
    const std::set<uint16_t> known_wider = {328, 519, 520};
    for (const nvm_option_def* row : all_rows()) {
        SCOPED_TRACE(row->name);
        // For an array row the width covers the whole array, so 64 bits with array_count 16 leave
        // 4 bits per element and a limit of 15. The test for 0 also avoids a division by zero on
        // plain rows.
        const unsigned element_bits = row->array_count ? row->width / row->array_count : row->width;
        // Limits and values are 32-bit numbers, so wider elements are capped at 0xFFFFFFFF. The
        // cap also keeps the shift below 64, where it would be undefined.
        const uint64_t limit = element_bits >= 32 ? 0xFFFFFFFFull : (1ull << element_bits) - 1;
        EXPECT_LE(row->minimum, row->maximum);
        if (row->maximum == 0 && row->value_names == nullptr) {
            // A row with neither a range nor a value list gives no hint of what may be entered, so
            // it must be read-only or internal.
            EXPECT_TRUE(row->flags & (NVM_OPTION_FLAG_READ_ONLY | NVM_OPTION_FLAG_INTERNAL));
        }
        uint64_t widest = row->maximum;
        // The end entry's value is a marker and must not be counted as a named value, or it would
        // become the widest one. A row without a list skips the loop and keeps its maximum.
        for (const nvm_option_value_name* v = row->value_names; v && v->value != NVM_OPTION_VALUE_LIST_END; ++v) {
            widest = std::max<uint64_t>(widest, v->value);
        }
        if (!nvm_option_is_string_format(*row) && known_wider.count(row->option_id) == 0) {
            EXPECT_LE(widest, limit);
        }
        if (known_wider.count(row->option_id)) {
            // The exceptions must really exceed their width: row 519 stores 16 bits, limit 65535,
            // and admits 65536. If such a row comes to fit, this fails until its id is taken out
            // of the set.
            EXPECT_GT(widest, limit);
        }
    }
}
