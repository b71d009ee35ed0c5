#include "update/package_choice.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "device/device_record.h"
#include "device/device_info.h"
#include "device/nvm_methods.h"
#include "device/selection.h"
#include "common/log.h"
#include "image/item_version.h"
#include "image/package_reader.h"
#include "image/package_verify.h"
#include "image/status_codes.h"
#include "update/install_log.h"

bool g_onboard_config_package = false;

namespace {

constexpr int32_t NOT_APPLICABLE = 4;
constexpr int32_t CHOICE_DEVICE_NOT_FOUND = 8;
constexpr int32_t VERIFY_FAILED = 12;
constexpr int32_t ONBOARD_DIR_MISSING = 69;
constexpr uint32_t PACKAGE_VERSION_PROPERTY = 9;
constexpr size_t PROPERTY_TEXT_MAX = 127;
constexpr uint32_t ITEM_RECORDS_MAX = 100;
constexpr uint16_t ONBOARD_CFG_TYPE = 82;

// The installed version the prerequisite is compared with: the active package version, else the version of the
// last install in the log.
void installed_version(const char* device, char* text, size_t size) {
    text[0] = '\0';
    if (qrel_nvm_get_pkg_version(device, text, size) == 0 && text[0] != '\0') return;
    text[0] = '\0';
    char logged[INSTALL_LOG_SLOT_SIZE] = {};
    qrel_nvm_get_installed_pkg_version(device, logged);
    std::snprintf(text, size, "%s", logged);
}

int32_t examine_file(const char* device, const device_record& record, const std::string& file, char* version) {
    const char* name = file.c_str();
    const shared_package pkg = qrelnvm_shared_pkg(name);
    int32_t status = pkg.status;
    if (status != 0) {
        qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR,
                    status <= -100 ? "%s: Package %s read error: %s\n" : "%s: Package %s unsupported: %s\n", device,
                    name, qrelnvmGetRetValString(status));
        return NOT_APPLICABLE;
    }
    uint32_t count = 0;
    status = qrelnvmGetPkgItemCount(pkg.data, pkg.length, &count);
    if (status != 0) {
        qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_DEBUG, "%s: Package '%s' item count error: %s\n", device, name,
                    qrelnvmGetRetValString(status));
        return NOT_APPLICABLE;
    }
    if (count == 0) {
        qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_DEBUG, "%s: Package '%s' skipped (empty)\n", device, name);
        return NOT_APPLICABLE;
    }
    const uint16_t identity[4] = {record.vendor_id, record.device_id, record.subsys_vendor_id,
                                  record.subsys_device_id};
    if (qrelnvmCheckPkgDevice(pkg.data, pkg.length, identity, record.revision) != 0) {
        qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_DEBUG, "%s: Package '%s' skipped (not applicable to this device)\n",
                    device, name);
        return NOT_APPLICABLE;
    }
    char installed[PACKAGE_VERSION_TEXT_SIZE];
    installed_version(device, installed, sizeof installed);
    char required[PROPERTY_TEXT_MAX + 1];
    if (!qrelnvmCheckRequiredPkg(pkg.data, pkg.length, installed, required, sizeof required)) {
        qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_DEBUG, "%s: Package '%s' skipped (prerequisite not met: %s)\n", device,
                    name, required);
        return NOT_APPLICABLE;
    }
    if (qrelnvmRequiresOnboardCfg(pkg.data, pkg.length)) {
        g_onboard_config_package = true;
        qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_DEBUG, "RequireOnboardConfig property is enabled.\n");
        const int32_t found = qrel_nvm_find_dir_entry(device, ONBOARD_CFG_TYPE, 0, 0, nullptr);
        if (found == HVCRETVAL_ITEM_NOT_FOUND) {
            qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_DEBUG, "NVM ONBOARD CFG directory not found.\n");
            return ONBOARD_DIR_MISSING;
        }
        // Only an absent entry means the directory is missing; a directory that cannot be read is a failure.
        if (found < 0) return CHOICE_DEVICE_NOT_FOUND;
    }
    if (qrelnvmIsLivePatchPkg(pkg.data, pkg.length))
        qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_DEBUG, "Given package file is Livepatch package file.\n");
    int32_t item = -1;
    status = qrelnvmVerifyPkg(pkg.data, pkg.length, &item);
    if (status != 0) {
        if (item >= 0)
            qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR, "%s: Package '%s' verification error: %s with  packaged item #%d\n",
                        device, name, qrelnvmGetRetValString(status), item + 1);
        else
            qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR, "%s: Package '%s' verification error: %s\n", device, name,
                        qrelnvmGetRetValString(status));
        return VERIFY_FAILED;
    }
    char text[PROPERTY_TEXT_MAX + 1] = {};
    (void)qrelnvmGetProp(pkg.data, pkg.length, PACKAGE_VERSION_PROPERTY, text, PROPERTY_TEXT_MAX);  // none: empty
    std::snprintf(version, PACKAGE_VERSION_TEXT_SIZE, "%s", text);
    return 0;
}

}  // namespace

