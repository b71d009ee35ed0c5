// The temporary files of whole-file writes that a console control event removes: the table, and the control
// routine that deletes what it holds and leaves the ending of the process to the system's default routine.
#include "win32/temporary_names.h"

#include <windows.h>

#include <atomic>
#include <cstring>

namespace platform {

namespace {

constexpr int kSlots = 8;              // more writers than the tool ever has open at once
constexpr size_t kPathRoom = 4096;     // longer than any name the ANSI file calls open

enum SlotState : int { kFree, kFilling, kHeld };

struct Slot {
    std::atomic<int> state{kFree};
    char path[kPathRoom];
};
static_assert(std::atomic<int>::is_always_lock_free, "the control routine reads the table without a lock");

Slot g_slots[kSlots];

bool install_control_routine() { return SetConsoleCtrlHandler(&remove_temporaries_on_console_event, TRUE) != 0; }

}  // namespace

static_assert(sizeof(BOOL) == sizeof(int) && sizeof(DWORD) == sizeof(unsigned long), "the routine's spelling");

BOOL WINAPI remove_temporaries_on_console_event(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            for (Slot& slot : g_slots)
                if (slot.state.load(std::memory_order_acquire) == kHeld) (void)DeleteFileA(slot.path);
            break;
        default: break;
    }
    return FALSE;
}

int keep_temporary_name(const char* path) {
    static const bool installed = install_control_routine();
    (void)installed;
    const size_t length = std::strlen(path);
    if (length >= kPathRoom) return -1;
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

}  // namespace platform
