// The machine's clock: virtual milliseconds (the default, so that long waits run at once) or the host's.
#include "platform/clock.h"

#include <chrono>
#include <thread>

#include "sim/machine.h"
#include "sim/process_state.h"

namespace platform {

namespace {
// Set during static initialisation, so host time counts from about program start and is unaffected
// by changes to the wall clock.
const std::chrono::steady_clock::time_point process_start = std::chrono::steady_clock::now();
}

uint32_t clock_ms() {
    // The result keeps 32 bits and wraps after about 49.7 days, so intervals need unsigned
    // subtraction.
    if (sim::current_machine().clock.virtual_time) return static_cast<uint32_t>(sim::process_state().virtual_ms);
    return static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - process_start).count());
}

void sleep_ms(uint32_t ms) {
    if (sim::current_machine().clock.virtual_time) {
        // Moves both clock_ms and time_now forward without waiting.
        sim::process_state().virtual_ms += ms;
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

time_t time_now() {
    const sim::Machine& m = sim::current_machine();
    // Whole seconds only: 2500 virtual milliseconds add 2 to the epoch.
    if (m.clock.virtual_time) return static_cast<time_t>(m.clock.epoch + sim::process_state().virtual_ms / 1000);
    return time(nullptr);
}

}  // namespace platform
