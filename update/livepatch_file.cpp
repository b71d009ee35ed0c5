// Loading a live patch: a bare patch image (.bin) read whole, or the target firmware's item of a live-patch
// package (.pkg) that is sound and applies to the adapter.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/file_extension.h"
#include "common/log.h"
#include "device/selection.h"
#include "image/loaded_package.h"
#include "image/package_reader.h"
#include "image/package_verify.h"
#include "image/status_codes.h"
#include "update/livepatch.h"
#include "common/text_compare.h"

namespace {

constexpr uint32_t MAX_PACKAGE_ITEMS = 100;
constexpr int32_t STATUS_NOT_APPLICABLE = 4;
constexpr int32_t STATUS_NO_MEMORY = 6;
constexpr int32_t STATUS_DEVICE_UNKNOWN = 8;
constexpr int32_t STATUS_FILE_NOT_FOUND = 9;
constexpr int32_t STATUS_PACKAGE_UNSOUND = 12;
constexpr int32_t STATUS_INVALID_PARAMETER = 16;
constexpr int32_t STATUS_NO_TARGET_ITEM = 48;
constexpr int32_t STATUS_BAD_EXTENSION = 50;

const char* const READ_PKG = "qrelnvm_read_livepatch_pkg_file";

uint8_t* copy_of(const uint8_t* data, uint32_t length) {
    uint8_t* copy = static_cast<uint8_t*>(std::malloc(length));
    if (copy != nullptr) std::memcpy(copy, data, length);
    return copy;
}

}  // namespace

uint8_t* qrelnvm_read_livepatch_pkg_file(const char* device, const char* file, uint32_t& length, int32_t& status,
                                         uint16_t dir_type, int32_t verbose) {
    device_record record{};
    const int32_t found = qrel_nvm_find_device(device, selection_mode, record);
    if (found != 0) {
        qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR, "Error %d getting device info for %s\n", found, device);
        status = STATUS_DEVICE_UNKNOWN;
        return nullptr;
    }
    loaded_package pkg;
    int32_t loaded = qrelnvmLoadPkg(file, &pkg.data, &pkg.length);
    if (loaded != 0) {
        if (verbose != 0) std::fprintf(stderr, "Package '%s' read error: %s\n", file, qrelnvmGetRetValString(loaded));
        if (loaded > -100) loaded = HVCRETVAL_UNSUPPORTED_FILE_TYPE;
        qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR, "%s: Failed with status %d\n", READ_PKG, loaded);
        status = loaded == HVCRETVAL_UNSUPPORTED_FILE_TYPE ? STATUS_PACKAGE_UNSOUND : 1;
        return nullptr;
    }
    if (pkg.length == 0) {
        qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR, "%s: Failed with status %d\n", READ_PKG, -1);
        status = 1;
        return nullptr;
    }
    const int32_t verified = qrelnvmVerifyPkg(pkg.data, pkg.length, nullptr);
    if (verified != 0) {
        qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR, "%s: Package verification error: %s\n", READ_PKG,
                    qrelnvmGetRetValString(verified));
        status = STATUS_PACKAGE_UNSOUND;
        return nullptr;
    }
    const uint16_t identity[4] = {record.vendor_id, record.device_id, record.subsys_vendor_id,
                                  record.subsys_device_id};
    if (qrelnvmCheckPkgDevice(pkg.data, pkg.length, identity, record.revision) != 0) {
        qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_DEBUG, "%s: Package '%s' skipped (not applicable to this device)\n",
                    READ_PKG, file);
        status = STATUS_NOT_APPLICABLE;
        return nullptr;
    }
    uint32_t count = 0;
    int32_t read = qrelnvmGetPkgItemCount(pkg.data, pkg.length, &count);
    if (read == 0 && count > MAX_PACKAGE_ITEMS) count = MAX_PACKAGE_ITEMS;
    std::vector<manifest_item> items(count);
    if (read == 0 && count != 0) read = qrelnvmGetPkgItems(pkg.data, pkg.length, count, items.data());
    if (read < 0) {
        qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR, "%s: Failed with status %d\n", READ_PKG, read);
        status = STATUS_PACKAGE_UNSOUND;
        return nullptr;
    }
    // The first sound item of the target's type; each one passed over says why.
    bool passed_over = false;
    for (const manifest_item& item : items) {
        if (item.entry.type != dir_type) continue;
        const uint32_t data_length = item.entry.data_length;
        passed_over = true;
        if (data_length == 0) {
            qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR, "%s: data_length = %d\n", READ_PKG, 0);
            continue;
        }
        if (!pkg_item_in_bounds(pkg.length, item)) {
            qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR,
                        "%s: item of type %u at %u with data_length = %u lies beyond the package's %u bytes\n",
                        READ_PKG, static_cast<unsigned>(dir_type), item.entry.location, data_length,
                        static_cast<unsigned>(pkg.length));
            continue;
        }
        uint8_t* data = copy_of(pkg.data + item.entry.location, data_length);
        if (data == nullptr) {
            qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR, "%s: malloc failure\n", READ_PKG);
            status = STATUS_NO_MEMORY;
            return nullptr;
        }
        length = data_length;
        status = 0;
        return data;
    }
    if (!passed_over) qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR, "%s: data_length = %d\n", READ_PKG, 0);
    status = STATUS_NO_TARGET_ITEM;
    return nullptr;
}

