// The progress indicator: a helper thread that prints a dot on standard output after every full second of a long
// adapter operation, until the caller stops it.
#pragma once

// Clears the stop flag and starts the indicator thread; when no thread can be created the failure is logged and
// the caller goes on without dots.
void start_progress_thread();
// Sets the stop flag and, when a thread was started, waits for it to end.
void stop_progress_thread();
// The thread body: prints a dot after every full second until the stop flag is set; returns 0.
unsigned progress_thread_proc();
