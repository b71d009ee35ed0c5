// The examination of each adapter for the install: its package files, the package chosen for it and the version
// compare that marks its entry.
#include "update/install_examine.h"

#include <cstdio>

#include "device/adapter_pfs.h"
#include "device/selection.h"
#include "common/log.h"
#include "common/version_fields.h"
#include "image/file_list.h"
#include "update/install_log.h"
#include "update/online_lookup.h"
#include "update/package_choice.h"

namespace {

const char* family_text(uint32_t generation) {
    if (generation <= 1 || generation == 7) return "Vantriska-P/Q/R";
    if (generation <= 3) return "Vantriska-P";
    return "Vantriska-Q";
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

// With -online, the lookup and download of the adapter's package; a failure skips the adapter while another may
// still be updated: only the only adapter, or the last one when nothing was downloaded, ends the run with it.
install_step fetch_online_package(install_run& run, int a, const device_record& record, const char* family) {
    if (!run.block.online) return install_step::go_on;
    const int32_t lookup = qrelnvm_fetch_fw_version(record);
    const int32_t status = lookup != 0 ? lookup : qrelnvm_fetch_fw_url(record, run.online_files);
    if (status != 0) {
        if (run.adapters > 1 && (a + 1 < run.adapters || run.downloaded)) return install_step::next_adapter;
        qrelnvm_log(LOG_DEST_CONSOLE, LOG_LEVEL_INFO, "\n%s Controller #%d at PCI Domain:%04x Bus:%02x Dev:%02x\n\n",
                    family, a + 1, record.domain, record.bus, record.device);
        qrelnvm_log(LOG_DEST_BOTH, LOG_LEVEL_INFO, "%s",
                    lookup != 0 ? "This adapter is not supported for online firmware update.\n\n"
                                : "\nInvalid package file. Package installation failed.\n\n");
        run.status = status;
        return install_step::end_install;
    }
    run.downloaded = true;
    return install_step::go_on;
}

// The package files examined for the adapter: the first download once there is one, else the files the install
// names; none ends the install.
install_step list_package_files(install_run& run, package_file_list& list) {
    if (run.downloaded) {
        list.assign(run.online_files.begin(), run.online_files.begin() + 1);
    } else if (!package_files(run.block, run.files, list)) {
        std::fputs("No package files found in the given path. Package installation failed\n", stdout);
        run.status = 1;
        return install_step::end_install;
    }
    return install_step::go_on;
}

// The package chosen for the adapter; a failure skips the adapter when there are several, else ends the install.
install_step choose_package(install_run& run, const char* device, const package_file_list& list,
                            package_choice& choice) {
    const int32_t chosen = qrelnvm_verify_pkg_file(device, list, run.block, choice);
    if (chosen == 0) return install_step::go_on;
    if (run.adapters > 1) return install_step::next_adapter;
    print_choice_failure(chosen);
    run.status = chosen;
    return install_step::end_install;
}

// The version compare of controller `n`, whose entry was just added: it is updated, already up to date, or left
// out for its several packages; with one adapter the last two end the install.
install_step decide_update(install_run& run, const char* device, const char* family, int n,
                           const package_choice& choice, bool cfg_package) {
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
        if (!qrelnvm_package_wanted(nvm_version, choice.version, run.block.force != 0, cfg_package)) {
            qrelnvm_log(LOG_DEST_CONSOLE, LOG_LEVEL_INFO,
                        "%s Controller #%d is already up-to-date, hence skipping update. Please use '-force' "
                        "option to update the image.\n\n",
                        family, n);
            run.entries.back().mark = MARK_UP_TO_DATE;
            if (run.adapters == 1) {
                run.status = 0;
                return install_step::end_install;
            }
            return install_step::next_adapter;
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
        run.entries.back().mark = MARK_SEVERAL_PACKAGES;
        if (run.adapters == 1) {
            run.status = SEVERAL_PACKAGES;
            return install_step::end_install;
        }
    }
    return install_step::go_on;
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

const char* updating_family_text(uint32_t generation) {
    return generation >= 8 ? "Vantriska-P/Q/R" : family_text(generation);
}

// Examines adapter `a` (its package, its versions, whether it is to be updated) and adds its entry.
install_step examine_install_adapter(install_run& run, int a) {
    device_record record = run.selected;
    if (run.selector == nullptr && !first_record_of(adapter_table.rows[a].key, record))
        return install_step::next_adapter;
    const char* device = record.adapter_name;
    uint32_t generation = 0;
    qrel_nvm_get_device_kind(device, generation);
    const char* family = family_text(generation);

    install_step next = fetch_online_package(run, a, record, family);
    if (next != install_step::go_on) return next;
    package_file_list list;
    next = list_package_files(run, list);
    if (next != install_step::go_on) return next;
    package_choice choice;
    next = choose_package(run, device, list, choice);
    if (next != install_step::go_on) return next;
    // Whether the package is a configuration package is decided for each adapter from its chosen package.
    const bool cfg_package = is_cfg_pkg(generation, choice.chosen_path, run.block);

    install_run_entry entry{make_install_entry(record), choice.chosen_path, choice.chosen, cfg_package, generation,
                            MARK_UPDATE};
    run.entries.push_back(entry);
    const int n = static_cast<int>(run.entries.size());
    qrelnvm_log(LOG_DEST_CONSOLE, LOG_LEVEL_INFO, "\n%s Controller #%d at PCI Domain:%04x Bus:%02x Dev:%02x\n",
                family, n, record.domain, record.bus, record.device);
    return decide_update(run, device, family, n, choice, cfg_package);
}
