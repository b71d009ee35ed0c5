// Time: the runtime's `clock` in milliseconds since process start, `Sleep`, and `time`.
#pragma once

#include <cstdint>
#include <ctime>

namespace platform {

// Milliseconds since the process started (Windows `clock` semantics: wall time, not processor time).
uint32_t clock_ms();
// Sleep for `ms` milliseconds.
void sleep_ms(uint32_t ms);
// `time(NULL)`: seconds since the epoch, from the same clock as `clock_ms`.
time_t time_now();

}  // namespace platform
