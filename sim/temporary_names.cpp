// The temporary files of whole-file writes that a terminating signal removes: the table, and the handler that
// removes what it holds and then lets the signal end the process as it would have without the handler.
#include "sim/temporary_names.h"

#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace sim {

namespace {

constexpr int kSlots = 8;  // more writers than the tool ever has open at once
const int kTerminationSignals[] = {SIGINT, SIGTERM, SIGHUP};

enum SlotState : int { kFree, kFilling, kHeld };

struct Slot {
    std::atomic<int> state{kFree};
    char path[PATH_MAX];
};
static_assert(std::atomic<int>::is_always_lock_free, "the handler reads the table without a lock");

Slot g_slots[kSlots];

void fill_termination_set(sigset_t& set) {
    sigemptyset(&set);
    for (const int signal : kTerminationSignals) sigaddset(&set, signal);
}

// Only async-signal-safe calls: unlink, sigaction and raise.
void remove_temporaries_and_end(int signal) {
    for (Slot& slot : g_slots)
        if (slot.state.load(std::memory_order_acquire) == kHeld) (void)::unlink(slot.path);
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    (void)::sigaction(signal, &fallback, nullptr);
    // Blocked while the handler runs, the signal ends the process as soon as the handler returns.
    (void)::raise(signal);
}

// A signal that the process was started with ignored, or that has a handler, keeps it.
bool install_handlers() {
    for (const int signal : kTerminationSignals) {
        struct sigaction current {};
        if (::sigaction(signal, nullptr, &current) != 0) continue;
        if ((current.sa_flags & SA_SIGINFO) != 0 || current.sa_handler != SIG_DFL) continue;
        struct sigaction cleanup {};
        cleanup.sa_handler = &remove_temporaries_and_end;
        fill_termination_set(cleanup.sa_mask);
        cleanup.sa_flags = SA_RESTART;
        (void)::sigaction(signal, &cleanup, nullptr);
    }
    return true;
}

}  // namespace

TerminationSignalsHeld::TerminationSignalsHeld() {
    sigset_t set;
    fill_termination_set(set);
    held_ = ::pthread_sigmask(SIG_BLOCK, &set, &saved_) == 0;
}

TerminationSignalsHeld::~TerminationSignalsHeld() {
    if (held_) (void)::pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
}

int keep_temporary_name(const char* path) {
    static const bool installed = install_handlers();
    (void)installed;
    const size_t length = std::strlen(path);
    if (length >= sizeof g_slots[0].path) return -1;
    for (int i = 0; i < kSlots; ++i) {
        int expected = kFree;
        if (!g_slots[i].state.compare_exchange_strong(expected, kFilling, std::memory_order_acq_rel)) continue;
        std::memcpy(g_slots[i].path, path, length + 1);
        g_slots[i].state.store(kHeld, std::memory_order_release);
        return i;
    }
    return -1;
}

void forget_temporary_name(int slot) {
    if (slot >= 0 && slot < kSlots) g_slots[slot].state.store(kFree, std::memory_order_release);
}

}  // namespace sim
