// Small readers shared by the option code: the MAC address reader, the digit check and the element scanner.
#include <cctype>
#include <cstdio>
#include <cstring>

#include "config/option_parse.h"
#include "common/win_numbers.h"

namespace {

// Longest MAC address text that is read; anything beyond is ignored.
constexpr size_t MAC_TEXT_MAX = 255;

bool is_hex_digit(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }
bool is_mac_separator(char c) { return c == ':' || c == '-'; }

void print_invalid_mac() {
    std::printf("\nERROR: Invalid MAC Address provided. Please provide valid MAC Address\n\n");
}

// Checks the shape of the address: where groups start, their lengths and the counts of groups and separators.
// A trailing separator starts no group, so it always leaves the counts wrong.
bool mac_shape_is_valid(const char* text) {
    if (text[0] == '\0') return false;
    int groups = 0;
    int separators = 0;
    const char* p = text;
    while (*p != '\0') {
        if (!is_hex_digit(*p) && !is_mac_separator(*p)) return false;
        size_t length = 0;
        while (*p != '\0' && !is_mac_separator(*p)) {
            ++length;
            ++p;
        }
        if (length > 2) return false;
        if (++groups > 6) return false;
        if (is_mac_separator(*p)) {
            ++separators;
            ++p;
        }
    }
    return groups == 6 && separators == 5;
}

}  // namespace

int qrelnvm_validate_mac_address(const char* text, uint8_t mac[6]) {
    char copy[MAC_TEXT_MAX + 1] = {};
    if (text != nullptr) std::strncpy(copy, text, MAC_TEXT_MAX);
    if (!mac_shape_is_valid(copy)) {
        print_invalid_mac();
        return -1;
    }
    uint8_t bytes[6] = {};
    const char* p = copy;
    for (int group = 0; group < 6; ++group) {
        unsigned value = 0;
        for (; *p != '\0' && !is_mac_separator(*p); ++p) {
            if (!is_hex_digit(*p)) return -1;
            value = value * 16 + static_cast<unsigned>(digit_value(*p));
        }
        bytes[group] = static_cast<uint8_t>(value);
        if (*p != '\0') ++p;
    }
    if ((bytes[0] & 0x01) != 0) {
        std::printf("\nERROR: Invalid MAC address provided. Cannot configure non-unicast MAC address\n\n");
        return -1;
    }
    bool all_zero = true;
    for (uint8_t b : bytes) all_zero = all_zero && b == 0;
    if (all_zero) {
        std::printf("\nERROR: Invalid MAC Address provided. PF MAC addresss cannot be all zero or all FF\n\n");
        return -1;
    }
    std::memcpy(mac, bytes, sizeof bytes);
    return 0;
}

bool is_decimal_string(const char* text) { return is_digit_string(text); }

int qrelnvm_scan_option_elements(const char* text, int count, int width, uint32_t* values) {
    if (text == nullptr) return 0;
    const char* p = text;
    for (int read = 0; read < count; ++read) {
        if (read > 0) {
            if (*p != ':') return read;
            ++p;
        }
        while (std::isspace(static_cast<unsigned char>(*p))) ++p;
        // At most `width` characters take part in the number.
        char field[32] = {};
        const char* number = p;
        if (width > 0) {
            size_t limit = static_cast<size_t>(width) < sizeof field - 1 ? static_cast<size_t>(width) : sizeof field - 1;
            std::strncpy(field, p, limit);
            number = field;
        }
        const char* end = number;
        uint32_t value = win_strtoul(number, &end, 10);
        if (end == number) return read;
        values[read] = value;
        p += end - number;
    }
    return count;
}
