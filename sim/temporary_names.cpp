// The temporary files of whole-file writes that a terminating signal removes: the table, and the handler that
// removes what it holds and then lets the signal end the process as it would have without the handler.
#include "sim/temporary_names.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include "common/held_names.h"

namespace sim {

namespace {

const int kTerminationSignals[] = {SIGINT, SIGTERM, SIGHUP};

HeldNameTable g_names;

void fill_termination_set(sigset_t& set) {
    sigemptyset(&set);
    for (const int signal : kTerminationSignals) sigaddset(&set, signal);
}

// Only async-signal-safe calls: unlink, sigaction and raise.
void remove_temporaries_and_end(int signal) {
    g_names.for_each_held([](const char* path) { (void)::unlink(path); });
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
    return g_names.keep(path);
}

void forget_temporary_name(int slot) { g_names.forget(slot); }

}  // namespace sim