uint8_t* qrelnvm_load_livepatch_file(const char* device, const char* file, uint16_t dir_type,
                                     const char* firmware_name, uint32_t& length, int32_t& status, int32_t verbose,
                                     whole_file_reader reader) {
    if (file == nullptr || file[0] == '\0') {
        qrelnvm_log(LOG_DEST_CONSOLE, LOG_LEVEL_ERROR,
                    "Invalid parameter value. Please run \"qrelnvm -dev=<interface name> livepatch -h\"\n");
        status = STATUS_INVALID_PARAMETER;
        return nullptr;
    }
    const char* extension = get_file_extension(file);
    if (same_text_any_case(extension, "bin")) {
        size_t size = 0;
        int32_t read_status = 0;
        uint8_t* data = reader(file, "rb", &size, &read_status);
        if (data == nullptr || size > UINT32_MAX) {
            std::free(data);
            if (data != nullptr) read_status = STATUS_NO_MEMORY;
            qrelnvm_log(LOG_DEST_CONSOLE, LOG_LEVEL_ERROR,
                        read_status == STATUS_FILE_NOT_FOUND
                            ? "%s Package update failed. No package file found in the given path.\n"
                            : "%s Package update failed. Failed to read the given file.\n",
                        firmware_name);
            status = read_status;
            return nullptr;
        }
        length = static_cast<uint32_t>(size);
        status = 0;
        return data;
    }
    if (!same_text_any_case(extension, "pkg")) {
        qrelnvm_log(LOG_DEST_CONSOLE, LOG_LEVEL_ERROR,
                    "Invalid file extention. Supported file formats are .pkg or .bin\n");
        status = STATUS_BAD_EXTENSION;
        return nullptr;
    }
    uint8_t* data = qrelnvm_read_livepatch_pkg_file(device, file, length, status, dir_type, verbose);
    if (data != nullptr) return data;
    switch (status) {
    case STATUS_NO_TARGET_ITEM:
        qrelnvm_log(LOG_DEST_CONSOLE, LOG_LEVEL_ERROR,
                    "%s Package update failed. Given target_fw image could not found in the package file.\n",
                    firmware_name);
        break;
    case STATUS_PACKAGE_UNSOUND:
        qrelnvm_log(LOG_DEST_CONSOLE, LOG_LEVEL_ERROR,
                    "Livepatch update file verification failed for %s. Please make sure to update the correct "
                    "package file.\n",
                    firmware_name);
        break;
    case STATUS_NOT_APPLICABLE:
        qrelnvm_log(LOG_DEST_CONSOLE, LOG_LEVEL_ERROR, "Invalid package file. Package installation failed\n");
        break;
    default:
        qrelnvm_log(LOG_DEST_CONSOLE, LOG_LEVEL_ERROR,
                    "%s Package update failed. Please check the qrelnvm.log file for more details.\n",
                    firmware_name);
        break;
    }
    return nullptr;
}
