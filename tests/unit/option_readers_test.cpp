// The MAC address reader, the value texts, the digit check and the element scanner of the option code.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "config/option_device.h"
#include "config/option_parse.h"

TEST(OptionReaders, MacAddresses) {
    const std::string invalid = "\nERROR: Invalid MAC Address provided. Please provide valid MAC Address\n\n";
    const std::string group = "\nERROR: Invalid MAC address provided. Cannot configure non-unicast MAC address\n\n";
    const std::string zero = "\nERROR: Invalid MAC Address provided. PF MAC addresss cannot be all zero or all FF\n\n";
    struct Case {
        std::string text;
        int status;
        std::vector<uint8_t> mac;  // when accepted
        std::string out;
    };
    const Case cases[] = {
        {"00-11-22-33-44-55", 0, {0x00, 0x11, 0x22, 0x33, 0x44, 0x55}, ""},
        {"00:11-22:33-44:55", 0, {0x00, 0x11, 0x22, 0x33, 0x44, 0x55}, ""},
        {":11:22:33:44:55", 0, {0x00, 0x11, 0x22, 0x33, 0x44, 0x55}, ""},
        {"0a:BC:d::f:1", 0, {0x0A, 0xBC, 0x0D, 0x00, 0x0F, 0x01}, ""},
        {"fe:ff:ff:ff:ff:ff", 0, {0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, ""},
        {"", -1, {}, invalid},
        {"00:11:22:33:44:", -1, {}, invalid},
        {"00:11:22:33:44:55:", -1, {}, invalid},
        {"000:11:22:33:44:55", -1, {}, invalid},
        {"00:11:22:33:44:55:66", -1, {}, invalid},
        {"00:11:22:33:44", -1, {}, invalid},
        {"g0:11:22:33:44:55", -1, {}, invalid},
        {"001122334455", -1, {}, invalid},
        {std::string(1000, ':'), -1, {}, invalid},
        {"00:11:22:33:44:5g", -1, {}, ""},  // a bad character inside a group: no text
        {"00:11:22:33:44:55" + std::string(1000, 'x'), -1, {}, invalid},
        {"01:00:00:00:00:00", -1, {}, group},
        {"ff:ff:ff:ff:ff:ff", -1, {}, group},
        {"00:00:00:00:00:00", -1, {}, zero},
        {":::::0", -1, {}, zero},
    };
    for (const Case& c : cases) {
        uint8_t mac[6] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
        testing::internal::CaptureStdout();
        int status = qrelnvm_validate_mac_address(c.text.c_str(), mac);
        std::string out = testing::internal::GetCapturedStdout();
        SCOPED_TRACE(c.text.substr(0, 40));
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(out, c.out);
        std::vector<uint8_t> expected = c.status == 0 ? c.mac : std::vector<uint8_t>(6, 0xEE);
        EXPECT_EQ(std::vector<uint8_t>(mac, mac + 6), expected);
    }
}

TEST(OptionReaders, ValueTexts) {
    nvm_option_request request{};
    const uint8_t mac[6] = {0x00, 0x0A, 0xF7, 0x11, 0x22, 0x30};
    option_value_of_mac(mac, request.value);
    EXPECT_EQ(std::vector<uint8_t>(request.value, request.value + 8),
              (std::vector<uint8_t>{0x0A, 0x00, 0, 0, 0x30, 0x22, 0x11, 0xF7}));
    uint8_t back[6] = {};
    mac_of_option_value(request.value, back);
    EXPECT_EQ(std::vector<uint8_t>(back, back + 6), std::vector<uint8_t>(mac, mac + 6));
    char text[24] = "untouched";
    request.option_num = 1;
    ASSERT_TRUE(option_value_text(request, text, sizeof text));
    EXPECT_STREQ(text, "00-0a-f7-11-22-30");
    request.option_num = 938;
    request.value[0] = 0x1B;
    ASSERT_TRUE(option_value_text(request, text, sizeof text));
    EXPECT_STREQ(text, "0:1:2:3");
    request.option_num = 2;
    std::snprintf(text, sizeof text, "untouched");
    EXPECT_FALSE(option_value_text(request, text, sizeof text));
    EXPECT_STREQ(text, "untouched");
}

TEST(OptionReaders, DecimalStrings) {
    EXPECT_TRUE(is_decimal_string(""));
    EXPECT_TRUE(is_decimal_string("0123456789"));
    for (const char* text : {"12a", " 1", "-1", "+1", "0x1"}) EXPECT_FALSE(is_decimal_string(text)) << text;
}

TEST(OptionReaders, ElementScanner) {
    struct Case {
        const char* text;
        int count;
        int width;
        int read;
        std::vector<uint32_t> values;
    };
    const Case cases[] = {
        {"1:2:3:0", 4, 0, 4, {1, 2, 3, 0}},
        {" 5: 6", 2, 0, 2, {5, 6}},
        {"1:2", 4, 0, 2, {1, 2}},
        {"1::2", 2, 0, 1, {1}},
        {"123:4", 2, 2, 1, {12}},
        {"99:4", 2, 2, 2, {99, 4}},
        {"99999999999:1", 2, 0, 2, {0xFFFFFFFFu, 1}},
        {"-1:0", 2, 0, 2, {0xFFFFFFFFu, 0}},
        {"x:1", 2, 0, 0, {}},
        {"", 2, 0, 0, {}},
    };
    for (const Case& c : cases) {
        uint32_t values[4] = {};
        EXPECT_EQ(qrelnvm_scan_option_elements(c.text, c.count, c.width, values), c.read) << c.text;
        EXPECT_EQ(std::vector<uint32_t>(values, values + c.read), c.values) << c.text;
    }
}
