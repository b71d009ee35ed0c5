/*
 * Installs a firmware or configuration package on one adapter and deals with everything around the
 * write. It checks live capability and the loaded package, saves the MAC addresses, the old
 * microcode version and, for a configuration package, the install log, and only then lets the
 * package be written. Afterwards it handles the log, reports the result, restores the addresses
 * and ends in a hot reset or in reboot advice. What is saved must be read before the install,
 * since the package can change it.
 */
#include "update/firmware_update.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "device/firmware_methods.h"
#include "device/fmsg_requests.h"
#include "device/nvm_methods.h"
#include "device/platform_services.h"
#include "device/selection.h"
#include "common/log.h"
#include "common/progress.h"
#include "image/installed_version.h"
#include "image/package_reader.h"
#include "image/package_verify.h"
#include "image/status_codes.h"
#include "update/device_reset.h"
#include "update/install_entry.h"
#include "update/install_log.h"
#include "update/mac_restore.h"
#include "update/package_choice.h"

namespace {

constexpr uint16_t INSTALL_LOG_TYPE = 1;
constexpr uint16_t UPDATE_AREA_TYPE = 2;
constexpr uint16_t PCIE_MICROCODE_TYPE = 8;
// The update area is created in whole blocks of this many bytes, unless the package itself asks
// for more.
constexpr uint32_t UPDATE_AREA_ALIGN = 4096;
constexpr size_t ITEM_VERSION_SIZE = 128;
constexpr const char* BUSY_TEXT = "Adapter is busy. Please try again after some time";
constexpr const char* FRAGMENTED_TEXT =
    "Package installation failed, because NVM is fragmented. Please use -recovery option in the install command to "
    "update the package file.\n";
constexpr const char* REVIEW_LOG_TEXT =
    "\n\nPackage installation failed. Please review debug log file for more information\n";

// The install log as it was before a configuration package, to be written back after it.
bool keep_install_log(const char* device, std::vector<uint8_t>& copy) {
    nvm_dir_entry entry{};
    const int32_t index = qrel_nvm_find_dir_entry(device, INSTALL_LOG_TYPE, 0, 0, &entry);
    // With no log or an empty one there is nothing to keep, and the caller reports the install log
    // in the usual way instead.
    if (index < 0 || entry.length == 0) return false;
    // The extra zero byte ends the text even when the log fills its whole area, and it keeps the
    // copy's size at 1 or more for the write-back.
    copy.assign(static_cast<size_t>(entry.length) + 1, 0);
    if (is_pci_only_adapter(device)) {
        (void)qrel_nvm_unsupported_op(device);  // called for its message; the answer is always unsupported
        return true;
    }
    // The read is limited to the size of the area, so it fits the buffer. With 300 bytes of data
    // in a 4096-byte area 300 are read and the rest stays zero.
    uint32_t received = entry.data_length < entry.length ? entry.data_length : entry.length;
    if (qrelnvmGetItem(device, static_cast<uint32_t>(index), 0, copy.data(), received) != 0) {
        copy.clear();
        return false;
    }
    return true;
}

int32_t write_back_install_log(const char* device, const std::vector<uint8_t>& copy) {
    const char* text = reinterpret_cast<const char*>(copy.data());
    // The text ends at the first zero byte, so the unused tail of the area is not written back.
    // The copy must not be empty, or the size minus one would wrap around; the caller gets here
    // only after keep_install_log returned true.
    return write_install_log_text(device, std::string(text, strnlen(text, copy.size() - 1)));
}

// The exit code of an install status, with its message; 0 for success.
int32_t report_install_status(int32_t status, const char* path) {
    switch (status) {
        case 0: return 0;
        case -16: qrelnvm_log(LOG_DEST_BOTH, LOG_LEVEL_INFO, "Error: %s\n", BUSY_TEXT); return 21;
        case -151:
            qrelnvm_log(LOG_DEST_BOTH, LOG_LEVEL_ERROR,
                        "Package installation failed. Because firmware failed to update package due to "
                        "anti-rollback.\n");
            return 67;
        case -155:
            qrelnvm_log(LOG_DEST_BOTH, LOG_LEVEL_ERROR,
                        "Package installation failed. Because firmware update does not support voltage regulators on "
                        "the device.\n");
            return 73;
        // These three statuses share one text and exit code because the advice is the same:
        // install again with -recovery.
        case -152:
        case -158:
        case 2: qrelnvm_log(LOG_DEST_BOTH, LOG_LEVEL_ERROR, "%s", FRAGMENTED_TEXT); return 20;
        case 3:
            qrelnvm_log(LOG_DEST_BOTH, LOG_LEVEL_ERROR,
                        "\n\nThis operation does not have administrative privileges for given interface\n");
            return 10;
        case 17:
            qrelnvm_log(LOG_DEST_BOTH, LOG_LEVEL_ERROR,
                        "Package installation failed. Because Firmware resources are locked.\n");
            return 57;
        default: break;
    }
    // A negative status has a text of its own, which goes to the log file with the package path,
    // while the console gets only the pointer to that log. Either way the exit code is 11.
    if (status < 0) {
        qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR, "%s: Install error %s\n", path, qrelnvmGetRetValString(status));
        std::fputs(REVIEW_LOG_TEXT, stdout);
    } else {
        qrelnvm_log(LOG_DEST_BOTH, LOG_LEVEL_ERROR,
                    "Package installation failed. Please review debug log file for more information.\n");
    }
    return 11;
}

