// The temporary files of whole-file writes that a console control event (Ctrl+C, Ctrl+Break, a closed console,
// logoff, shutdown) removes before the process ends: a fixed table that the control routine reads without a lock
// or an allocation.
#pragma once

namespace platform {

// Enters `path` (as the writer names it) in the table, installing the control routine on the first call: the
// entry's slot, or -1 when the table is full or the path too long for it.
int keep_temporary_name(const char* path);
// Takes the entry out of the table; -1 is no entry.
void forget_temporary_name(int slot);
// The control routine (a PHANDLER_ROUTINE, spelled without the system's header so that its names stay out of the
// callers'): for the events that end a console process (0 Ctrl+C, 1 Ctrl+Break, 2 close, 5 logoff, 6 shutdown)
// deletes the files entered, an open one going when the process closes it; always returns FALSE, so that the
// system's default routine ends the process as the event would have ended it.
int __stdcall remove_temporaries_on_console_event(unsigned long event);

}  // namespace platform
