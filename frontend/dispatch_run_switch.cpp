// The command switch after the dispatcher's walk: each command index to its path (device commands, package
// listings, install, reset, core dump, option and service commands), the version text and the build banner.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "diag/clock_commands.h"
#include "diag/coredump.h"
#include "config/option_commands.h"
#include "diag/service_commands.h"
#include "frontend/command_check.h"
#include "frontend/command_table.h"
#include "frontend/device_command.h"
#include "frontend/device_page.h"
#include "frontend/dispatch_run.h"
#include "frontend/exit_codes.h"
#include "frontend/file_utils.h"
#include "frontend/pkg_listing.h"
#include "frontend/program.h"
#include "image/status_codes.h"
#include "update/command_runner.h"
#include "update/device_reset.h"
#include "update/health_check.h"
#include "update/livepatch.h"

namespace {

char g_build_banner[256];

void write_build_banner() {
    std::snprintf(g_build_banner, sizeof g_build_banner, "qrelnvm v%u.%u.%u.%u for %s built %s %s by %s",
                  QRELNVM_VERSION_MAJOR, QRELNVM_VERSION_MINOR, QRELNVM_VERSION_BUILD, QRELNVM_VERSION_PATCH,
                  "Win64", "Jan  5 2023", "11:06:13", "qrelnvm-build");
}

int32_t print_version() {
    std::printf("%s\n", "Halvorin Vantriska-P/Q/R firmware update and configuration utility");
    std::printf("Version v%u.%u.%u.%u", QRELNVM_VERSION_MAJOR, QRELNVM_VERSION_MINOR, QRELNVM_VERSION_BUILD,
                QRELNVM_VERSION_PATCH);
    std::printf("\n");
    return EXIT_OK;
}

bool lists_package_files(int index) {
    return index == CMD_DEVID || index == CMD_PKGVER || index == CMD_VERIFY || index == CMD_LIST ||
           index == CMD_VIEW;
}

int32_t list_package_file(dispatch_run& run, const std::string& file) {
    errno = 0;
    return qrelnvm_list_pkg_items(file.c_str(), run.command_index, run.block);
}

// Runs a device command on the selected adapter, or on each adapter when none is selected. saveoptions needs a
// named adapter (the dispatcher puts one in or refuses) and prints its own failure text, so its step runs here.
int32_t run_device_command(dispatch_run& run) {
    if (run.command_index == CMD_SAVEOPTIONS && run.selector_set)
        return qrelnvm_save_options_step(run.selector.c_str(), run.files, run.block, qrelnvm_print_command_error);
    return qrelnvm_run_device_command(run.selector_set ? run.selector.c_str() : nullptr, run.command_index,
                                      run.files, run.block, run.argc, run.args, &qrelnvm_exec_device_command,
                                      &qrelnvm_print_command_error);
}

// Lists each package file in turn. With -continue a failing file does not stop the others, and the run still ends
// with the last failing status.
int32_t package_file_loop(dispatch_run& run) {
    static unsigned files_listed = 0;
    int32_t status = 0;
    int32_t last_failure = 0;
    for (const std::string& file : run.files) {
        if (files_listed++ > 0) std::fputs("---\n", stdout);
        if (!run.block.tab) std::fputs("Package File: ", stdout);
        std::printf("%s\n", file.c_str());
        status = list_package_file(run, file);
        if (status == 0) continue;
        const int saved_errno = errno;
        last_failure = status;
        std::fprintf(stderr, "Command '%s' error: %s", run.command_word, qrelnvmGetRetValString(status));
        if (run.block.verbosity != 0 || status <= -100)
            std::fprintf(stderr, " (errno: %u, %s)", static_cast<unsigned>(saved_errno), std::strerror(saved_errno));
        std::fputs("\n", stderr);
        if (!run.block.continue_on_error) break;
    }
    return last_failure != 0 ? last_failure : status;
}

// The core dump reports each deletion of its temporary file in a verbose run.
int32_t coredump_path(dispatch_run& run) {
    g_verbose_delete = run.block.verbosity != 0 || run.block.debug != 0;
    coredump_front front;
    front.failure_text = qrelnvm_print_command_error;
    front.delete_file = qrelnvm_delete_file;
    return qrelnvm_coredump_command(run.selector.c_str(), run.argc, run.args, run.block, front);
}

int32_t install_path(dispatch_run& run) {
    const char* argument = run.block.command_argument;
    if ((argument == nullptr || argument[0] == '\0') && !run.files.empty())
        run.block.command_argument = run.files.front().c_str();
    argument = run.block.command_argument;
    if ((argument == nullptr || argument[0] == '\0') && !run.block.online) {
        std::fputs("Command requires a filename argument\n", stderr);
        return EXIT_FAILURE_GENERIC;
    }
    return run_device_command(run);
}

}  // namespace

