// The clock commands: the PTP extended parameters (get_ptp_extended, set_ptp_extended), synchronous Ethernet
// (set_sync_ethernet, get_sync_ethernet) and the time-synchronisation block (tsio_function_pin, duty_cycle,
// dll_source). Each runs for the selected function, reads its words from the argument table by slot (name and
// value pairs from slot 3 on) and returns the exit code.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/argument_table.h"

// Runs the clock command `command_index` on the adapter `selector`; `command_word` is the word as typed.
[[nodiscard]] int32_t qrelnvm_clock_command(int command_index, const char* command_word, const char* selector,
                                            int word_count, const argument_table& words);

// PTP extended parameters. The request is a 32-byte little-endian image: header (zero) at 0, u16 enables at 16
// (bit 0 primary function, bit 1 secondary function, bit 2 secondary mode, bit 3 failover timer), u16 primary
// and secondary function ids (PF number + 1) at 18 and 20, u8 secondary mode at 22, u32 failover time in
// milliseconds at 24.
constexpr size_t PTP_EXTENDED_REQUEST_SIZE = 32;
[[nodiscard]] int32_t qrelnvm_get_ptp_extended(const char* selector);
[[nodiscard]] int32_t qrelnvm_set_ptp_extended_command(const char* selector, const argument_table& words,
                                                       int word_count);
// Checks the word count and each pair, then hands the request on: 0 or the status that decides the outcome
// (15 syntax, 16 a refused value, 63 an invalid configuration, or the status of the configuration operation).
[[nodiscard]] int32_t qrelnvm_set_ptp_extended(const char* selector, const argument_table& words, int word_count);
// Checks one pair (the name is the word before the value) and fills its part of `request`.
[[nodiscard]] int32_t qerlnvm_validate_ptp_ext_params_value(const char* selector, int value_index,
                                                            const argument_table& words, uint8_t* request);

// Synchronous Ethernet. The configuration request is 24 bytes: header at 0 (filled on sending), u8 enables at 16
// (bit 0 frequency profile, bit 1 primary clock state, bit 2 secondary clock state), u8 profile at 17 (1: 25 MHz),
// u8 primary and secondary clock states at 18 and 19 (1 enable, 0 disable).
[[nodiscard]] int32_t qrelnvm_get_sync_ethernet(const char* selector);
[[nodiscard]] int32_t qrelnvm_set_sync_ethernet(const char* selector, const argument_table& words, int word_count);
// Checks one pair and fills its part of `request`; `profile_given` says whether "frequency_profile" has been
// accepted earlier in the command.
[[nodiscard]] int32_t qerlnvm_validate_synce_param_values(const char* selector, int value_index,
                                                          const argument_table& words, uint8_t* request,
                                                          bool profile_given);

// Time-synchronisation pins, duty cycle and DLL source (hardware generation 8 and later).
[[nodiscard]] int32_t qrelnvm_tsio_function_pin(const char* command_word, const char* selector,
                                                const argument_table& words, int word_count);
[[nodiscard]] int32_t qrelnvm_set_tsio_function_pin(const char* selector, const argument_table& words);
[[nodiscard]] int32_t qrelnvm_show_tsio_function_pin(const char* selector);
[[nodiscard]] int32_t qrelnvm_duty_cycle(const char* command_word, const char* selector, const argument_table& words);
[[nodiscard]] int32_t qrelnvm_dll_source(const char* command_word, const char* selector, const argument_table& words);
