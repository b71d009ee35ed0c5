// Character conversions on Windows: the ANSI code page and UTF-8 through the system's code-page calls.
#include "platform/text_codec.h"

#include <windows.h>

#include <vector>

namespace platform {

std::u16string ansi_to_wide(const std::string& text) {
    if (text.empty()) return std::u16string();
    const int n = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (n <= 0) return std::u16string();
    std::vector<wchar_t> out(static_cast<size_t>(n));
    MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
    return std::u16string(reinterpret_cast<const char16_t*>(out.data()), static_cast<size_t>(n));
}

std::string wide_to_ansi(const std::u16string& text) {
    if (text.empty()) return std::string();
    const auto* wide = reinterpret_cast<const wchar_t*>(text.data());
    const int n = WideCharToMultiByte(CP_ACP, 0, wide, static_cast<int>(text.size()), nullptr, 0, "?", nullptr);
    if (n <= 0) return std::string();
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide, static_cast<int>(text.size()), &out[0], n, "?", nullptr);
    return out;
}

bool wide_to_utf8_strict(const std::u16string& text, std::string& out) {
    out.clear();
    if (text.empty()) return true;
    const auto* wide = reinterpret_cast<const wchar_t*>(text.data());
    const int n =
        WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide, static_cast<int>(text.size()), nullptr, 0, nullptr,
                            nullptr);
    if (n <= 0) return false;
    out.assign(static_cast<size_t>(n), '\0');
    return WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide, static_cast<int>(text.size()), &out[0], n,
                               nullptr, nullptr) == n;
}

}  // namespace platform
