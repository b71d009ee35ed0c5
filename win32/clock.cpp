// Time on Windows: milliseconds since the process started, Sleep, and the calendar time.
#include "platform/clock.h"

#include <windows.h>

namespace platform {

namespace {
const ULONGLONG process_start = GetTickCount64();
}

uint32_t clock_ms() { return static_cast<uint32_t>(GetTickCount64() - process_start); }

void sleep_ms(uint32_t ms) { Sleep(ms); }

time_t time_now() { return time(nullptr); }

}  // namespace platform
