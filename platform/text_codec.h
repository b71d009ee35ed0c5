// Character conversions between the ANSI code page (UTF-8 on this platform) and UTF-16.
#pragma once

#include <string>

namespace platform {

// MultiByteToWideChar(CP_ACP).
std::u16string ansi_to_wide(const std::string& text);
// WideCharToMultiByte(CP_ACP): characters that the code page lacks become '?' (a code page of UTF-8 lacks none).
std::string wide_to_ansi(const std::u16string& text);
// WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS): false for an invalid sequence (a lone surrogate).
bool wide_to_utf8_strict(const std::u16string& text, std::string& out);

}  // namespace platform