// The advice after a successful install that did not end in a hot reset. The package's microcode version is
// compared with the one the NVM held before the install: read afterwards, it would be the package's own.
void give_reboot_advice(const install_entry& entry, const shared_package& pkg, bool cfg_package,
                        bool live_patch_package, const char* nvm_version) {
    // Stays empty when the package has no such item, and the comparison below then does not ask
    // for a cold boot.
    char package_version[ITEM_VERSION_SIZE] = {};
    qrelnvm_get_pkg_item_version(entry.name, package_version, sizeof package_version, PCIE_MICROCODE_TYPE, pkg);
    uint32_t generation = 0;
    qrel_nvm_get_device_kind(entry.name, generation);
    const char* cfg_text = "A system cold boot is needed for configuration package update to take effect.\n";
    const char* cold_text = "A system cold boot is needed for firmware update to take effect.\n";
    uint8_t reset_type = 0;
    // From generation 8 on the firmware itself is asked which reset it needs; below 6 the
    // microcode versions decide. Generations 6 and 7 use neither and get the plain reboot text,
    // for a configuration package too.
    if (generation >= 8) {
        if (cfg_package) {
            qrelnvm_log(LOG_DEST_BOTH, LOG_LEVEL_INFO, "%s", cfg_text);
            return;
        }
        (void)qrel_nvm_query_fw_status(entry.name, 0, 0, reset_type);  // a failed query leaves no reset named
    } else if (generation < 6 && cfg_package) {
        qrelnvm_log(LOG_DEST_BOTH, LOG_LEVEL_INFO, "%s", cfg_text);
        return;
    }
    // On generation 5 a package with "2.1" over an NVM with "2.0" asks for a cold boot, and equal
    // versions do not. An NVM version that could not be read is empty and so counts as different,
    // which leads to the stronger advice.
    if (reset_type == 3 ||
        (generation < 6 && package_version[0] != '\0' && std::strcmp(package_version, nvm_version) != 0)) {
        qrelnvm_log(LOG_DEST_BOTH, LOG_LEVEL_INFO, "%s", cold_text);
        return;
    }
    // Comes after the cold boot test on purpose: a live patch drops only the plain reboot text,
    // not a cold boot the firmware asks for.
    if (live_patch_package) return;
    qrelnvm_log(LOG_DEST_BOTH, LOG_LEVEL_INFO, "A system reboot is needed for firmware update to take effect.\n");
}

}  // namespace

