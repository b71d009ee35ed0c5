// The option argument parser: option lookup, indices, syntax refusals and the value readers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "config/option_parse.h"
#include "image/status_codes.h"

namespace {

struct parse_outcome {
    int status;
    nvm_option_request request;
    std::string out;
    std::string err;
};

parse_outcome parse(uint16_t operation, const std::string& text) {
    parse_outcome o{};
    o.request.instance_limit = 15;
    o.request.operation = operation;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    o.status = qrelnvm_parse_option_arg(&o.request, text.c_str());
    o.out = testing::internal::GetCapturedStdout();
    o.err = testing::internal::GetCapturedStderr();
    return o;
}

std::string unknown_text(const std::string& token) {
    return "Unknown NVM option name " + token +
           "\nTo get the valid NVM option names list, Run \"qrelnvm -dev=<interface_name> optionhelp=?\"\n";
}

constexpr uint16_t SET = NVM_OPTION_SET;
constexpr uint16_t GET = NVM_OPTION_GET;
constexpr uint16_t HELP = NVM_OPTION_HELP;

}  // namespace

TEST(OptionParse, OptionTokenIndicesAndSyntax) {
    struct Case {
        uint16_t operation;
        const char* text;
        int status;
        uint16_t option;
        const char* name;  // nullptr: none copied
        uint16_t flags;
        uint16_t dimensions;
        uint16_t index0;
        uint16_t index1;
        bool unknown;  // the unknown-option text on standard error
    };
    const Case cases[] = {
        {GET, "mf_mode:", -30, 0, nullptr, 0, 0, 0, 0, false},
        {GET, "mf_mode:0:", 0, 157, "mf_mode", 0x09, 1, 0, 0, false},
        {GET, "mba:0#1", -30, 0, nullptr, 0, 0, 0, 0, false},
        {HELP, "mba:0", -30, 0, nullptr, 0, 0, 0, 0, false},
        {HELP, "mba#1", -30, 0, nullptr, 0, 0, 0, 0, false},
        {HELP, "MBA_Boot_Type", 0, 352, "mba_boot_type", 0x09, 0, 0, 0, false},
        {GET, "MBA:1", 0, 351, "mba", 0x09, 1, 1, 0, false},
        {GET, "mba:0:1:2", 0, 351, "mba", 0x09, 2, 0, 1, false},
        {GET, "mba::3", 0, 351, "mba", 0x09, 1, 3, 0, false},
        {GET, "mba:65664", 0, 351, "mba", 0x09, 1, 128, 0, false},  // the low 16 bits
        {GET, "mba:x", -8, 351, "mba", 0x09, 0, 0, 0, false},
        {GET, "mba:0:-1", -8, 351, "mba", 0x09, 1, 0, 0, false},
        // Only internal options are found by number, and then without their flags.
        {GET, "13", -8, 0, nullptr, 0, 0, 0, 0, true},
        {GET, "1102", 0, 1102, "afm_rm_tx_l2_ctx_tcam_partitions", 0, 0, 0, 0, false},
        {GET, "1106", 0, 1106, "afm_rm_tx_l2_ctx_tcam_high", 0, 0, 0, 0, false},
        {GET, "afm_rm_tx_l2_ctx_tcam_high", 0, 1104, "afm_rm_tx_l2_ctx_tcam_high", 0x12, 0, 0, 0, false},
        {GET, "1102abc", 0, 1102, "afm_rm_tx_l2_ctx_tcam_partitions", 0, 0, 0, 0, false},
        {GET, "nope", -8, 0, nullptr, 0, 0, 0, 0, true},
        // No option token at all.
        {GET, "", -8, 0, nullptr, 0, 0, 0, 0, true},
        {GET, "::", -8, 0, nullptr, 0, 0, 0, 0, true},
        {SET, "#1", -8, 0, nullptr, 0, 0, 0, 0, true},
        {SET, ":#1", -8, 0, nullptr, 0, 0, 0, 0, true},
        {SET, "mba:0", -30, 351, "mba", 0x09, 1, 0, 0, false},
        {SET, "mba:0#", -30, 351, "mba", 0x09, 1, 0, 0, false},
    };
    for (const Case& c : cases) {
        parse_outcome o = parse(c.operation, c.text);
        SCOPED_TRACE(c.text);
        EXPECT_EQ(o.status, c.status);
        EXPECT_EQ(o.request.option_num, c.option);
        EXPECT_STREQ(o.request.option_name, c.name != nullptr ? c.name : "");
        EXPECT_EQ(o.request.row_flags, c.flags);
        EXPECT_EQ(o.request.dimensions, c.dimensions);
        EXPECT_EQ(o.request.index[0], c.index0);
        EXPECT_EQ(o.request.index[1], c.index1);
        EXPECT_EQ(o.err, c.unknown ? unknown_text(std::string(c.text).substr(0, std::strcspn(c.text, ":#"))) : "");
        EXPECT_EQ(o.out, "");
    }
}

