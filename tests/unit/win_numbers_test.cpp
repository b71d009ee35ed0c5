#include <gtest/gtest.h>

#include <cerrno>

#include "common/win_numbers.h"

TEST(WinNumbers, UnsignedForms) {
    struct Case {
        const char* text;
        int base;
        uint32_t value;
        size_t used;
    };
    const Case cases[] = {
        {"123", 10, 123, 3},          {"  42x", 10, 42, 4},        {"0x1F", 0, 0x1F, 4},
        {"017", 0, 15, 3},            {"019", 0, 1, 2},            {"7", 0, 7, 1},
        {"ff", 16, 0xFF, 2},          {"0xff", 16, 0xFF, 4},       {"0x", 16, 0, 1},
        {"4294967295", 10, 0xFFFFFFFFu, 10}, {"4294967296", 10, 0xFFFFFFFFu, 10},
        {"99999999999999999999", 0, 0xFFFFFFFFu, 20}, {"-1", 10, 0xFFFFFFFFu, 2},
        {"-2", 0, 0xFFFFFFFEu, 2},    {"abc", 10, 0, 0},           {"", 0, 0, 0},
        {"-", 10, 0, 0},
    };
    for (const Case& c : cases) {
        const char* end = nullptr;
        EXPECT_EQ(win_strtoul(c.text, &end, c.base), c.value) << c.text;
        EXPECT_EQ(static_cast<size_t>(end - c.text), c.used) << c.text;
    }
}

TEST(WinNumbers, SignedSaturates) {
    EXPECT_EQ(win_atoi("2147483647"), INT32_MAX);
    EXPECT_EQ(win_atoi("2147483648"), INT32_MAX);
    EXPECT_EQ(win_atoi("-2147483648"), INT32_MIN);
    EXPECT_EQ(win_atoi("-99999999999"), INT32_MIN);
    EXPECT_EQ(win_atoi(" -12abc"), -12);
    EXPECT_EQ(win_atoi("x"), 0);
    EXPECT_EQ(win_strtol("0x7fffffff", nullptr, 0), INT32_MAX);
}

TEST(WinNumbers, SaturationSetsRangeError) {
    const struct {
        const char* text;
        bool saturates;
    } cases[] = {{"4294967295", false}, {"4294967296", true}, {"0x100000000", true}, {"-1", false}, {"", false}};
    for (const auto& c : cases) {
        errno = 0;
        win_strtoul(c.text, nullptr, 0);
        EXPECT_EQ(errno, c.saturates ? ERANGE : 0) << c.text;
    }
    errno = 0;
    EXPECT_EQ(win_atoi("2147483647"), INT32_MAX);
    EXPECT_EQ(errno, 0);
    EXPECT_EQ(win_atoi("-2147483649"), INT32_MIN);
    EXPECT_EQ(errno, ERANGE);
}
