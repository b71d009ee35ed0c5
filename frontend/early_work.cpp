#include "frontend/early_work.h"

#include <cstdio>
#include <cstring>

#include "diag/service_commands.h"
#include "device/option_request.h"
#include "config/resmgmt.h"
#include "device/selection.h"
#include "frontend/command_check.h"
#include "frontend/command_table.h"
#include "frontend/device_page.h"
#include "frontend/exit_codes.h"
#include "image/file_list.h"

namespace {

bool takes_file_pattern(int index) {
    return index == CMD_DEVID || index == CMD_PKGVER || index == CMD_INSTALL || index == CMD_VERIFY ||
           index == CMD_LIST || index == CMD_VIEW;
}

bool is_option_command(int index) {
    return index == CMD_SETOPTION || index == CMD_GETOPTION || index == CMD_OPTIONHELP;
}

bool runs_during_walk(int index) {
    return index == CMD_DEVICE_INFO || index == CMD_GET_BACKUP_POWER_CONFIG || index == CMD_SET_BACKUP_POWER_CONFIG ||
           index == CMD_ADD_NTUPLE_FILTER || index == CMD_FREE_NTUPLE_FILTER;
}

// The pattern after "<command>=" names the package files; directories are not package files.
bool expand_file_pattern(dispatch_run& run, const char* pattern, int32_t& exit_code) {
    glob_list list{};
    bool any_file = false;
    if (glob_files(pattern, GLOB_MARK_DIRECTORIES, nullptr, &list) == 0) {
        for (size_t i = 0; i < list.count; ++i) {
            const char* path = list.paths[i];
            const size_t length = std::strlen(path);
            if (length > 0 && path[length - 1] == '/') continue;
            any_file = true;
            if (run.files.size() >= QRELNVM_MAX_PACKAGE_FILES) {
                std::fprintf(stderr, "!Maximum number of files reached: %u\n",
                             static_cast<unsigned>(QRELNVM_MAX_PACKAGE_FILES));
                break;
            }
            run.files.emplace_back(path);
        }
    }
    glob_free(&list);
    if (!any_file) {
        std::fprintf(stderr, "!Package filename/filespec invalid: '%s'\n", pattern);
        exit_code = EXIT_BAD_FILE_PATTERN;
        return false;
    }
    return true;
}

}  // namespace

bool qrelnvm_early_work(dispatch_run& run, int32_t& exit_code) {
    const int index = run.command_index;
    if (run.command_has_argument || index == CMD_RESET || index == CMD_RESMGMT) {
        const char* argument = run.block.command_argument != nullptr ? run.block.command_argument : "";
        if (run.block.debug) std::printf("arg = '%s'\n", argument);
        if (takes_file_pattern(index) && !expand_file_pattern(run, argument, exit_code)) return false;
        if (index == CMD_RESET) {
            nvm_option_request request{};
            if (qrel_nvm_fill_option_target(run.selector.c_str(), selection_mode, request) != 0)
                std::fputs("specified device not found\n", stderr);
        }
        if (is_option_command(index)) {
            // The option's front part runs once, here; its refusals, the list and the help end the run.
            run.option.command_index = index;
            run.option.selector = run.selector.c_str();
            if (!qrelnvm_option_front_part(run.option, argument, run.block, qrelnvm_print_command_error, exit_code))
                return false;
        }
        if (index == CMD_RESMGMT)
            run.early_status = qrelnvm_invoke_resmgmt(run.argc, run.args, run.selector.c_str(), run.block);
    }
    if (runs_during_walk(index)) {
        const char* selector = run.selector.c_str();
        if (index == CMD_DEVICE_INFO)
            exit_code = qrelnvm_device_info_command(selector, run.block);
        else if (index == CMD_GET_BACKUP_POWER_CONFIG || index == CMD_SET_BACKUP_POWER_CONFIG)
            exit_code = qrelnvm_backup_power_command(selector, index, run.argc, run.args);
        else
            exit_code = qrelnvm_ntuple_filter_command(selector, index);
        return false;
    }
    return true;
}