// Makes sure that the NVM has an update area large enough for the package, then hands the package
// over for installation. It can be called again after a failure, since it looks the area up afresh
// and sets the problem item back to -1.
int32_t qrelnvm_install_package(const char* device, const uint8_t* package, size_t package_length,
                                int32_t* problem_item, int32_t* reset_required, uint32_t install_type,
                                uint16_t pci_device_id) {
    *problem_item = -1;
    nvm_dir_entry area{};
    const int32_t found = qrel_nvm_find_dir_entry(device, UPDATE_AREA_TYPE, 0, 0, &area);
    if (found == HVCRETVAL_DEVICE_DRIVER_INTERFACE_FAILURE) {
        if (pci_device_id == ACCESS_DENIED_DEVICE_ID) std::fputs("Access Denied. Please retry later.\n", stdout);
        return found;
    }
    // A missing area is the one lookup failure that can be mended here, by creating it; the others
    // end the install.
    if (found < 0 && found != HVCRETVAL_ITEM_NOT_FOUND) return found;
    // The length is compared only when the area was found, as otherwise the entry holds no real
    // size.
    if (found == HVCRETVAL_ITEM_NOT_FOUND || area.length < package_length) {
        manifest_item item{};
        const int32_t status = qrelnvmFindPkgItem(package, package_length, UPDATE_AREA_TYPE, 0, 0, &item);
        if (status < 0) return status;
        // Rounds up to whole blocks: 10000 bytes give (10000 + 4095) / 4096 = 3 blocks, or 12288
        // bytes. The sum is done in 64 bits so that a large length cannot wrap.
        const uint64_t rounded = (static_cast<uint64_t>(package_length) + UPDATE_AREA_ALIGN - 1) / UPDATE_AREA_ALIGN *
                                 UPDATE_AREA_ALIGN;
        // The larger of the size the package lists for its update area and the rounded package
        // length, so that both demands are met.
        const uint32_t size = static_cast<uint32_t>(item.entry.length > rounded ? item.entry.length : rounded);
        const int32_t created = qrel_nvm_create_dir_entry(device, UPDATE_AREA_TYPE, 0, 0, 1, size);
        if (created < 0) return created;
    }
    if (is_pci_only_adapter(device)) return qrel_nvm_unsupported_op(device);
    return qrel_nvm_install_update(device, package, static_cast<uint32_t>(package_length), problem_item,
                                   reset_required, install_type);
}

