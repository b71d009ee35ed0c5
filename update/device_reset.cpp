/*
 * Resets an adapter's firmware and then establishes, step by step, that it came back. The VF
 * counts and the reset counter are read before the reset, because the later checks compare against
 * them. After the reset and a pause, the code polls for a version answer, then for a higher
 * counter, then for the PFs and their VFs, and last it checks the redundant images. The waits
 * share one timer and each restarts it, so they must run one after another. The reset command
 * chooses between this sequence and a request that is issued without waiting.
 */
#include "update/device_reset.h"

#include <cstdio>
#include <vector>

#include "device/adapter_pfs.h"
#include "device/device_record.h"
#include "device/firmware_methods.h"
#include "device/fmsg_requests.h"
#include "device/device_info.h"
#include "device/platform_services.h"
#include "device/selection.h"
#include "common/log.h"
#include "platform/clock.h"
#include "common/confirmation.h"

namespace {

// Any one of these bits in the health word is enough to start the repair call.
constexpr uint32_t HEALTH_REPAIRABLE_BITS = 0x1E2A;
// Any one of these bits left in the synchronisation result means that the images still disagree.
constexpr uint32_t SYNC_FAILURE_BITS = 0x40000003;
constexpr uint32_t PASS_PAUSE_MS = 10;
constexpr uint32_t VER_GET_PAUSE_MS = 200;
// The reset counter is read again after this pause rather than in a tight loop.
constexpr uint32_t COUNTER_PAUSE_MS = 100;
// In comparisons this is promoted to int, so negating it gives -65535 and does not wrap around as
// a 16-bit value would.
constexpr uint16_t RESET_NOT_SUPPORTED = 65535;

// The timer takes no handle: the value counts from the latest qrel_nvm_start_timer call, whoever
// made it. A loop that uses this must start the timer first and call nothing that restarts it
// before the loop ends.
double elapsed_seconds() {
    double s = 0;
    qrel_nvm_get_elapsed_sec(s);
    return s;
}

// How many of the adapter's records a check covers: the first `pf_count`, at most 16. 0 when none is counted or
// fewer records than that were found: a check that covers nothing must fail, never pass.
int checked_functions(int pf_count, const std::vector<device_record*>& records) {
    // With pf_count 20 and 16 records the check covers 16 functions; with pf_count 4 and 3 records
    // it covers none and gives 0.
    const int n = pf_count < RESET_MAX_FUNCTIONS ? pf_count : RESET_MAX_FUNCTIONS;
    return n > 0 && static_cast<int>(records.size()) >= n ? n : 0;
}

// Also printed when PFs, VFs or the image check fail afterwards: by then the higher counter has
// shown that the reset itself took place.
void print_reset_completed() {
    qrelnvm_log(LOG_DEST_BOTH, LOG_LEVEL_INFO, "\nDevice Hot Reset Completed Successfully.\n");
    qrelnvm_log(LOG_DEST_BOTH, LOG_LEVEL_INFO,
                "States of NIC resources including rings, filters, and flows need to be reinstated.\n\n");
}

// Shared by the steps up to the counter check, so that each of them ends with the same text and
// exit code 5.
int32_t hot_reset_failed() {
    qrelnvm_log(LOG_DEST_BOTH, LOG_LEVEL_INFO, "\n\nDevice Hot Reset failed.\n\n");
    qrelnvm_log(LOG_DEST_BOTH, LOG_LEVEL_INFO, "Manual system reboot is needed for reset to take effect.\n");
    return 5;
}

// Whether the redundant images agree, repairing them on the adapters that can: true when they do afterwards.
bool images_synchronised(const char* device, uint32_t generation) {
    uint32_t sync_status = 0;
    // Below generation 8 nothing is asked, sync_status stays 0 and the result is true. From 8 on,
    // a health word of 0x0001 has no bit in common with the repair mask and needs no repair, while
    // 0x0002 matches one and starts it.
    if (generation >= 8) {
        uint32_t health = 0;
        // An unreadable health word counts as not synchronised, so the user is told to reboot
        // instead of being told nothing.
        if (qrel_nvm_get_fw_health_status(device, health) != 0) return false;
        // Any failing synchronisation call fails, not only the firmware's own failure answer.
        if ((health & HEALTH_REPAIRABLE_BITS) != 0 && qrel_nvm_sync_fw_images(device, sync_status) != 0) return false;
    }
    // When no repair was needed sync_status is still 0 and passes this test; after a repair it
    // holds what the firmware reported.
    return (sync_status & SYNC_FAILURE_BITS) == 0;
}

}  // namespace

