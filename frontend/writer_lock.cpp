// Which commands write an adapter, and the writer lock they take for the run before their first write.
#include "frontend/writer_lock.h"

#include <cstring>

#include "common/command_ids.h"
#include "frontend/command_check.h"
#include "frontend/exit_codes.h"
#include "platform/writer_lock.h"

bool command_writes_adapter(int command_index, const char* argument, const std::vector<std::string>& words) {
    switch (command_index) {
        case CMD_SETOPTION:
            // "setoption=?" lists the options that can be set.
            return argument == nullptr || std::strcmp(argument, "?") != 0;
        case CMD_INSTALL:
        case CMD_RESET:
        case CMD_SET_BACKUP_POWER_CONFIG:
        case CMD_PRBS_TEST:
        case CMD_ADD_NTUPLE_FILTER:
        case CMD_FREE_NTUPLE_FILTER:
        case CMD_RESTORE_FACTORY_DEFAULTS:
        case CMD_FW_SYNC:
        case CMD_DEVICE_HEALTH_CHECK:  // writes the VPD back when it mends it
        case CMD_SET_TXFIR:
        case CMD_DUTY_CYCLE:
        case CMD_DLL_SOURCE:
        case CMD_SET_PTP_EXTENDED:
        case CMD_SET_SYNC_ETHERNET:
            return true;
        case CMD_LOOPBACK:
        case CMD_MH_PF_ALLOC:
        case CMD_LIVEPATCH:
        case CMD_TSIO_FUNCTION_PIN:
            return !words.empty();  // without words they show the current state
        case CMD_RESMGMT:
            // "resmgmt <setting>" shows it, "resmgmt save <file>" writes a file; values configure the adapter.
            return words.size() >= 2 && words[0] != "save";
        default:
            return false;
    }
}

int32_t qrelnvm_take_writer_lock(int command_index, const char* argument, const std::vector<std::string>& words) {
    if (!command_writes_adapter(command_index, argument, words)) return 0;
    // A lock that cannot be made is refused as a busy one: without it the run cannot know it is the only writer.
    if (platform::acquire_writer_lock() == platform::WriterLock::Held) return 0;
    return qrelnvm_print_command_error(command_index, 16);
}
