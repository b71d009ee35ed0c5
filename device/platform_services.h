// Small services: a stopwatch, local time and time-zone offset, computer and OS names, and the answers for
// device operations this platform does not offer.
#pragma once

#include <cstdint>

void qrel_nvm_start_timer();
[[nodiscard]] int32_t qrel_nvm_get_elapsed_ms(uint32_t& ms);
void qrel_nvm_get_elapsed_sec(double& seconds);
[[nodiscard]]
int32_t qrel_nvm_get_local_time(uint16_t& month, uint16_t& year, uint16_t& hour, uint16_t& day, uint16_t& second,
                                uint16_t& minute, uint16_t& millisecond, int16_t& offset_minutes);
// The local zone's distance from UTC in minutes at `when` (negative west of UTC).
int16_t qrel_nvm_time_zone_offset(long long when);
// `name` has room for 255 bytes; untouched when the name cannot be read.
[[nodiscard]] int32_t qrel_nvm_get_computer_name(char* name);
// `name` has room for 32 bytes; 0 or -1.
[[nodiscard]] int32_t qrel_nvm_get_os_info(int32_t& major, int32_t& minor, char* name);

[[nodiscard]] int32_t qrel_nvm_unsupported_op(const char* adapter, ...);
bool qrel_nvm_unsupported_query(const char* adapter);
[[nodiscard]] int32_t qrel_nvm_rewrite_item(...);
