// The temporary files of whole-file writes that a console control event removes: the table, and the control
// routine that deletes what it holds and leaves the ending of the process to the system's default routine.
#include "win32/temporary_names.h"

#include <windows.h>

#include "common/held_names.h"

namespace platform {

namespace {

HeldNameTable g_names;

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
            g_names.for_each_held([](const char* path) { (void)DeleteFileA(path); });
            break;
        default: break;
    }
    return FALSE;
}

int keep_temporary_name(const char* path) {
    static const bool installed = install_control_routine();
    (void)installed;
    return g_names.keep(path);
}

void forget_temporary_name(int slot) { g_names.forget(slot); }

}  // namespace platform
