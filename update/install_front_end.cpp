#include "update/install_front_end.h"

#include <cstdio>
#include <string>
#include <vector>

#include "device/adapter_pfs.h"
#include "device/device_record.h"
#include "device/selection.h"
#include "common/tool_version.h"
#include "common/log.h"
#include "common/version_fields.h"
#include "image/file_list.h"
#include "update/confirmation.h"
#include "update/firmware_update.h"
#include "update/install_entry.h"
#include "update/install_log.h"
#include "update/online_lookup.h"
#include "update/package_choice.h"

namespace {

constexpr int32_t NO_DEVICES = 13;
constexpr int32_t SEVERAL_PACKAGES = 76;

enum entry_mark : char {
    MARK_UPDATE = 0,
    MARK_UP_TO_DATE = 1,
    MARK_SEVERAL_PACKAGES = 'L',
};

struct install_run_entry {
    install_entry entry;
    std::string package_path;
    shared_package package;  // as chosen: a later download of the same name does not change it
    bool cfg_package;
    uint32_t generation;
    char mark;
};

const char* family_text(uint32_t generation) {
    if (generation <= 1 || generation == 7) return "Vantriska-P/Q/R";
    if (generation <= 3) return "Vantriska-P";
    return "Vantriska-Q";
}

const char* updating_family_text(uint32_t generation) {
    return generation >= 8 ? "Vantriska-P/Q/R" : family_text(generation);
}

void print_choice_failure(int32_t result) {
    const char* text;
    switch (result) {
        case 12:
            text = "Package file verification failed. Please provide a valid package file to update the firmware.\n";
            break;
        case 4: text = "Invalid package file. Package installation failed\n"; break;
        case 69:
            text = "Invalid package file. Given package file supports the \"OnboardCfg\" which requires \"OnboardCfg\" "
                   "directory in the device nvm.\n";
            break;
        default: text = "Package installation failed. Please review debug log file for more information\n"; break;
    }
    qrelnvm_log(LOG_DEST_BOTH, LOG_LEVEL_ERROR, "%s", text);
}

// The first record of the adapter with this key.
bool first_record_of(const char* key, device_record& record) {
    const std::vector<device_record*> records = qrel_nvm_adapter_records(key);
    if (records.empty()) return false;
    record = *records.front();
    return true;
}

// The package files the install names: the files of the command line, else the expansion of the package path.
bool package_files(const cli_option_block& block, const package_file_list& files, package_file_list& out) {
    const char* path = block.command_argument;
    if (path == nullptr || path[0] == '\0') return false;
    glob_list list{};
    if (glob_files(path, GLOB_MARK_DIRECTORIES, nullptr, &list) != GLOB_FILES_FOUND || list.count == 0) {
        glob_free(&list);
        return false;
    }
    out = files;
    if (out.empty())
        for (size_t i = 0; i < list.count; ++i) out.emplace_back(list.paths[i]);
    glob_free(&list);
    return true;
}

}  // namespace

bool qrelnvm_package_wanted(const char* nvm_version, const char* package_version, bool force, bool cfg_package) {
    int a[4], b[4];
    read_version_fields(nvm_version, a);
    read_version_fields(package_version, b);
    if (b[0] < 20 && (a[0] == 21 || a[0] >= 201)) return true;
    for (int i = 0; i < 4; ++i) {
        if (a[i] < b[i]) return true;
        if (a[i] > b[i]) break;
    }
    return force || cfg_package;
}