// Polls the functions in passes until each has answered once or the time is up. The count of
// answers is added to `loaded` without clearing it, so the caller has to pass it in as 0.
int32_t qrel_nvm_check_pf_status(const char* device, int pf_count, int& loaded, uint32_t limit_seconds) {
    // Started before the record lookup, so the time the lookup takes counts towards the limit.
    qrel_nvm_start_timer();
    std::vector<device_record*> records;
    const bool found = qrel_nvm_adapter_records_of(device, SELECT_BY_NAME, records);
    const int n = found ? checked_functions(pf_count, records) : 0;
    if (n == 0) {
        qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_DEBUG, "%s: no physical function to check\n", "qrel_nvm_check_pf_status");
        return 1;
    }
    std::vector<bool> answered(n, false);
    while (true) {
        for (int i = 0; i < n; ++i) {
            // A function that has answered is not asked again, which also keeps `loaded` from
            // counting it twice.
            if (answered[i]) continue;
            const device_record& r = *records[i];
            const int32_t status = qrel_nvm_check_fid_ver_get(r.adapter_name, r.domain, r.bus, r.device, r.function);
            if (status == 0) {
                answered[i] = true;
                ++loaded;
            } else {
                qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_DEBUG, "%s: FID (0x%x) VER_GET failed with status 0x%x\n",
                            "qrel_nvm_check_pf_status", r.function, static_cast<unsigned>(status));
            }
            platform::sleep_ms(PASS_PAUSE_MS);
        }
        // The time is looked at only after a full pass, so even a limit of 0 asks each function
        // once.
        const double seconds = elapsed_seconds();
        if (seconds > limit_seconds) {
            qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_DEBUG, "%s: elapsed = %f\n", "qrel_nvm_check_pf_status", seconds);
            return 1;
        }
        bool all = true;
        for (bool a : answered) all = all && a;
        if (all) return 0;
    }
}

// Works in passes like the PF check, but a function is done only when its registered VF count
// equals the one read before the reset. As there, the total is added to what the caller passes in,
// so it must start at 0.
int32_t qrel_nvm_check_vf_status(const char* device, int pf_count, const pf_vf_counts& vf_before,
                                 uint32_t& loaded_total, uint32_t limit_seconds) {
    qrel_nvm_start_timer();
    std::vector<device_record*> records;
    if (!qrel_nvm_adapter_records_of(device, SELECT_BY_NAME, records)) {
        qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_DEBUG, "%s: Getting device information failed\n",
                    "qrel_nvm_check_vf_status");
        return 17;
    }
    const int n = checked_functions(pf_count, records);
    if (n == 0) {
        qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_DEBUG, "%s: no physical function to check\n", "qrel_nvm_check_vf_status");
        return 1;
    }
    std::vector<bool> done(n, false);
    // The latest count read for each function; it stays 0 for one that could never be read.
    std::vector<uint16_t> now(n, 0);
    while (true) {
        for (int i = 0; i < n; ++i) {
            if (done[i]) continue;
            const device_record& r = *records[i];
            // A function whose count could not be read before the reset can never be shown to have its VFs back.
            const bool known = i < static_cast<int>(vf_before.pfs.size()) && vf_before.pfs[i].read;
            const uint16_t expected = vf_before.at(static_cast<uint32_t>(i));
            uint16_t count = 0;
            if (qrel_nvm_query_func_cfg_word(r.adapter_name, r.domain, r.bus, r.device, r.function, count) == 0) {
                // Kept even when it does not match yet, so that a check that runs out of time can
                // report how far the VFs got.
                now[i] = count;
                qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_DEBUG, "FID (0x%x) registered_vfs = %d qrelnvm_reg_vfs[%d] = %d\n",
                            r.function, count, i, expected);
                // The count has to be equal, not just large enough: with 4 VFs before the reset, 3
                // or 5 now keeps the function waiting.
                if (known && count == expected) {
                    done[i] = true;
                    continue;
                }
            }
            platform::sleep_ms(PASS_PAUSE_MS);
        }
        bool all = true;
        for (bool d : done) all = all && d;
        const double seconds = elapsed_seconds();
        if (seconds > limit_seconds) {
            qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_DEBUG, "%s: elapsed = %f\n", "qrel_nvm_check_vf_status", seconds);
            // The total is built only when time runs out. With last readings of 4 and 1 it grows
            // by 5; a check that ends within the limit leaves it as it was.
            for (uint16_t c : now) loaded_total += c;
            // A last pass that completes the set still counts as success, although it ended after
            // the limit.
            return all ? 0 : 1;
        }
        if (all) return 0;
    }
}

