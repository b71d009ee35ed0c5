#include "frontend/nvm_commands.h"

#include <cstdio>
#include <cstring>

#include "device/nvm_methods.h"
#include "device/selection.h"
#include "frontend/command_table.h"
#include "frontend/dir_listing.h"
#include "common/log.h"
#include "image/status_codes.h"
#include "update/boot_image_versions.h"
#include "update/install_log.h"

namespace {

constexpr uint32_t MAX_DIR_ROWS = 100;
constexpr size_t INSTALLED_VERSION_SIZE = 24;

bool walk_takes(const cli_option_block& block, const nvm_dir_entry& row) {
    if (block.dir_type == -1) return true;
    if (row.type == 0) return false;
    return block.dir_type == 0 || row.type == static_cast<uint32_t>(block.dir_type);
}

}  // namespace

int32_t qrelnvm_show_package_versions(const char* adapter) {
    char active[ACTIVE_PKG_VERSION_SIZE];
    qrelnvm_read_active_pkg_version(adapter, active);
    qrelnvm_log(LOG_DEST_CONSOLE, LOG_LEVEL_INFO, "%-25s : %s\n", "Active Package version",
                active[0] != '\0' ? active : "N/A");
    char installed[INSTALLED_VERSION_SIZE] = "";
    qrel_nvm_get_installed_pkg_version(adapter, installed);
    qrelnvm_log(LOG_DEST_CONSOLE, LOG_LEVEL_INFO, "%-25s : %s\n", "Package version on NVM",
                installed[0] != '\0' ? installed : "N/A");
    uint32_t generation = 0;
    qrel_nvm_get_device_kind(adapter, generation);
    if (generation >= 8) qrelnvm_show_boot_image_versions(adapter);
    std::printf("\n");
    return 0;
}

int32_t qrelnvm_walk_nvm_directory(const char* adapter, int command_index, const cli_option_block& block) {
    nvm_dir_entry rows[MAX_DIR_ROWS];
    std::memset(rows, 0, sizeof rows);
    uint32_t count = 0;
    int32_t status = qrelnvmGetDir(adapter, count, rows, MAX_DIR_ROWS);
    if (status != 0) {
        if (block.debug) std::printf("qrelnvmGetDir(%s) returned %d\n", adapter, status);
        return status;
    }
    if (command_index == CMD_LIST) {
        if (block.sort_keys != nullptr && block.sort_keys[0] != '\0')
            sort_dir_entries(rows, static_cast<int32_t>(count), block.sort_keys);
        qrelnvm_print_dir_entries(adapter, static_cast<int32_t>(count), rows, true, block);
        return 0;
    }
    const bool verify = command_index == CMD_VERIFY;
    if (verify) {
        std::printf("Verifying the NVM components\n");
        if (block.verbosity != 0) qrelnvm_print_dir_header(false, block);
    }
    uint32_t taken = 0;
    for (uint32_t i = 0; i < count && status == 0; ++i) {
        const nvm_dir_entry& row = rows[i];
        if (!walk_takes(block, row)) continue;
        ++taken;
        if (!verify) {
            qrelnvm_print_dir_entries(adapter, 1, &row, true, block);
            status = qrelnvm_dump_item(adapter, i, &row, block);
            continue;
        }
        if (block.verbosity != 0) qrelnvm_print_dir_entries(adapter, 1, &row, false, block);
        status = qrelnvm_check_item_fill(adapter, i, &row, block);
        if (status == 0 && check_dir_overlap(static_cast<int32_t>(i), static_cast<int32_t>(count), rows))
            status = HVCRETVAL_OVERLAPPING_ITEM;
    }
    if (count == 0 || (taken == 0 && status == 0)) status = HVCRETVAL_ITEM_NOT_FOUND;
    if (verify && status == 0) std::printf("All the NVM components are verified successfully\n");
    return status;
}