int32_t qrelnvm_install_front_end(const char* selector, const package_file_list& files, cli_option_block& block) {
    if (selector == nullptr && block.recovery) {
        std::fputs("Please specify \"-dev=\" option for recovery to perform.\n", stdout);
        return -1;
    }
    device_record selected{};
    if (selector != nullptr) {
        const int32_t status = qrel_nvm_find_device(selector, selection_mode, selected);
        if (status != 0) return status;
    }
    if (qrelnvm_live_requested(block) && block.recovery) {
        qrelnvm_log(LOG_DEST_BOTH, LOG_LEVEL_ERROR, "\"-live\" option is not supported in recovery mode.\n");
        return 16;
    }
    if (block.recovery) {
        qrelnvm_log(LOG_DEST_BOTH, LOG_LEVEL_ERROR, "\"-recovery\" option is not supported in this platform.\n");
        return 2;
    }
    block.install_confirmed = 0;
    qrelnvm_log(LOG_DEST_CONSOLE, LOG_LEVEL_INFO,
                "\nHalvorin Vantriska-P/Q/R firmware update and configuration utility version v%u.%u.%u.%u\n",
                QRELNVM_VERSION_MAJOR, QRELNVM_VERSION_MINOR, QRELNVM_VERSION_BUILD, QRELNVM_VERSION_PATCH);
    const int adapters = selector != nullptr ? 1 : adapter_table.count;
    if (adapters == 0) {
        qrelnvm_log(LOG_DEST_CONSOLE, LOG_LEVEL_INFO, "No supported devices found for the given package.\n\n");
        return NO_DEVICES;
    }

    std::vector<install_run_entry> entries;
    package_file_list online_files = files;
    bool downloaded = false;
    for (int a = 0; a < adapters; ++a) {
        device_record record = selected;
        if (selector == nullptr && !first_record_of(adapter_table.rows[a].key, record)) continue;
        const char* device = record.adapter_name;
        uint32_t generation = 0;
        qrel_nvm_get_device_kind(device, generation);
        const char* family = family_text(generation);

        package_file_list list;
        if (block.online) {
            const int32_t lookup = qrelnvm_fetch_fw_version(record);
            const int32_t status = lookup != 0 ? lookup : qrelnvm_fetch_fw_url(record, online_files);
            if (status != 0) {
                // Another adapter may still be updated: only the only adapter, or the last one when nothing was
                // downloaded, ends the run with the failure.
                if (adapters > 1 && (a + 1 < adapters || downloaded)) continue;
                qrelnvm_log(LOG_DEST_CONSOLE, LOG_LEVEL_INFO,
                            "\n%s Controller #%d at PCI Domain:%04x Bus:%02x Dev:%02x\n\n", family, a + 1,
                            record.domain, record.bus, record.device);
                qrelnvm_log(LOG_DEST_BOTH, LOG_LEVEL_INFO, "%s",
                            lookup != 0 ? "This adapter is not supported for online firmware update.\n\n"
                                        : "\nInvalid package file. Package installation failed.\n\n");
                return status;
            }
            downloaded = true;
        }
        if (downloaded) {
            list.assign(online_files.begin(), online_files.begin() + 1);
        } else if (!package_files(block, files, list)) {
            std::fputs("No package files found in the given path. Package installation failed\n", stdout);
            return 1;
        }
        package_choice choice;
        const int32_t chosen = qrelnvm_verify_pkg_file(device, list, block, choice);
        if (chosen != 0) {
            if (adapters > 1) continue;
            print_choice_failure(chosen);
            return chosen;
        }
        // Whether the package is a configuration package is decided for each adapter from its chosen package.
        const bool cfg_package = is_cfg_pkg(generation, choice.chosen_path, block);

        install_run_entry run{make_install_entry(record), choice.chosen_path, choice.chosen, cfg_package, generation,
                              MARK_UPDATE};
        entries.push_back(run);
        const int n = static_cast<int>(entries.size());
        qrelnvm_log(LOG_DEST_CONSOLE, LOG_LEVEL_INFO, "\n%s Controller #%d at PCI Domain:%04x Bus:%02x Dev:%02x\n",
                    family, n, record.domain, record.bus, record.device);

        char nvm_version[ACTIVE_PKG_VERSION_SIZE];
        qrelnvm_read_active_pkg_version(device, nvm_version);
        qrelnvm_log(LOG_DEST_CONSOLE, LOG_LEVEL_INFO, "        Firmware on NVM - v%s\n\n", nvm_version);

        if (choice.applicable.size() == 1) {
            if (cfg_package)
                qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_DEBUG, "Device %s : Installing package file v%s\n", device,
                            nvm_version);
            else
                qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_DEBUG, "Device %s : Installing package file %s\n", device,
                            choice.chosen_path);
            if (!qrelnvm_package_wanted(nvm_version, choice.version, block.force != 0, cfg_package)) {
                qrelnvm_log(LOG_DEST_CONSOLE, LOG_LEVEL_INFO,
                            "%s Controller #%d is already up-to-date, hence skipping update. Please use '-force' "
                            "option to update the image.\n\n",
                            family, n);
                entries.back().mark = MARK_UP_TO_DATE;
                if (adapters == 1) return 0;
                continue;
            }
            const char* shown = choice.version;
            if (cfg_package && shown[0] == '\0') shown = nvm_version;
            if (shown[0] == '\0') shown = "(N/A)";
            qrelnvm_log(LOG_DEST_CONSOLE, LOG_LEVEL_INFO, "%s Controller #%d will be updated to firmware version v%s\n",
                        family, n, shown);
        } else {
            qrelnvm_log(LOG_DEST_CONSOLE, LOG_LEVEL_ERROR, "ERROR: Multiple supported package files found.\n");
            for (const std::string& name : choice.applicable)
                qrelnvm_log(LOG_DEST_CONSOLE, LOG_LEVEL_INFO, "\t%s\n", name.c_str());
            entries.back().mark = MARK_SEVERAL_PACKAGES;
            if (adapters == 1) return SEVERAL_PACKAGES;
        }
    }

    if (entries.empty()) {
        qrelnvm_log(LOG_DEST_CONSOLE, LOG_LEVEL_INFO, "No supported devices found for the given package.\n\n");
        return NO_DEVICES;
    }
    bool any_update = false, any_ambiguous = false;
    for (const install_run_entry& e : entries) {
        any_update |= e.mark == MARK_UPDATE;
        any_ambiguous |= e.mark == MARK_SEVERAL_PACKAGES;
    }
    // An adapter left out for its several packages is not an installed one.
    if (!any_update) return any_ambiguous ? SEVERAL_PACKAGES : 0;

    if (!block.assume_yes) {
        qrelnvm_log(LOG_DEST_CONSOLE, LOG_LEVEL_INFO, "\nDo you want to continue (Y/N)?");
        switch (qrelnvm_read_confirmation()) {
            case CONFIRM_YES: break;
            case CONFIRM_NO: return 0;
            default: qrelnvm_log(LOG_DEST_CONSOLE, LOG_LEVEL_INFO, "Invalid input value. Exiting\n"); return 1;
        }
    }
    block.install_confirmed = 1;

    // The first adapter that fails decides the exit code; a later success does not hide it.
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