// The steps depend on their order: what is read before the reset is the yardstick for what follows
// it, and each wait assumes that the one before it succeeded. The exit code tells how far the
// sequence got.
int32_t qrelnvm_invoke_device_reset(const install_entry& entry) {
    device_record record{};
    const int32_t found = qrel_nvm_find_device(entry.name, SELECT_BY_NAME, record);
    if (found != 0) return found;
    const int pf_count = qrel_nvm_adapter_pf_count(entry.adapter_key);
    qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_DEBUG, "active_pf_count = %d\n", pf_count);
    pf_vf_counts vf_before;
    // Capped at the number of functions the later check covers, so that the counts line up with
    // the records by position.
    const int32_t vf_status = qrel_nvm_get_active_vf_count(
        entry.name, SELECT_BY_NAME, pf_count < RESET_MAX_FUNCTIONS ? pf_count : RESET_MAX_FUNCTIONS, vf_before);
    if (vf_status != 0) return vf_status;
    const uint32_t vf_total = vf_before.total;
    qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_DEBUG, "Total Registered VF's in FW = %d\n", vf_total);
    uint32_t counter_before = 0;
    // Without the counter as it was, no later reading can show that the firmware went through the reset.
    if (qrel_nvm_get_fw_reset_count(entry.name, entry.domain, entry.bus, entry.device, entry.function,
                                    counter_before) != 0) {
        qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR, "%s: Reading the reset counter failed\n",
                    "qrelnvm_invoke_device_reset");
        return hot_reset_failed();
    }
    qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_DEBUG, "Reset Counter before reset = %d\n", counter_before);
    uint32_t min_wait = 0, max_bailout = 0;
    if (qrel_nvm_get_fw_reset_times(entry.name, entry.domain, entry.bus, entry.device, entry.function, min_wait,
                                    max_bailout) != 0) {
        // Both are cleared because a failed call may have filled in one of them, and a half-set
        // pair would mix firmware times with default ones.
        min_wait = max_bailout = 0;
        qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR, "%s: Reading the reset wait times failed; the default waits apply\n",
                    "qrelnvm_invoke_device_reset");
    }
    qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_DEBUG, "Min wait = %d Max bailout = %d\n", min_wait, max_bailout);

    // The firmware's times are in milliseconds and the limits in seconds. With min_wait 5000 and
    // max_bailout 60000 the pause is 5 seconds, the counter limit 5 and the other limits 60. With
    // both 0 the pause is 3 seconds and the limits are 120 for the version, 12 for the counter, 6
    // for the PFs and 120 for the VFs. If only min_wait is 0, the first two limits use their
    // defaults but the PF and VF limits still follow max_bailout.
    const bool defaults = min_wait == 0 || max_bailout == 0;
    const uint32_t ver_get_limit = defaults ? 120 : max_bailout / 1000;
    const uint32_t counter_limit = defaults ? 12 : min_wait / 1000;
    const uint32_t pf_limit = max_bailout != 0 ? max_bailout / 1000 : 6;
    const uint32_t vf_limit = max_bailout != 0 ? max_bailout / 1000 : 120;
    const uint32_t pause = min_wait != 0 ? min_wait : 3000;

    std::fputs("\nResetting the adapter. Please wait for few seconds...\n", stdout);
    const int32_t reset = qrel_nvm_issue_fw_reset(entry.name, entry.domain, entry.bus, entry.device, entry.function, 1);
    qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_DEBUG, "FMSG_FW_RESET status = %d\n", reset);
    // An answer of -16 does not end the sequence; the counter check below decides whether the
    // reset really happened.
    if (reset != 0 && reset != -16) return hot_reset_failed();
    // Gives the firmware time to go down before the first query, which might otherwise be answered
    // by the firmware that is about to restart.
    platform::sleep_ms(pause);

    qrel_nvm_start_timer();
    while (true) {
        const int32_t status =
            qrel_nvm_check_fid_ver_get(entry.name, entry.domain, entry.bus, entry.device, entry.function);
        // An answer shows only that firmware is talking, not that it has restarted; that is left
        // to the counter loop.
        if (status == 0) break;
        const double seconds = elapsed_seconds();
        qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_DEBUG, "%s: FID (0x%x) VER_GET failed with status 0x%x and elapsed time = %f\n",
                    "qrel_nvm_reset_status", entry.function, static_cast<unsigned>(status), seconds);
        if (seconds > ver_get_limit) return hot_reset_failed();
        platform::sleep_ms(VER_GET_PAUSE_MS);
    }

    qrel_nvm_start_timer();
    while (true) {
        uint32_t counter = 0;
        const bool read = qrel_nvm_get_fw_reset_count(entry.name, entry.domain, entry.bus, entry.device,
                                                      entry.function, counter) == 0;
        qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_DEBUG, "Current Reset Counter = %d\n", counter);
        // With 7 before the reset, another 7 keeps waiting and 8 ends the loop. A failed read
        // leaves counter at 0 and is simply tried again until the limit.
        if (read && counter != 0 && counter > counter_before) break;
        const double seconds = elapsed_seconds();
        qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_DEBUG, "%s: fw_reg_cntr elapsed time = %f\n", "qrel_nvm_reset_status",
                    seconds);
        if (seconds > counter_limit) return hot_reset_failed();
        platform::sleep_ms(COUNTER_PAUSE_MS);
    }

    int loaded = 0;
    // From here on a failure no longer means that the reset failed, so the completed text comes
    // first and a code of its own follows.
    if (qrel_nvm_check_pf_status(entry.name, pf_count, loaded, pf_limit) != 0) {
        print_reset_completed();
        qrelnvm_log(LOG_DEST_BOTH, LOG_LEVEL_INFO, "%d out of %d physical functions loaded successfully\n", loaded,
                    pf_count);
        return 41;
    }
    uint32_t vf_loaded = 0;
    if (qrel_nvm_check_vf_status(entry.name, pf_count, vf_before, vf_loaded, vf_limit) != 0) {
        print_reset_completed();
        qrelnvm_log(LOG_DEST_BOTH, LOG_LEVEL_INFO, "%d out of %d virtual functions loaded successfully\n", vf_loaded,
                    vf_total);
        return 42;
    }
    uint32_t generation = 0;
    qrel_nvm_get_device_kind(entry.name, generation);
    // Done before the completed text is printed, because the check may itself repair the images.
    const bool synchronised = images_synchronised(entry.name, generation);
    print_reset_completed();
    if (synchronised) return 0;
    qrelnvm_log(LOG_DEST_BOTH, LOG_LEVEL_INFO,
                "FW synchronization failed.\nPlease reboot the system for firmware synchronization to take effect\n");
    return 1;
}

