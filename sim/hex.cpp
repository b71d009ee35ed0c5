/*
 * Converts between bytes and their hex text, and lowercases text.
 */
#include "sim/hex.h"

#include <cctype>

namespace sim {

std::string to_hex(const std::vector<uint8_t>& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (uint8_t b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

static int digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// An odd digit or a separator inside a pair fails: "0a:1b" gives 0x0A 0x1B, but "0:a1" is refused.
// Empty text succeeds with no bytes. After a failure `bytes` holds the pairs read so far.
bool from_hex(const std::string& text, std::vector<uint8_t>& bytes) {
    bytes.clear();
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == ' ' || text[i] == ':' || text[i] == '-') {
            ++i;
            continue;
        }
        if (i + 1 >= text.size()) return false;
        const int hi = digit(text[i]), lo = digit(text[i + 1]);
        if (hi < 0 || lo < 0) return false;
        bytes.push_back(static_cast<uint8_t>(hi << 4 | lo));
        i += 2;
    }
    return true;
}

std::string lower(std::string text) {
    // std::tolower needs an unsigned char value, and a plain char may be negative.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace sim