int32_t qrelnvm_invoke_firmware_update(const install_entry& entry, const char* path, const shared_package& pkg,
                                       cli_option_block& block, bool cfg_package) {
    const bool live = qrelnvm_live_requested(block);
    if (live) {
        uint8_t capable = 0;
        // Asked before anything is written, so a user who wanted a live update is not left with an
        // installed package that still needs a reboot.
        const int32_t status =
            qrel_nvm_get_live_update_cap(entry.name, entry.domain, entry.bus, entry.device, entry.function, capable,
                                         true);
        if (status != 0 || capable == 0) {
            std::fputs("\n\nLive FW upgrade is not supported by one or more installed components in the system.\n\n"
                       "Please run the install command without 'live' option.\n",
                       stdout);
            return 2;
        }
    }

    const int32_t load_status = pkg.status;
    if (load_status != 0) {
        // The status picks the wording: -5 is above -100 and reads as unsupported, while -120
        // reads as a read error.
        qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR,
                    load_status > -100 ? "\nPackage %s unsupported: %s\n" : "\nPackage %s read error: %s\n", path,
                    qrelnvmGetRetValString(load_status));
        // Nothing has been written yet; without the package there is nothing to install.
        std::fputs(REVIEW_LOG_TEXT, stdout);
        return 11;
    }
    const bool live_patch_package = qrelnvmIsLivePatchPkg(pkg.data, pkg.length);

    const unsaved_mac unsaved = qrel_nvm_save_mac(entry.name);
    // A function index of 0 or more names a function whose address could not be saved. That stops
    // the install only if the package writes addresses; otherwise there is nothing to lose.
    if (unsaved.function_index >= 0 && qrel_nvm_package_writes_macs(pkg.data, pkg.length)) {
        // The package would set that function's address and the restore could not put it back.
        if (!unsaved.line_opened) qrelnvm_log(LOG_DEST_CONSOLE, LOG_LEVEL_INFO, "\n");
        qrelnvm_log(LOG_DEST_BOTH, LOG_LEVEL_ERROR,
                    "Package installation stopped: the MAC Address of Device %04x:%02x:%02x.%x could not be saved "
                    "(%s). Nothing was installed.\n",
                    unsaved.domain, unsaved.bus, unsaved.device, unsaved.function_index, unsaved.why);
        // The addresses saved so far are dropped, because no install follows that they would have
        // to be restored after.
        g_saved_macs.clear();
        return INSTALL_MAC_NOT_SAVED;
    }
    // The NVM's PCIe microcode version as it was before the install, for the reboot advice; a failed read leaves
    // it empty.
    char nvm_microcode[ITEM_VERSION_SIZE] = {};
    (void)qrelnvmReadItemVersion(entry.name, PCIE_MICROCODE_TYPE, 0, 0, 0, nvm_microcode, sizeof nvm_microcode);

    std::vector<uint8_t> kept_log;
    const bool have_kept_log = cfg_package && keep_install_log(entry.name, kept_log);

    // Runs until stop_progress_thread below. A return added between the two would leave the thread
    // running.
    start_progress_thread();
    int32_t problem_item = -1, reset_required = 0;
    int32_t status = qrelnvm_install_package(entry.name, pkg.data, pkg.length, &problem_item, &reset_required,
                                             block.controller_number, entry.device_id);
    if (status == HVCRETVAL_NVM_WRITE_CMD_ERR_CODE_NO_SPACE) {
        const int32_t defrag = qrel_nvm_unsupported_op(entry.name);
        qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR, "\ndefrag command failed with status %d.\n", defrag);
    } else if (status == 2 || status == HVCRETVAL_NVM_INSTALL_UPDATE_CMD_ERR_CODE_NO_SPACE) {
        // One more attempt with the same package; its status replaces the first one, and a second
        // failure is reported like any other.
        status = qrelnvm_install_package(entry.name, pkg.data, pkg.length, &problem_item, &reset_required,
                                         block.controller_number, entry.device_id);
    }
    stop_progress_thread();
    std::fputs("\n", stdout);

    if (status == -16) {
        qrelnvm_log(LOG_DEST_BOTH, LOG_LEVEL_INFO, "Error: %s\n", BUSY_TEXT);
        return 21;
    }

    // A log that was not written back keeps its lines as they were in the NVM, unreported ones included, and the
    // next report tries them again; the failure is only logged.
    const int32_t log_status = have_kept_log ? write_back_install_log(entry.name, kept_log)
                                             : qrelnvm_report_install_log(entry.name, pkg.data, pkg.length);
    if (log_status != 0)
        qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR, "%s: Install log not written back: %s\n",
                    "qrelnvm_invoke_firmware_update", qrelnvmGetRetValString(log_status));

    // The code is held back until the addresses have been dealt with, so a failed install does not
    // skip the restore.
    const int32_t exit_code = report_install_status(status, path);

    // The addresses are compared and restored whatever the outcome: a failed install may have reset them too.
    int32_t restore = 0;
    if (g_saved_mac_valid) restore = qrel_nvm_apply_mac();
    // Both 0 and 1 count as no failure, but only 0 lets a live update go on to the hot reset
    // below.
    const bool restore_failed = restore != 0 && restore != 1;
    // A failed install outranks a failed restore: its exit code is returned and the restore result
    // is dropped.
    if (exit_code != 0) return exit_code;

    qrelnvm_log(LOG_DEST_BOTH, LOG_LEVEL_INFO,
                cfg_package ? "\nConfiguration package update is completed.\n" : "\nFirmware update is completed.\n");
    // The result of the hot reset becomes the exit code of the whole update, so an installed
    // package can still end in a nonzero code. If the restore gave anything but 0, the user gets
    // the reboot advice instead, even when a live update was requested.
    if (restore == 0 && live) return qrelnvm_invoke_device_reset(entry);
    give_reboot_advice(entry, pkg, cfg_package, live_patch_package, nvm_microcode);
    // An address that could not be restored makes the command fail although the package is
    // installed; a restore result of 1 ends as 0.
    return restore_failed ? restore : 0;
}
