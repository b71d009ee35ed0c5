// Turning an option argument ("name[:index[:index]][#value]") into an NVM option request, completing the
// request for the option methods, and the small readers the option code shares.
//
// Calling order for a command: zero the request, fill the target, set the operation, parse, look up the
// scope, check the indices against the adapter, build, run the set pre-checks, then call the option method.
// The functions return 0 or a negative status code and print only the texts of their refusals; the request
// is left as far as it was filled.
#pragma once

#include <cstddef>
#include <cstdint>

#include "device/option_request.h"

// Parses `text` into `request`: option number, option name, row flags (when found by name), dimensions,
// index 0 and 1, numeric value and, for a set, the value bytes. Never clears fields.
// 0; -30 a malformed argument for the operation; -8 an unknown option, a bad index or a bad value.
[[nodiscard]] int qrelnvm_parse_option_arg(nvm_option_request* request, const char* text);

// The scope code of the request's option (40, 41, 42, 65 or 76); -130 for an unknown or internal option,
// -1 for a row with any other scope. `device` is the adapter name; it is not used.
[[nodiscard]] int qrelnvm_get_option_scope(const char* device, const nvm_option_request* request);

// Sets the two lengths, checks the instance and array indices and, for a set, checks the value and places it
// in the value bytes. 0; -130 unknown option; -131 instance index out of range; -8 a missing or refused index
// or value; -58 a set of a read-only option. `device` is the adapter name; it is not used.
[[nodiscard]] int qrelnvm_build_option_request(const char* device, nvm_option_request* request);

// Copies into `name` (of `name_size` bytes, always terminated) the name of the value held in the value bytes.
// -1 for an unknown option; 0 otherwise, leaving `name` unchanged when the option has no named values or
// none matches.
[[nodiscard]] int qrelnvm_get_option_value_name(const nvm_option_request* request, char* name, size_t name_size);

// True for the flow-offload resource-manager options (1102 to 1135, 1199 and 1200).
bool is_afm_rm_option(const nvm_option_request* request);

// Reads a MAC address: six groups of at most two hexadecimal digits separated by ":" or "-" (mixed freely;
// an empty group is 00). 0 and the six bytes, first group first; -1 for a malformed, group or all-zero address.
[[nodiscard]] int qrelnvm_validate_mac_address(const char* text, uint8_t mac[6]);

// True when `text` is empty or holds only decimal digits: is_digit_string (common/win_numbers.h), the test the
// clock and service commands read their number words with, under the option code's name.
bool is_decimal_string(const char* text);

// Reads `count` unsigned numbers separated by single ":" from the start of `text`, each after optional white
// space and sign, of at most `width` characters (0: no limit), the way a "%Nu:%Nu..." scan reads them; values
// beyond 32 bits read as 4294967295. Returns how many numbers were read (stops at the first that fails).
[[nodiscard]] int qrelnvm_scan_option_elements(const char* text, int count, int width, uint32_t* values);
