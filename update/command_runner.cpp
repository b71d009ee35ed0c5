/*
 * Sends install straight to the install front end and runs the other commands through the caller's
 * executor, once for a named adapter or once per usable row of the adapter table. Without a
 * selector, each row's key is looked up first to get the name the executor needs. A nonzero result
 * goes through the caller's failure reporter, which turns it into an exit code.
 */
#include "update/command_runner.h"

#include <cstdio>

#include "device/adapter_pfs.h"
#include "device/device_record.h"
#include "device/selection.h"
#include "common/command_ids.h"
#include "common/log.h"
#include "image/status_codes.h"
#include "update/install_front_end.h"

namespace {

// Results that say the command does not apply to this kind of adapter; with several adapters they are not shown.
bool is_unsupported_adapter_status(int32_t status) {
    // The codes are tested as one range, with the chip revision code as its highest value and the
    // subsystem ID code as its lowest.
    return status <= HVCRETVAL_UNSUPPORTED_CHIP_REV && status >= HVCRETVAL_UNSUPPORTED_SUBSYS_ID;
}

int32_t run_on_each_adapter(const char* selector, int command_index, const package_file_list& files,
                            cli_option_block& block, int argc, const argument_table& args,
                            device_command_executor executor, command_failure_reporter report_failure) {
    device_record record{};
    int passes = adapter_table.count;
    if (selector != nullptr) {
        // The lookup only proves that the selector names an adapter before any output; the
        // executor is given the selector itself.
        const int32_t status = qrel_nvm_find_device(selector, selection_mode, record);
        if (status != 0) return status;
        passes = 1;
    }
    int32_t result = 0;
    for (int pass = 0; pass < passes; ++pass) {
        std::fputs("\n", stdout);
        const char* device = selector;
        if (selector == nullptr) {
            const int32_t status = qrel_nvm_find_device_record(adapter_table.rows[pass].key, record);
            if (status != 0) {
                if (pass == passes - 1) {
                    qrelnvm_log(LOG_DEST_CONSOLE, LOG_LEVEL_INFO,
                                "No supported devices found. Please make sure all the required drivers are loaded "
                                "properly\n");
                    return status;
                }
                // One adapter that cannot be looked up must not keep the following ones from their
                // turn.
                continue;
            }
            // The name comes from the record that the next pass fills again, so it holds for this
            // pass only.
            device = record.adapter_name;
        }
        qrelnvm_log(LOG_DEST_BOTH, LOG_LEVEL_INFO, "\nDevice #%d\n---------\n", pass + 1);
        qrelnvm_log(LOG_DEST_BOTH, LOG_LEVEL_INFO, "Device: %s\n", device);
        result = executor(device, command_index, files, block, argc, args);
        // The failure text decides the exit code too: a busy adapter ends with 21, a syntax fault with 15.
        if (result != 0 && !(passes > 1 && is_unsupported_adapter_status(result)))
            result = report_failure(command_index, result);
    }
    return result;
}

}  // namespace

int32_t qrelnvm_run_device_command(const char* selector, int command_index, const package_file_list& files,
                                   cli_option_block& block, int argc, const argument_table& args,
                                   device_command_executor executor, command_failure_reporter report_failure) {
    if (command_index == CMD_INSTALL) return qrelnvm_install_front_end(selector, files, block);
    return run_on_each_adapter(selector, command_index, files, block, argc, args, executor, report_failure);
}
