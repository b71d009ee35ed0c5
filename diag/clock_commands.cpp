// The clock commands' entry from the command switch, and their console error texts.
#include "diag/clock_commands.h"

#include "common/command_ids.h"
#include "common/log.h"
#include "diag/clock_outcome.h"

void clock_console_error(const char* text) { qrelnvm_log(LOG_DEST_CONSOLE, LOG_LEVEL_ERROR, "%s", text); }

int32_t qrelnvm_clock_command(int command_index, const char* command_word, const char* selector, int word_count,
                              const argument_table& words) {
    switch (command_index) {
        case CMD_TSIO_FUNCTION_PIN:
            return qrelnvm_tsio_function_pin(command_word, selector, words, word_count);
        case CMD_DUTY_CYCLE:
            return qrelnvm_duty_cycle(command_word, selector, words);
        case CMD_DLL_SOURCE:
            return qrelnvm_dll_source(command_word, selector, words);
        case CMD_GET_PTP_EXTENDED:
            return qrelnvm_get_ptp_extended(selector);
        case CMD_SET_PTP_EXTENDED:
            return qrelnvm_set_ptp_extended_command(selector, words, word_count);
        case CMD_SET_SYNC_ETHERNET:
            return qrelnvm_set_sync_ethernet(selector, words, word_count);
        case CMD_GET_SYNC_ETHERNET:
            return qrelnvm_get_sync_ethernet(selector);
        default:
            return 0;
    }
}