// A pending reboot or cold boot ends the command first. Then the adapter gets the full sequence if
// the first capability query allows it, otherwise a plain reset request if the second one does,
// and otherwise a refusal with exit code 2.
int32_t qrelnvm_reset_command(const char* selector, cli_option_block& block) {
    // The selector may be a MAC address or a PCI location; the adapter's calls go to its name.
    device_record record{};
    int32_t found = 0;
    const char* adapter = qrel_nvm_adapter_name_of(selector, record, &found);
    uint8_t reset_type = 0;
    if (qrel_nvm_query_fw_status(adapter, 0, 0, reset_type) != 0) {
        qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR, "Failed to query fw reboot status.\n");
        qrelnvm_log(LOG_DEST_BOTH, LOG_LEVEL_INFO, "\n\nDevice Hot Reset failed.\n\n");
        return 1;
    }
    // A pending reboot is reported as advice, not as a failure, hence exit code 0; the same goes
    // for the cold boot below.
    if (reset_type == 2) {
        qrelnvm_log(LOG_DEST_CONSOLE, LOG_LEVEL_INFO,
                    "System reboot is pending. Please reboot the system before resetting the device.\n");
        return 0;
    }
    if (reset_type == 3) {
        qrelnvm_log(LOG_DEST_CONSOLE, LOG_LEVEL_INFO,
                    "System cold boot is pending. Please cold boot the system before resetting the device.\n");
        return 0;
    }
    // The status query went to `adapter`, but everything below uses the record's fields, which are
    // usable only if the lookup succeeded.
    if (found != 0) return found;
    const char* name = record.adapter_name;

    uint8_t capable = 0;
    if (qrel_nvm_get_live_update_cap(name, record.domain, record.bus, record.device, record.function, capable, true) ==
            0 &&
        capable != 0) {
        uint8_t multi_host = 0, second_flag = 0;
        (void)qrel_nvm_query_func_cfg_flags(name, multi_host, second_flag);  // a failed query: not multi-host
        // The question is put only for a multi-host device and only when assume_yes is not set, so
        // unattended runs do not stop here.
        if (multi_host != 0 && block.assume_yes == 0) {
            qrelnvm_log(LOG_DEST_CONSOLE, LOG_LEVEL_INFO, "\nPerforming Device Reset on Multi Host Device\n");
            qrelnvm_log(LOG_DEST_CONSOLE, LOG_LEVEL_INFO, "\nDo you want to continue (Y/N)?");
            switch (qrelnvm_read_confirmation()) {
                case CONFIRM_NO: return 0;
                case CONFIRM_YES: qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_DEBUG, "User input yes\n"); break;
                default: qrelnvm_log(LOG_DEST_CONSOLE, LOG_LEVEL_INFO, "Invalid input value.\n"); return 1;
            }
        }
        return qrelnvm_invoke_device_reset(make_install_entry(record));
    }
    // Cleared so that a value left by the first query cannot pass for the answer to the second.
    capable = 0;
    // A failed capability read leaves the adapter not capable.
    (void)qrel_nvm_get_live_update_cap(name, record.domain, record.bus, record.device, record.function, capable,
                                       false);
    if (capable == 0) {
        qrelnvm_log(LOG_DEST_CONSOLE, LOG_LEVEL_INFO,
                    "\n\nDevice Reset is not supported by one or more installed components in the system.\n");
        return 2;
    }
    // Sent for function 0 with a last argument of 0, where the full sequence passes the entry's
    // own function and 1. Nothing is polled afterwards: success means only that the request was
    // accepted, and the user has to reload the drivers.
    const int32_t status = qrel_nvm_issue_fw_reset(name, record.domain, record.bus, record.device, 0, 0);
    if (status == 0) {
        qrelnvm_log(LOG_DEST_BOTH, LOG_LEVEL_INFO, "Device reset issued successfully.\n");
        qrelnvm_log(LOG_DEST_BOTH, LOG_LEVEL_INFO, "Please reload the Vantriska drivers for reset to take effect.\n");
        return 0;
    }
    // The reset wrapper negates the driver's error, so "not supported by hardware" arrives as -65535.
    if (status == RESET_NOT_SUPPORTED || status == -RESET_NOT_SUPPORTED) {
        qrelnvm_log(LOG_DEST_CONSOLE, LOG_LEVEL_INFO, "Device reset is not supported by hardware.\n");
        return 2;
    }
    qrelnvm_log(LOG_DEST_BOTH, LOG_LEVEL_INFO, "Device reset failed. Manual system reboot is needed.\n");
    return 78;
}