std::vector<std::string> qrelnvm_command_words(const dispatch_run& run) {
    std::vector<std::string> words;
    bool after_command = false;
    for (int slot = 1; slot < run.argc; ++slot) {
        if (run.args[slot][0] == '-') continue;
        if (after_command) words.emplace_back(run.args[slot]);
        after_command = true;
    }
    return words;
}

const char* qrelnvm_build_banner() { return g_build_banner; }

int32_t qrelnvm_dispatch_command(dispatch_run& run) {
    write_build_banner();
    const int index = run.command_index;
    if (index == CMD_VERSION) return print_version();
    if (lists_package_files(index)) {
        if (!run.files.empty()) {
            const int32_t status = package_file_loop(run);
            if (status != 0 || !run.selector_set) return status;
        }
        return run_device_command(run);
    }
    switch (index) {
        case CMD_BACKUP:
        case CMD_SAVEOPTIONS:
        case CMD_DEVICE_TEMPERATURE:
        case CMD_PCIE_COUNTERS:
        case CMD_OPTIONHELP:
            return run_device_command(run);
        case CMD_INSTALL:
            return install_path(run);
        case CMD_RESET:
            return qrelnvm_reset_command(run.selector.c_str(), run.block);
        case CMD_LISTDEV:
            run.block.device_list_mode = 1;
            return qrelnvm_list_devices(run.block);
        case CMD_RESMGMT:
            return run.early_status;
        case CMD_COREDUMP:
            return coredump_path(run);
        case CMD_SETOPTION:
            run.option.selector = run.selector.c_str();
            return qrelnvm_setoption(run.option, run.block, qrelnvm_print_command_error);
        case CMD_GETOPTION:
            run.option.selector = run.selector.c_str();
            return qrelnvm_getoption(run.option, run.block, qrelnvm_print_command_error);
        case CMD_RESTORE_FACTORY_DEFAULTS:
            return qrelnvm_restore_factory_defaults(run.selector.c_str(), run.block);
        case CMD_PCI_EYE_SCOPE:
            return qrelnvm_pci_eye_scope(run.selector.c_str(), run.argc, run.args, qrelnvm_print_command_error);
        case CMD_PRBS_TEST:
            return qrelnvm_prbs_test(run.selector.c_str(), run.argc, run.args);
        case CMD_LOOPBACK:
            return qrelnvm_loopback(run.selector.c_str(), run.argc, run.args);
        case CMD_DSCDUMP:
            return qrelnvm_dscdump(run.selector.c_str(), run.argc, run.args);
        case CMD_SET_TXFIR:
            return qrelnvm_set_txfir(run.selector.c_str(), run.args);
        case CMD_GET_TXFIR:
            return qrelnvm_get_txfir(run.selector.c_str(), run.args);
        case CMD_MH_PF_ALLOC:
            return qrelnvm_mh_pf_alloc(run.selector.c_str(), run.argc, run.args);
        case CMD_CERT_PROVISION_STATE:
            return qrelnvm_cert_provision_state(run.selector.c_str(), run.argc, run.args);
        case CMD_NVM_MEASUREMENT:
            return qrelnvm_nvm_measurement(run.selector.c_str());
        case CMD_FW_SYNC:
            return qrelnvm_fw_sync_command(run.selector.c_str(), qrelnvm_print_command_error);
        case CMD_DEVICE_HEALTH_CHECK:
            return qrelnvm_device_health_check_command(run.selector.c_str(), run.block, qrelnvm_print_command_error);
        case CMD_LIVEPATCH:
            return qrelnvm_livepatch_command(run.selector.c_str(), qrelnvm_command_words(run), run.block,
                                             read_file_to_buffer);
        case CMD_TSIO_FUNCTION_PIN:
        case CMD_DUTY_CYCLE:
        case CMD_DLL_SOURCE:
        case CMD_GET_PTP_EXTENDED:
        case CMD_SET_PTP_EXTENDED:
        case CMD_SET_SYNC_ETHERNET:
        case CMD_GET_SYNC_ETHERNET:
            return qrelnvm_clock_command(index, run.command_word, run.selector.c_str(), run.argc, run.args);
        case CMD_DEVICE_INFO:
        case CMD_GET_BACKUP_POWER_CONFIG:
        case CMD_SET_BACKUP_POWER_CONFIG:
        case CMD_ADD_NTUPLE_FILTER:
        case CMD_FREE_NTUPLE_FILTER:
            return EXIT_OK;  // these ran during the walk
        default:
            // The help page, the refused words and the words the walk ends on never reach the switch.
            return HVCRETVAL_UNSUPPORTED_OPERATION;
    }
}
