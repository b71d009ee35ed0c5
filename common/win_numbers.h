// Number reading with the rules of a 32-bit `long` runtime, used wherever the tool reads numbers from text.
//
// win_strtoul: optional white space and sign, then digits in `base` (0: "0x" hexadecimal, leading-zero octal,
// else decimal; 16 also accepts a "0x" prefix). A value above 0xFFFFFFFF saturates to 0xFFFFFFFF; a minus sign
// negates the value modulo 2^32. `end`, when given, receives the first character not used (the start of the
// text when no digit was read).
// win_strtol: the same digits; the value saturates to INT32_MAX or INT32_MIN.
// win_atoi: win_strtol in base 10.
// As the runtime's readers do, each sets errno to ERANGE when the value saturated, and leaves errno alone
// otherwise.
#pragma once

#include <cstdint>

uint32_t win_strtoul(const char* text, const char** end, int base);
int32_t win_strtol(const char* text, const char** end, int base);
int32_t win_atoi(const char* text);
