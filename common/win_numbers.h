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
// win_read_number_word: a command word that must hold a number, read by one of the rules below.
// is_digit_string: the digit test of those rules.
#pragma once

#include <cstdint>

// The value of a digit in the bases up to 36: '0'-'9' give 0-9, 'a'-'z' and 'A'-'Z' give 10-35; any other
// character gives 99, which is no digit of any base.
int digit_value(char c);

uint32_t win_strtoul(const char* text, const char** end, int base);
int32_t win_strtol(const char* text, const char** end, int base);
int32_t win_atoi(const char* text);

// How much of a command word a number must be, and how it is read.
enum class number_word : uint8_t {
    digits,        // decimal digits only, an empty word reading 0; read with the base from the prefix up to the
                   // first digit that base lacks ("010" reads 8, "08" reads 0)
    digits_whole,  // the same, and the reading must use the whole word ("08" is refused)
    decimal,       // one or more decimal digits, read in base 10 ("010" reads 10; an empty word is refused)
    c_notation,    // decimal, 0x hexadecimal or leading-0 octal, beginning with a digit, using the whole word and
                   // within 32 bits
};

// True, with the number in `value`, when `word` holds a number by `rule`; false, `value` untouched, when not.
// Except for c_notation a value beyond 32 bits reads 4294967295. errno is left alone.
[[nodiscard]] bool win_read_number_word(const char* word, number_word rule, uint32_t& value);

// True when `text` is empty or holds only decimal digits; false for no text. Every rule but c_notation asks it.
bool is_digit_string(const char* text);