int32_t qrelnvm_verify_pkg_file(const char* device, const package_file_list& files, const cli_option_block& block,
                                package_choice& choice) {
    device_record record{};
    const int32_t found = qrel_nvm_find_device(device, selection_mode, record);
    if (found != 0) {
        qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR, "Error %d getting device info for %s\n", found, device);
        return CHOICE_DEVICE_NOT_FOUND;
    }
    int32_t result = 0;
    for (const std::string& file : files) {
        char version[PACKAGE_VERSION_TEXT_SIZE] = {};
        result = examine_file(device, record, file, version);
        if (result != 0) continue;
        std::snprintf(choice.version, sizeof choice.version, "%s", version);
        if (choice.applicable.empty()) {
            std::snprintf(choice.chosen_path, sizeof choice.chosen_path, "%s", file.c_str());
            choice.chosen = qrelnvm_shared_pkg(file.c_str());
        }
        choice.applicable.push_back(file);
    }
    return choice.applicable.empty() ? result : 0;
}

void qrelnvm_get_pkg_item_version(const char* device, char* text, size_t size, uint32_t dir_type,
                                  const shared_package& pkg) {
    if (size > 0) text[0] = '\0';
    uint32_t generation = 0;
    qrel_nvm_get_device_kind(device, generation);
    if (generation >= 6 || pkg.status != 0) return;
    uint32_t count = 0;
    if (qrelnvmGetPkgItemCount(pkg.data, pkg.length, &count) != 0) return;
    if (count > ITEM_RECORDS_MAX) count = ITEM_RECORDS_MAX;
    std::vector<manifest_item> items(count);
    if (count == 0 || qrelnvmGetPkgItems(pkg.data, pkg.length, count, items.data()) < 0) return;
    for (const manifest_item& item : items) {
        if (item.entry.type != dir_type) continue;
        if (!pkg_item_in_bounds(pkg.length, item) ||
            qrelnvmGetVersionString(dir_type, pkg.data + item.entry.location, item.entry.data_length, 0, text, size,
                                    item.entry.attr) != 0) {
            if (size > 0) text[0] = '\0';
            return;
        }
    }
}

bool is_cfg_pkg(uint32_t generation, const char* file, const cli_option_block& block) {
    const shared_package pkg = qrelnvm_shared_pkg(file);
    int32_t status = pkg.status;
    if (status != 0 && block.verbosity >= 1)
        std::fprintf(stderr, "Package '%s' read error: %s\n", file, qrelnvmGetRetValString(status));
    uint32_t count = 0;
    if (status == 0) status = qrelnvmGetPkgItemCount(pkg.data, pkg.length, &count);
    if (count > ITEM_RECORDS_MAX) count = ITEM_RECORDS_MAX;
    std::vector<manifest_item> items(count);
    if (status == 0 && count > 0) {
        const int32_t read = qrelnvmGetPkgItems(pkg.data, pkg.length, count, items.data());
        if (read < 0) status = read;
    }
    if (status != 0) {
        qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR, "%s: Failed with status %d\n", "is_cfg_pkg", status);
        return false;
    }
    const uint32_t n = count;
    if (generation >= 8) {
        if (n == 0) return false;
        const uint16_t first = items[0].entry.type;
        if (first == 46) {
            qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_DEBUG,
                        "%s: Item count %d of the pkg file. Mostly its a backup cfg from qrelnvm.\n", "is_cfg_pkg",
                        static_cast<int>(n));
            return true;
        }
        return (n == 1 && first == 47) || (n <= 3 && first == ONBOARD_CFG_TYPE);
    }
    bool has40 = false, has41 = false, has42 = false, has3 = false;
    for (const manifest_item& item : items) {
        has40 |= item.entry.type == 40;
        has41 |= item.entry.type == 41;
        has42 |= item.entry.type == 42;
        has3 |= item.entry.type == 3;
    }
    return has40 && has41 && has42 && !has3;
}
