// The temporary files of whole-file writes that a terminating signal (SIGINT, SIGTERM, SIGHUP) removes before the
// process ends: a fixed table that the signal handler reads without a lock or an allocation.
#pragma once

#include <signal.h>

namespace sim {

// While it lives, those signals wait in this thread, so that a file and its entry in the table come and go together.
class TerminationSignalsHeld {
public:
    TerminationSignalsHeld();
    ~TerminationSignalsHeld();
    TerminationSignalsHeld(const TerminationSignalsHeld&) = delete;
    TerminationSignalsHeld& operator=(const TerminationSignalsHeld&) = delete;

private:
    bool held_ = false;
    sigset_t saved_;  // the thread's earlier signal mask
};

// Enters `path` (as the writer names it) in the table, installing the handlers on the first call: the entry's
// slot, or -1 when the table is full or the path longer than any the host opens.
int keep_temporary_name(const char* path);
// Takes the entry out of the table; -1 is no entry.
void forget_temporary_name(int slot);

}  // namespace sim
