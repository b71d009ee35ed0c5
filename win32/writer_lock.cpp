// The writer lock on Windows: a named mutex in the global namespace, owned from the first acquire until the
// process ends (the system releases the mutex of a process that ends, and the next owner sees it abandoned).
#include "platform/writer_lock.h"

#include <windows.h>

namespace platform {

WriterLock acquire_writer_lock() {
    static HANDLE held = nullptr;
    if (held != nullptr) return WriterLock::Held;
    HANDLE mutex = CreateMutexW(nullptr, FALSE, L"Global\\qrelnvm-adapter-writer");
    if (mutex == nullptr) return WriterLock::Failed;
    const DWORD wait = WaitForSingleObject(mutex, 0);
    // An abandoned mutex: its owner ended without releasing it; the lock is now this process's.
    if (wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED) {
        held = mutex;
        return WriterLock::Held;
    }
    CloseHandle(mutex);
    return wait == WAIT_TIMEOUT ? WriterLock::Busy : WriterLock::Failed;
}

}  // namespace platform
