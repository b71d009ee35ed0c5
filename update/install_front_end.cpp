// The install command: the refusals, the examination of each adapter, the confirmation and the update of each
// adapter that needs it.
#include "update/install_front_end.h"

#include <cstdio>
#include <vector>

#include "device/device_record.h"
#include "device/selection.h"
#include "common/tool_version.h"
#include "common/log.h"
#include "common/confirmation.h"
#include "update/firmware_update.h"
#include "update/install_examine.h"

namespace {

constexpr int32_t NO_DEVICES = 13;

// The line of a run with no adapter for the package, and its exit code.
int32_t no_supported_devices() {
    qrelnvm_log(LOG_DEST_CONSOLE, LOG_LEVEL_INFO, "No supported devices found for the given package.\n\n");
    return NO_DEVICES;
}

// The refusals before the title line: recovery without -dev=, a selector that selects nothing, -live with
// -recovery, and -recovery itself. True when the install is refused, with its exit code in `status`.
bool refuse_request(const char* selector, const cli_option_block& block, device_record& selected, int32_t& status) {
    if (selector == nullptr && block.recovery) {
        std::fputs("Please specify \"-dev=\" option for recovery to perform.\n", stdout);
        status = -1;
        return true;
    }
    if (selector != nullptr) {
        status = qrel_nvm_find_device(selector, selection_mode, selected);
        if (status != 0) return true;
    }
    if (qrelnvm_live_requested(block) && block.recovery) {
        qrelnvm_log(LOG_DEST_BOTH, LOG_LEVEL_ERROR, "\"-live\" option is not supported in recovery mode.\n");
        status = 16;
        return true;
    }
    if (block.recovery) {
        qrelnvm_log(LOG_DEST_BOTH, LOG_LEVEL_ERROR, "\"-recovery\" option is not supported in this platform.\n");
        status = 2;
        return true;
    }
    return false;
}

// After the examination: no entry, or no entry to update, ends the install. True then, with its exit code.
bool nothing_to_update(const std::vector<install_run_entry>& entries, int32_t& status) {
    if (entries.empty()) {
        status = no_supported_devices();
        return true;
    }
    bool any_update = false, any_ambiguous = false;
    for (const install_run_entry& e : entries) {
        any_update |= e.mark == MARK_UPDATE;
        any_ambiguous |= e.mark == MARK_SEVERAL_PACKAGES;
    }
    // An adapter left out for its several packages is not an installed one.
    status = any_ambiguous ? SEVERAL_PACKAGES : 0;
    return !any_update;
}

// The question before the updates, unless -y answered it. True to go on; otherwise `status` is the exit code.
bool confirmed(const cli_option_block& block, int32_t& status) {
    if (block.assume_yes) return true;
    qrelnvm_log(LOG_DEST_CONSOLE, LOG_LEVEL_INFO, "\nDo you want to continue (Y/N)?");
    switch (qrelnvm_read_confirmation()) {
        case CONFIRM_YES: return true;
        case CONFIRM_NO:
            status = 0;
            return false;
        default:
            qrelnvm_log(LOG_DEST_CONSOLE, LOG_LEVEL_INFO, "Invalid input value. Exiting\n");
            status = 1;
            return false;
    }
}

// Updates each adapter marked for it. The first adapter that fails decides the exit code; a later success does
// not hide it.
int32_t update_entries(const std::vector<install_run_entry>& entries, cli_option_block& block) {
    int32_t result = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        const install_run_entry& e = entries[i];
        if (e.mark != MARK_UPDATE) continue;
        std::fputs("\n", stdout);
        // The console line stays open for the progress dots; the log's line ends, so that what the update logs
        // next starts a line of its own.
        qrelnvm_log(LOG_DEST_CONSOLE, LOG_LEVEL_INFO, "%s Controller #%d is being updated",
                    updating_family_text(e.generation), static_cast<int>(i + 1));
        qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_INFO, "%s Controller #%d is being updated\n",
                    updating_family_text(e.generation), static_cast<int>(i + 1));
        const int32_t status = qrelnvm_invoke_firmware_update(e.entry, e.package_path.c_str(), e.package, block,
                                                             e.cfg_package);
        if (result == 0) result = status;
    }
    return result;
}

}  // namespace

int32_t qrelnvm_install_front_end(const char* selector, const package_file_list& files, cli_option_block& block) {
    install_run run{selector, files, block};
    int32_t status = 0;
    if (refuse_request(selector, block, run.selected, status)) return status;
    block.install_confirmed = 0;
    qrelnvm_log(LOG_DEST_CONSOLE, LOG_LEVEL_INFO,
                "\nHalvorin Vantriska-P/Q/R firmware update and configuration utility version v%u.%u.%u.%u\n",
                QRELNVM_VERSION_MAJOR, QRELNVM_VERSION_MINOR, QRELNVM_VERSION_BUILD, QRELNVM_VERSION_PATCH);
    run.adapters = selector != nullptr ? 1 : adapter_table.count;
    if (run.adapters == 0) return no_supported_devices();
    run.online_files = files;
    for (int a = 0; a < run.adapters; ++a)
        if (examine_install_adapter(run, a) == install_step::end_install) return run.status;
    if (nothing_to_update(run.entries, status)) return status;
    if (!confirmed(block, status)) return status;
    block.install_confirmed = 1;
    return update_entries(run.entries, block);
}
