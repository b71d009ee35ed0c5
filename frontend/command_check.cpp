#include "frontend/command_check.h"

#include <cstdio>
#include <cstring>

#include "frontend/command_table.h"
#include "frontend/exit_codes.h"
#include "common/log.h"
#include "image/status_codes.h"

namespace {

const char* command_word(int command_index) {
    if (command_index < 0 || command_index >= QRELNVM_COMMAND_COUNT) return "";
    return command_table[command_index];
}

void print_syntax_text(int command_index) {
    std::fprintf(stderr, "Error: Invalid syntax. Please run \"qrelnvm %s -h\" for help.\n", command_word(command_index));
}

bool contains(const char* text, const char* part) { return std::strstr(text, part) != nullptr; }

// install accepts only its own options, "-dev=" words, one package file and the command word itself; each kind
// may occur once, and there must be a package file unless the package is looked up online.
bool install_shape_accepted(int argument_count, const argument_table& args) {
    enum { FORCE, DEV, LIVE, RECOVERY, ONLINE, YES, PACKAGE, WORD, NOIDCHECK, KIND_COUNT };
    int counts[KIND_COUNT] = {};
    const int last = argument_count < QRELNVM_MAX_ARGS ? argument_count : QRELNVM_MAX_ARGS;
    for (int slot = 1; slot < last; ++slot) {
        const char* arg = args[slot];
        if (std::strcmp(arg, "-force") == 0) {
            ++counts[FORCE];
        } else if (contains(arg, "-dev=")) {
            ++counts[DEV];
        } else if (std::strcmp(arg, "-live") == 0) {
            ++counts[LIVE];
        } else if (std::strcmp(arg, "-recovery") == 0) {
            ++counts[RECOVERY];
        } else if (std::strcmp(arg, "-online") == 0) {
            ++counts[ONLINE];
        } else if (std::strcmp(arg, "-y") == 0 || std::strcmp(arg, "--yes") == 0) {
            ++counts[YES];
        } else if (arg[0] != '-' && (contains(arg, ".pkg") || contains(arg, ".PKG"))) {
            ++counts[PACKAGE];
        } else if (std::strcmp(arg, "install") == 0) {
            ++counts[WORD];
        } else if (std::strcmp(arg, "-noidcheck") == 0) {
            ++counts[NOIDCHECK];
        } else {
            return false;
        }
    }
    for (int count : counts) {
        if (count > 1) return false;
    }
    return counts[PACKAGE] != 0 || counts[ONLINE] != 0;
}

bool shape_accepted(int command_index, int n, const argument_table& args, cli_option_block& block) {
    switch (command_index) {
        case CMD_VERSION:
            return n <= 2;
        case CMD_LISTDEV:
        case CMD_DEVICE_TEMPERATURE:
        case CMD_PCIE_COUNTERS:
        case CMD_DEVICE_INFO:
            return contains(args[1], "-dev=") ? n == 3 : n == 2;
        case CMD_SETOPTION:
        case CMD_GETOPTION:
        case CMD_OPTIONHELP:
            if (n == 4) block.force = 1;
            if (n == 3) return contains(args[2], "=");
            return n == 4 && contains(args[2], "=") && contains(args[3], "-force");
        case CMD_RESMGMT:
        case CMD_PCI_EYE_SCOPE:
        case CMD_PRBS_TEST:
        case CMD_DSCDUMP:
            return n >= 4;
        case CMD_COREDUMP:
            return n == 3 || n == 4;
        case CMD_SAVEOPTIONS:
        case CMD_FREE_NTUPLE_FILTER:
            return n == 4;
        case CMD_SET_BACKUP_POWER_CONFIG:
            return n >= 4 && n <= 7;
        case CMD_ADD_NTUPLE_FILTER:
            return n == 8;
        case CMD_RESTORE_FACTORY_DEFAULTS:
            return n <= 3 || (n == 4 && contains(args[3], "-y"));
        case CMD_FW_SYNC:
            return n == 3;
        case CMD_DEVICE_HEALTH_CHECK:
            return n >= 3 && n <= 5;
        case CMD_SET_TXFIR:
            return n == 9;
        case CMD_GET_TXFIR:
            return n == 5;
        case CMD_TSIO_FUNCTION_PIN:
            return n >= 3;
        case CMD_DUTY_CYCLE:
        case CMD_DLL_SOURCE:
            return n >= 7;
        case CMD_INSTALL:
            return install_shape_accepted(n, args);
        default:
            return true;
    }
}

// The failure text of each command; commands without one of their own show "Unknown".
const char* command_failure_text(int command_index) {
    switch (command_index) {
        case CMD_DEVID: return "Failed to display device ID's.";
        case CMD_BACKUP: return "Failed to backup NVM contents.";
        case CMD_INSTALL: return "Package installation failed. Please review debug log file for more information.";
        case CMD_VERIFY:
            return "NVM components verification failed. Please review debug log file for more information.";
        case CMD_COREDUMP: return "CoreDump command failed. Please review qrelnvm.log for more details.";
        case CMD_SAVEOPTIONS:
            return "Failed to save NVM configuration options. Please review qrelnvm.log for more details.";
        case CMD_DEVICE_TEMPERATURE: return "Failed to query the device information.";
        case CMD_DEVICE_INFO: return "Device information command failed. Please review qrelnvm.log for more details.";
        case CMD_PCI_EYE_SCOPE: return "PCI Eye Scope test failed. Please review qrelnvm.log for more details.";
        case CMD_FW_SYNC: return "FW sync command failed.";
        case CMD_DEVICE_HEALTH_CHECK:
            return "Device health Check command failed. Please review qrelnvm.log for more details.";
        default: return "Unknown";
    }
}

}  // namespace

int32_t qrelnvm_check_command_syntax(int command_index, int argument_count, const argument_table& args,
                                     cli_option_block& block) {
    if (shape_accepted(command_index, argument_count, args, block)) return 0;
    print_syntax_text(command_index);
    return HVCRETVAL_INVALID_SYNTAX;
}

int32_t qrelnvm_print_command_error(int command_index, int32_t status) {
    if (status == 16 || status == -16) {
        qrelnvm_log(LOG_DEST_BOTH, LOG_LEVEL_INFO, "Error: %s\n", "Adapter is busy. Please try again after some time");
        return EXIT_ADAPTER_BUSY;
    }
    if (status == HVCRETVAL_INVALID_SYNTAX) {
        print_syntax_text(command_index);
        return EXIT_SYNTAX_TEXT_PRINTED;
    }
    std::fprintf(stderr, "Error: %s\n", command_failure_text(command_index));
    return status;
}
