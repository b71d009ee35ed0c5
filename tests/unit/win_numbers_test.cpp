// The 32-bit number readers and the number word rules.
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

TEST(WinNumbers, NumberWordRules) {
    using R = number_word;
    const struct {
        const char* word;
        R rule;
        bool read;
        uint32_t value;
    } cases[] = {
        // digits: the base from the prefix, the reading stops where the base ends; an empty word reads 0
        {"010", R::digits, true, 8},           {"08", R::digits, true, 0},
        {"", R::digits, true, 0},              {"99999999999", R::digits, true, 0xFFFFFFFFu},
        {"0x1", R::digits, false, 0},          {"+1", R::digits, false, 0},
        {" 1", R::digits, false, 0},           {"1s", R::digits, false, 0},
        // digits_whole: the same, and every digit used
        {"010", R::digits_whole, true, 8},     {"08", R::digits_whole, false, 0},
        {"", R::digits_whole, true, 0},        {"255", R::digits_whole, true, 255},
        // decimal: base 10, and an empty word holds no number
        {"010", R::decimal, true, 10},         {"08", R::decimal, true, 8},
        {"", R::decimal, false, 0},            {"5x", R::decimal, false, 0},
        {"4294967296", R::decimal, true, 0xFFFFFFFFu},
        // c_notation: begins with a digit, uses the whole word, fits 32 bits
        {"0x1F", R::c_notation, true, 0x1F},   {"017", R::c_notation, true, 15},
        {"4294967295", R::c_notation, true, 0xFFFFFFFFu},
        {"4294967296", R::c_notation, false, 0}, {"0x100000000", R::c_notation, false, 0},
        {"08", R::c_notation, false, 0},       {"3z", R::c_notation, false, 0},
        {"", R::c_notation, false, 0},         {" 3", R::c_notation, false, 0},
        {"-1", R::c_notation, false, 0},       {"0x", R::c_notation, false, 0},
    };
    for (const auto& c : cases) {
        uint32_t value = 12345;
        errno = 0;
        EXPECT_EQ(win_read_number_word(c.word, c.rule, value), c.read) << "'" << c.word << "'";
        EXPECT_EQ(value, c.read ? c.value : 12345u) << "'" << c.word << "'";
        EXPECT_EQ(errno, 0) << "'" << c.word << "'";
    }
}

TEST(WinNumbers, DigitValues) {
    const struct {
        char c;
        int value;
    } cases[] = {{'0', 0},  {'9', 9},  {'a', 10}, {'f', 15}, {'F', 15}, {'g', 16}, {'z', 35},
                 {'Z', 35}, {'[', 99}, {'`', 99}, {'-', 99}, {' ', 99}, {'\0', 99}};
    for (const auto& c : cases) EXPECT_EQ(digit_value(c.c), c.value) << "'" << c.c << "'";
}
