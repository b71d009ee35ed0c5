#include "sim/process_state.h"

#include <cstdio>
#include <cstdlib>

namespace sim {

ProcessState& process_state() {
    static ProcessState state;
    return state;
}

void reset_process_state() {
    // Objects still alive keep their count so that a release after the reset cannot make it negative, and the
    // initialisations go on being counted so that no later one is taken for theirs.
    const int live = process_state().live_objects;
    const uint64_t generation = process_state().com_generation;
    process_state() = ProcessState();
    process_state().live_objects = live;
    process_state().com_generation = generation;
}

ComObjectLife::ComObjectLife()
    : generation_(process_state().com_init_count > 0 ? process_state().com_generation : 0) {
    ++process_state().live_objects;
}

ComObjectLife::~ComObjectLife() {
    check("Release");
    --process_state().live_objects;
}

void ComObjectLife::check(const char* call) const {
    const ProcessState& p = process_state();
    if (generation_ == 0 || (p.com_init_count > 0 && p.com_generation == generation_)) return;
    std::fprintf(stderr, "simulated COM: %s on an object after the last CoUninitialize of its thread\n", call);
    std::fflush(stderr);
    std::abort();
}

void tick_device_call() { process_state().virtual_ms += 1; }

}  // namespace sim
