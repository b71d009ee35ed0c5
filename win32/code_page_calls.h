// What the system's code-page conversions take for one code page: the flags of MultiByteToWideChar and the
// default character of WideCharToMultiByte. Both calls refuse the wrong ones (ERROR_INVALID_FLAGS,
// ERROR_INVALID_PARAMETER), which matters for the ANSI code page of a system set to UTF-8 (65001).
#pragma once

#include <cstdint>

namespace platform {

struct CodePageCalls {
    uint32_t to_wide_flags;    // MultiByteToWideChar: MB_PRECOMPOSED (1), or 0 where only 0 is taken
    const char* default_char;  // WideCharToMultiByte: what a character the code page lacks becomes; null: none
};

CodePageCalls code_page_calls(uint32_t code_page);

}  // namespace platform
