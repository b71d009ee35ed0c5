// Character conversions of the simulated machine: ANSI is UTF-8 on this platform.
#include "platform/text_codec.h"

#include <cstdint>

namespace platform {

// Each round reads one lead byte and the continuation bytes it calls for: C3 A9 gives 3 << 6 |
// 0x29, which is U+00E9. A byte that cannot lead a sequence, or a sequence cut off by the end of
// the text, becomes U+FFFD and uses up one byte, so decoding goes on with the next.
std::u16string ansi_to_wide(const std::string& text) {
    std::u16string out;
    for (size_t i = 0; i < text.size();) {
        const uint8_t c = static_cast<uint8_t>(text[i]);
        uint32_t cp = 0xFFFD;
        size_t n = 1;
        if (c < 0x80) {
            cp = c;
        } else if ((c & 0xE0) == 0xC0 && i + 1 < text.size()) {
            cp = (c & 0x1Fu) << 6 | (static_cast<uint8_t>(text[i + 1]) & 0x3Fu);
            n = 2;
        } else if ((c & 0xF0) == 0xE0 && i + 2 < text.size()) {
            cp = (c & 0x0Fu) << 12 | (static_cast<uint8_t>(text[i + 1]) & 0x3Fu) << 6 |
                 (static_cast<uint8_t>(text[i + 2]) & 0x3Fu);
            n = 3;
        } else if ((c & 0xF8) == 0xF0 && i + 3 < text.size()) {
            cp = (c & 0x07u) << 18 | (static_cast<uint8_t>(text[i + 1]) & 0x3Fu) << 12 |
                 (static_cast<uint8_t>(text[i + 2]) & 0x3Fu) << 6 | (static_cast<uint8_t>(text[i + 3]) & 0x3Fu);
            n = 4;
        }
        i += n;
        if (cp >= 0x10000) {
            // Code points beyond 16 bits need a surrogate pair: U+1F600 less 0x10000 is 0xF600,
            // whose upper ten bits give D83D and lower ten DE00.
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

// Picks the shortest form that holds the code point; the shifts bind tighter than the ors. U+20AC
// takes three bytes: E2 82 AC.
static void append_utf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | cp >> 6);
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | cp >> 12);
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | cp >> 18);
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Decodes UTF-16; false at a lone surrogate (which `lenient` turns into '?').
static bool decode(const std::u16string& text, std::string& out, bool lenient) {
    out.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        const uint32_t c = text[i];
        // Joins a surrogate pair, the reverse of ansi_to_wide: D83D DE00 gives 0x10000 + 0xF400 +
        // 0x200, which is U+1F600. The extra increment below steps over the low half.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            append_utf8(out, 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00u));
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            // Reached by a high half without a low one after it, also at the end of the text, and
            // by a low half on its own.
            if (!lenient) return false;
            out += '?';
        } else {
            append_utf8(out, c);
        }
    }
    return true;
}

// The lenient mode cannot fail, so the result of decode is not looked at; each lone surrogate
// costs one '?'.
std::string wide_to_ansi(const std::u16string& text) {
    std::string out;
    decode(text, out, true);
    return out;
}

// When this returns false, out holds the text converted up to the lone surrogate, so callers must
// go by the result.
bool wide_to_utf8_strict(const std::u16string& text, std::string& out) { return decode(text, out, false); }

}  // namespace platform