TEST(OptionParse, HostileArgumentsStayWithinTheirBuffers) {
    // A long token is cut at 1023 characters and reported as unknown.
    parse_outcome o = parse(GET, std::string(2000, 'a'));
    EXPECT_EQ(o.status, -8);
    EXPECT_EQ(o.err, unknown_text(std::string(1023, 'a')));

    // Many colons and number signs.
    EXPECT_EQ(parse(GET, std::string(1500, ':')).status, -8);
    EXPECT_EQ(parse(SET, std::string(1500, '#')).status, -8);
    EXPECT_EQ(parse(SET, "mba:0#1#2").status, -8);
    o = parse(SET, "mba:0:0:0:0:0:0:0" + std::string(900, ':') + "#1");
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.request.dimensions, 2);

    // A long value is cut at 255 characters; 255 digits of 1 do not fit 32 bits.
    EXPECT_EQ(parse(SET, "mba_vlan_value:0#" + std::string(900, '1')).status, -8);
    // Long values for the address and element readers.
    EXPECT_EQ(parse(SET, "mac_address:0#" + std::string(1000, ':')).status, -8);
    EXPECT_EQ(parse(SET, "ptp_tsio_pin_cfg#" + std::string(1000, '1')).status, -8);
    o = parse(SET, "ptp_tsio_pin_cfg#1:2:3:0" + std::string(1000, ' '));
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(std::strlen(reinterpret_cast<const char*>(o.request.value)), 255u);
}

TEST(OptionParse, PlainNumbersAndValueNames) {
    struct Case {
        const char* text;
        int status;
        uint32_t numeric;
        bool text_kept;  // the value text was left in the value bytes
    };
    const Case cases[] = {
        {"mba_vlan_value:0#0x", 0, 0, true},
        {"mba_vlan_value:0#0x1F", 0, 0x1F, true},
        {"mba_vlan_value:0#010", 0, 8, true},
        {"mba_vlan_value:0#08", 0, 0, true},
        {"mba_vlan_value:0#4094", 0, 4094, true},
        {"oobm_watchdog#4294967295", 0, 0xFFFFFFFFu, true},
        {"oobm_watchdog#0xFFFFFFFF", 0, 0xFFFFFFFFu, true},
        // Numbers wider than 32 bits are refused rather than cut.
        {"oobm_watchdog#4294967296", -8, 0, false},
        {"oobm_mac_address_port_0#0x1234567890", -8, 0, false},
        {"oobm_watchdog#077777777777", -8, 0, false},
        {"mba_vlan_value:0#0x1g", -8, 0, false},
        {"mba_vlan_value:0#0X10", -8, 0, false},
        {"mba_vlan_value:0#-1", -8, 0, false},
        {"mba_boot_type:0#bss", 0, 1, false},
        {"mba_boot_type:0#Interrupt_0x19", 0, 3, false},
        {"enable_sriov#ENABLED", 0, 1, false},
        {"dcbx_capability:0#ieee ONLY", 0, 1, false},
        {"mba_boot_type:0#bsss", -8, 0, false},
        {"mba_vlan_value:0#on", -8, 0, false},  // no value names
        {"oobm_ipv4_addr_port_0#string format", -8, 0, false},
    };
    for (const Case& c : cases) {
        parse_outcome o = parse(SET, c.text);
        SCOPED_TRACE(c.text);
        EXPECT_EQ(o.status, c.status);
        EXPECT_EQ(o.request.numeric_value, c.numeric);
        const char* value_text = std::strchr(c.text, '#') + 1;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(o.request.value)), c.text_kept ? value_text : "");
        EXPECT_EQ(o.out + o.err, "");
    }
}

