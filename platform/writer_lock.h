// The machine-wide writer lock: one process at a time may write adapters. Held from a successful acquire until
// the process ends; the system releases it then, so a killed run leaves no stale lock.
#pragma once

namespace platform {

enum class WriterLock {
    Held,    // this process holds the lock (also when it already held it)
    Busy,    // another process holds it
    Failed,  // the lock could not be made; the caller cannot know that it is the only writer
};

// Takes the lock without waiting.
WriterLock acquire_writer_lock();

}  // namespace platform
