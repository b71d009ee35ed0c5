#include "common/win_numbers.h"

#include <cctype>
#include <cerrno>

namespace {

struct ParsedNumber {
    bool negative = false;
    bool overflow = false;  // the magnitude does not fit in 32 bits
    uint64_t magnitude = 0;
    const char* end = nullptr;
};

ParsedNumber parse_digits(const char* text, int base) {
    ParsedNumber out;
    out.end = text;
    if (text == nullptr) return out;
    const char* p = text;
    while (std::isspace(static_cast<unsigned char>(*p))) ++p;
    if (*p == '+' || *p == '-') {
        out.negative = *p == '-';
        ++p;
    }
    if (base == 0 || base == 16) {
        if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && digit_value(p[2]) < 16) {
            p += 2;
            base = 16;
        } else if (base == 0) {
            base = p[0] == '0' ? 8 : 10;
        }
    }
    if (base < 2 || base > 36) return out;
    const char* digits = p;
    while (digit_value(*p) < base) {
        if (!out.overflow) {
            out.magnitude = out.magnitude * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit_value(*p));
            if (out.magnitude > 0xFFFFFFFFull) out.overflow = true;
        }
        ++p;
    }
    out.end = p == digits ? text : p;
    if (p == digits) out.negative = false;
    return out;
}

}  // namespace

int digit_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    return 99;
}

uint32_t win_strtoul(const char* text, const char** end, int base) {
    ParsedNumber n = parse_digits(text, base);
    if (end != nullptr) *end = n.end;
    if (n.overflow) {
        errno = ERANGE;
        return 0xFFFFFFFFu;
    }
    uint32_t value = static_cast<uint32_t>(n.magnitude);
    return n.negative ? static_cast<uint32_t>(0u - value) : value;
}

int32_t win_strtol(const char* text, const char** end, int base) {
    ParsedNumber n = parse_digits(text, base);
    if (end != nullptr) *end = n.end;
    if (n.negative) {
        if (n.overflow || n.magnitude > 0x80000000ull) {
            errno = ERANGE;
            return INT32_MIN;
        }
        return static_cast<int32_t>(-static_cast<int64_t>(n.magnitude));
    }
    if (n.overflow || n.magnitude > 0x7FFFFFFFull) {
        errno = ERANGE;
        return INT32_MAX;
    }
    return static_cast<int32_t>(n.magnitude);
}

int32_t win_atoi(const char* text) { return win_strtol(text, nullptr, 10); }

bool win_read_number_word(const char* word, number_word rule, uint32_t& value) {
    if (word == nullptr) return false;
    const bool c_notation = rule == number_word::c_notation;
    if (c_notation || rule == number_word::decimal) {
        if (!std::isdigit(static_cast<unsigned char>(word[0]))) return false;
    }
    if (!c_notation && !is_digit_string(word)) return false;
    const ParsedNumber n = parse_digits(word, rule == number_word::decimal ? 10 : 0);
    const bool whole = c_notation || rule == number_word::digits_whole;
    if (whole && *word != '\0' && *n.end != '\0') return false;
    if (c_notation && n.overflow) return false;
    value = n.overflow ? 0xFFFFFFFFu : static_cast<uint32_t>(n.magnitude);
    return true;
}

bool is_digit_string(const char* text) {
    if (text == nullptr) return false;
    for (; *text != '\0'; ++text) {
        if (!std::isdigit(static_cast<unsigned char>(*text))) return false;
    }
    return true;
}