TEST(OptionParse, FormattedValues) {
    const std::string cos_format =
        "Invalid value. Valid format to configure cos_precedence_order is x:x:x:x\n"
        "Example: qrelnvm -dev=p3p1 setoption=cos_precedence_order#0:2:3:1\n\n";
    const std::string pin_format =
        "Invalid value. Valid format to configure ptp_tsio_pin_cfg is x:x:x:x\n"
        "Example: qrelnvm -dev=p3p1 setoption=ptp_tsio_pin_cfg#1:2:3:0\n\n";
    const std::string qg2_format =
        "Invalid value. Valid format to configure qg2_rx_max_rate is x:x\n"
        "Example: qrelnvm -dev=p3p1 setoption=qg2_rx_max_rate#50:50\n\n";
    const std::string afm_format =
        "Invalid value. Valid format to configure afm_rm_tx_l2_ctx_tcam_partitions is x:x\n"
        "Example: qrelnvm -dev=p3p1 setoption=afm_rm_tx_l2_ctx_tcam_partitions#50:50\n\n";
    const std::string pin_range = "Invalid value. Valid range of each element is from 0 to 6.\n";
    const std::string qg4_range = "Invalid value. Valid range of each element is from 0 to 100.\n";
    const std::string pin_unique = "Invalid configuration. The ptp pin values should be unique for each index.\n";
    struct Case {
        const char* text;
        int status;
        std::string out;
        uint32_t numeric;
        bool text_kept;
    };
    const Case cases[] = {
        {"cos_precedence_order#3:2:1:0", 0, "", 0xE4, false},
        {"cos_precedence_order#0:0:0:0", 0, "", 0, false},
        {"cos_precedence_order#0:1:1:3", -8, "Invalid value. A valid setting is four unique digit between 0-3.\n", 0,
         false},
        {"cos_precedence_order#4:0:1:2", -8, "Invalid value. Valid values are from 0 to 3\n", 0, false},
        {"cos_precedence_order#1:2:3", -8, cos_format, 0, false},
        {"cos_precedence_order#1:2:3:0:1", -8, cos_format, 0, false},
        {"cos_precedence_order#100:1:2:3", -8, cos_format, 0, false},
        {"ptp_tsio_pin_cfg#1:2:3:0", 0, "", 0, true},
        {"ptp_tsio_pin_cfg#6:5:0:0", 0, "", 0, true},
        {"ptp_tsio_pin_cfg#0:0:0:0", 0, "", 0, true},
        {"ptp_tsio_pin_cfg#0:0:5:0", -8,
         "Invalid configuration. The ptp pin value 5 not supported on pin index 1.\n", 0, false},
        {"ptp_tsio_pin_cfg#0:0:0:6", -8,
         "Invalid configuration. The ptp pin value 6 not supported on pin index 0.\n", 0, false},
        {"ptp_tsio_pin_cfg#1:1:0:0", -8, pin_unique, 0, false},
        {"ptp_tsio_pin_cfg#7:0:0:0", -8, pin_range, 0, false},
        {"ptp_tsio_pin_cfg#257:0:0:0", -8, pin_range, 0, false},  // not read as 1
        {"ptp_tsio_pin_cfg#1:2:3", -8, pin_format, 0, false},
        {"ptp_tsio_pin_cfg#a:b:c:d", -8, pin_format, 0, false},
        {"128#100:0:0:0", 0, "", 0, true},
        {"128#101:0:0:0", -8, qg4_range, 0, false},
        {"128#356:0:0:0", -8, qg4_range, 0, false},  // not read as 100
        {"129#50:50", 0, "", 0, true},
        {"129#50", -8, qg2_format, 0, false},
        {"129#70000:1", -8, qg2_format, 0, false},  // does not fit 16 bits
        {"1102#1:2", 0, "", 0x10002, false},
        {"1102#65535:65535", 0, "", 0xFFFFFFFFu, false},
        {"1102#70000:1", -8, "Invalid value. Valid range is from 0 to 65535\n", 0, false},
        {"1102#123456:1", -8, afm_format, 0, false},
        {"1102#1", -8, afm_format, 0, false},
    };
    for (const Case& c : cases) {
        parse_outcome o = parse(SET, c.text);
        SCOPED_TRACE(c.text);
        EXPECT_EQ(o.status, c.status);
        EXPECT_EQ(o.out, c.out);
        EXPECT_EQ(o.err, "");
        EXPECT_EQ(o.request.numeric_value, c.numeric);
        const char* value_text = std::strchr(c.text, '#') + 1;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(o.request.value)), c.text_kept ? value_text : "");
    }
}

TEST(OptionParse, MacAddressValueByteOrder) {
    parse_outcome o = parse(SET, "mac_address:0#00:1a:2B-3c:4d-5E");
    ASSERT_EQ(o.status, 0);
    const uint8_t expected[8] = {0x1a, 0x00, 0, 0, 0x5e, 0x4d, 0x3c, 0x2b};
    EXPECT_EQ(std::vector<uint8_t>(o.request.value, o.request.value + 8),
              std::vector<uint8_t>(expected, expected + 8));
    EXPECT_EQ(o.request.index[0], 0);
    EXPECT_EQ(o.request.dimensions, 1);

    o = parse(SET, "mac_address:0#01:00:00:00:00:00");
    EXPECT_EQ(o.status, -8);
    EXPECT_EQ(o.request.value[0], 0);
}
