// Completing option requests: scope, instance and array indices, lengths, value checks and value bytes,
// and the value-name lookup.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "config/option_parse.h"
#include "config/option_table.h"
#include "image/status_codes.h"

namespace {

const char* const ADAPTER = "Ethernet 3";

struct build_outcome {
    int parse_status;
    int status;
    nvm_option_request request;
    std::string out;
};

// Parses `text` (it must parse) and builds the request.
build_outcome build(uint16_t operation, const char* text) {
    build_outcome o{};
    o.request.instance_limit = 15;
    o.request.operation = operation;
    testing::internal::CaptureStdout();
    o.parse_status = qrelnvm_parse_option_arg(&o.request, text);
    o.status = qrelnvm_build_option_request(ADAPTER, &o.request);
    o.out = testing::internal::GetCapturedStdout();
    return o;
}

std::vector<uint8_t> value_bytes(const nvm_option_request& request, size_t count) {
    return std::vector<uint8_t>(request.value, request.value + count);
}

}  // namespace

TEST(OptionBuild, ScopeOfOptions) {
    struct Case {
        const char* text;
        int scope;
    };
    const Case cases[] = {
        {"enable_sriov", 40}, {"mf_mode", 41}, {"mba", 42}, {"oobm_debug", 65}, {"mbuf_threshold_bias", 40},
    };
    for (const Case& c : cases) {
        nvm_option_request request{};
        request.operation = NVM_OPTION_GET;
        ASSERT_EQ(qrelnvm_parse_option_arg(&request, c.text), 0) << c.text;
        EXPECT_EQ(qrelnvm_get_option_scope(ADAPTER, &request), c.scope) << c.text;
    }
    // Internal options parse by number but have no scope for users; unknown numbers neither.
    for (uint16_t option : {uint16_t{1102}, uint16_t{128}, uint16_t{9999}}) {
        nvm_option_request request{};
        request.option_num = option;
        testing::internal::CaptureStdout();
        EXPECT_EQ(qrelnvm_get_option_scope(ADAPTER, &request), -130);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "unsupported nvm option value:" + std::to_string(option) + "\n");
    }
}

TEST(OptionBuild, IndicesAndLengths) {
    struct Case {
        const char* text;
        int status;
        uint16_t length_bits;
        uint16_t length_bytes;
    };
    const Case cases[] = {
        {"mba:0", 0, 1, 1},
        {"mba", -8, 0, 0},  // a function option needs its instance
        {"mba:15", 0, 1, 1},
        {"mba:16", -131, 0, 0},
        {"mba:127", -131, 0, 0},
        {"mba:128", 0, 1, 1},
        {"mba:256", 0, 1, 1},
        {"mba:257", -131, 0, 0},
        {"mba:0:0", -8, 0, 0},  // no array index on a single value
        {"mf_mode:3", 0, 5, 1},
        {"bw_limit:0", 0, 10, 2},
        {"mba_vlan_value:1", 0, 16, 2},
        {"mac_address:0", 0, 64, 8},
        {"oobm_watchdog", 0, 32, 4},
        {"enable_sriov:0", -8, 0, 0},
        {"ptp_tsio_pin_cfg:3", 0, 8, 1},
        {"ptp_tsio_pin_cfg:4", -8, 0, 0},
        {"1102:3", 0, 64, 8},
        {"1102:4", -8, 0, 0},
        {"1102:0:0", -8, 0, 0},  // at most one array index
        {"129:1", 0, 16, 2},
        {"129:2", -8, 0, 0},
    };
    for (const Case& c : cases) {
        build_outcome o = build(NVM_OPTION_GET, c.text);
        SCOPED_TRACE(c.text);
        ASSERT_EQ(o.parse_status, 0);
        EXPECT_EQ(o.status, c.status);
        EXPECT_EQ(o.request.length_bits, c.length_bits);
        EXPECT_EQ(o.request.length_bytes, c.length_bytes);
        EXPECT_EQ(o.out, "");
    }

    // A port index above a lower instance limit is refused; an unknown option is reported.
    nvm_option_request request{};
    request.operation = NVM_OPTION_GET;
    request.instance_limit = 1;
    ASSERT_EQ(qrelnvm_parse_option_arg(&request, "mf_mode:2"), 0);
    EXPECT_EQ(qrelnvm_build_option_request(ADAPTER, &request), -131);
    request = nvm_option_request{};
    request.option_num = 9999;
    testing::internal::CaptureStdout();
    EXPECT_EQ(qrelnvm_build_option_request(ADAPTER, &request), -130);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "unsupported nvm option value:9999\n");
    // Dimensions beyond the four indices do not read past them.
    request = nvm_option_request{};
    request.option_num = 351;
    request.dimensions = 60000;
    EXPECT_EQ(qrelnvm_build_option_request(ADAPTER, &request), -8);
}

