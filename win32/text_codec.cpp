// Character conversions on Windows: the ANSI code page and UTF-8 through the system's code-page calls.
#include "platform/text_codec.h"

#include <windows.h>

#include <vector>

#include "win32/code_page_calls.h"

namespace platform {

CodePageCalls code_page_calls(uint32_t code_page) {
    // Code pages whose MultiByteToWideChar takes no flags but 0 (or, for some, the error flag, not wanted here):
    // Symbol, the ISO-2022 ones, GB18030, UTF-7 and UTF-8; and the ISCII ones, 57002 to 57011.
    static const uint32_t flagless[] = {42, 50220, 50221, 50222, 50225, 50227, 50229, 54936, CP_UTF7, CP_UTF8};
    bool no_flags = code_page >= 57002 && code_page <= 57011;
    for (const uint32_t c : flagless) no_flags = no_flags || c == code_page;
    // UTF-7 and UTF-8 represent every character and take no default one.
    const bool utf = code_page == CP_UTF7 || code_page == CP_UTF8;
    return CodePageCalls{no_flags ? 0u : static_cast<uint32_t>(MB_PRECOMPOSED), utf ? nullptr : "?"};
}

std::u16string ansi_to_wide(const std::string& text) {
    if (text.empty()) return std::u16string();
    const DWORD flags = code_page_calls(GetACP()).to_wide_flags;
    const int n = MultiByteToWideChar(CP_ACP, flags, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (n <= 0) return std::u16string();
    std::vector<wchar_t> out(static_cast<size_t>(n));
    MultiByteToWideChar(CP_ACP, flags, text.data(), static_cast<int>(text.size()), out.data(), n);
    return std::u16string(reinterpret_cast<const char16_t*>(out.data()), static_cast<size_t>(n));
}

std::string wide_to_ansi(const std::u16string& text) {
    if (text.empty()) return std::string();
    const auto* wide = reinterpret_cast<const wchar_t*>(text.data());
    const char* const default_char = code_page_calls(GetACP()).default_char;
    const int n =
        WideCharToMultiByte(CP_ACP, 0, wide, static_cast<int>(text.size()), nullptr, 0, default_char, nullptr);
    if (n <= 0) return std::string();
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide, static_cast<int>(text.size()), &out[0], n, default_char, nullptr);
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
