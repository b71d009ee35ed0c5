#include "sim/process_state.h"

namespace sim {

ProcessState& process_state() {
    static ProcessState state;
    return state;
}

void reset_process_state() {
    // Objects still alive keep their count so that a release after the reset cannot make it negative.
    const int live = process_state().live_objects;
    process_state() = ProcessState();
    process_state().live_objects = live;
}

void tick_device_call() { process_state().virtual_ms += 1; }

}  // namespace sim