TEST(OptionBuild, SetValueChecksAndValueBytes) {
    const std::string read_only = "Invalid operation: This is Read-Only NVM option\n";
    struct Case {
        const char* text;
        int status;
        std::vector<uint8_t> bytes;  // the first value bytes after building
        std::string out;
    };
    const Case cases[] = {
        {"mba_vlan_value:0#4094", 0, {0xFE, 0x0F, 0, 0, 0, 0, 0, 0}, ""},
        {"mba_vlan_value:0#4095", -8, {}, ""},
        {"max_num_pf_msix_vect#0", -8, {}, ""},
        {"max_num_pf_msix_vect#512", 0, {0x00, 0x02, 0, 0}, ""},
        {"oobm_session_timeout#19", -8, {}, ""},
        {"oobm_session_timeout#86400", 0, {0x80, 0x51, 0x01, 0}, ""},
        {"oobm_watchdog#4294967295", 0, {0xFF, 0xFF, 0xFF, 0xFF, 0}, ""},
        {"autodetect_speed_exclude_mask:0#0", 0, {0, 0, 0, 0}, ""},
        {"autodetect_speed_exclude_mask:0#448", 0, {0xC0, 0x01, 0, 0}, ""},
        {"drv_speed_capability_mask:0#0", -8, {}, ""},
        {"drv_speed_capability_mask:0#0x10003", -8, {}, ""},
        {"drv_speed_capability_mask:0#3", 0, {3, 0, 0, 0}, ""},
        {"drv_speed_capability_mask:0#0x200", -8, {}, ""},
        {"mba_boot_type:0#4", -8, {}, ""},
        {"mba_boot_type:0#Interrupt_0x18", 0, {2, 0, 0, 0}, ""},
        {"enable_sriov#1", 0, {1, 0, 0, 0}, ""},
        {"multiroot_mode#1", -58, {}, read_only},
        {"666#1", -58, {}, read_only},
        // Free-form rows: no range check; a plain number leaves none of its text behind.
        {"oobm_ipv4_addr_port_0#0x0a000001", 0, {0x01, 0x00, 0x00, 0x0A, 0}, ""},
        {"oobm_mac_address_port_0#0x12345678", 0, {0x78, 0x56, 0x34, 0x12, 0, 0, 0, 0}, ""},
        {"oobm_mac_address_port_1#305419896", 0, {0x78, 0x56, 0x34, 0x12, 0, 0, 0, 0, 0, 0}, ""},
        {"cos_precedence_order#3:2:1:0", 0, {0xE4, 0, 0, 0}, ""},
        {"mac_address:0#00:11:22:33:44:55", 0, {0x11, 0x00, 0, 0, 0x55, 0x44, 0x33, 0x22, 0}, ""},
        {"ptp_tsio_pin_cfg#1:2:3:0", 0, {'1', ':', '2', ':', '3', ':', '0', 0}, ""},
        {"129#50:50", 0, {'5', '0', ':', '5', '0', 0}, ""},
    };
    for (const Case& c : cases) {
        build_outcome o = build(NVM_OPTION_SET, c.text);
        SCOPED_TRACE(c.text);
        ASSERT_EQ(o.parse_status, 0);
        EXPECT_EQ(o.status, c.status);
        EXPECT_EQ(o.out, c.out);
        if (!c.bytes.empty()) {
            EXPECT_EQ(value_bytes(o.request, c.bytes.size()), c.bytes);
        }
    }
}

TEST(OptionBuild, ValueNames) {
    struct Case {
        const char* text;
        std::vector<uint8_t> bytes;
        int status;
        const char* name;
    };
    const Case cases[] = {
        {"enable_sriov", {1}, 0, "Enabled"},
        {"enable_sriov", {7}, 0, "unchanged"},
        {"mba_boot_type:0", {3}, 0, "Interrupt_0x19"},
        {"firm_speed_capability_mask:0", {0x00, 0x40}, 0, "5G"},
        {"mac_address:0", {0xFF, 0xFF, 0xFF, 0xFF}, 0, "unchanged"},  // free-form
        {"mba_vlan_value:0", {1}, 0, "unchanged"},                      // no value names
    };
    for (const Case& c : cases) {
        build_outcome o = build(NVM_OPTION_GET, c.text);
        SCOPED_TRACE(c.text);
        std::memcpy(o.request.value, c.bytes.data(), c.bytes.size());
        char name[NVM_OPTION_VALUE_NAME_SIZE] = "unchanged";
        EXPECT_EQ(qrelnvm_get_option_value_name(&o.request, name, sizeof name), c.status);
        EXPECT_STREQ(name, c.name);
    }

    nvm_option_request request{};
    request.option_num = 9999;
    char name[8] = "";
    EXPECT_EQ(qrelnvm_get_option_value_name(&request, name, sizeof name), -1);

    // Only the low 32 bits count, whatever length the request claims; the name is cut to the buffer.
    request = nvm_option_request{};
    request.option_num = 401;
    request.length_bytes = 60000;
    request.value[0] = 1;
    request.value[4] = 1;
    EXPECT_EQ(qrelnvm_get_option_value_name(&request, name, 4), 0);
    EXPECT_STREQ(name, "Ena");
}

TEST(OptionBuild, FlowOffloadOptionsAreTheResourceManagerRows) {
    for (const nvm_option_def* row = nvm_option_table; row->option_id != 0; ++row) {
        nvm_option_request request{};
        request.option_num = row->option_id;
        EXPECT_EQ(is_afm_rm_option(&request), row->scope == NVM_OPTION_SCOPE_RESOURCE_MANAGER) << row->name;
    }
    for (uint16_t option : {uint16_t{1101}, uint16_t{1136}, uint16_t{1198}, uint16_t{1201}}) {
        nvm_option_request request{};
        request.option_num = option;
        EXPECT_FALSE(is_afm_rm_option(&request)) << option;
    }
}
