/*
 * Reads the version of each image copy listed in a constant table from the adapter's NVM and logs
 * one aligned line for each copy that could be read.
 */
#include "update/boot_image_versions.h"

#include "common/log.h"
#include "image/installed_version.h"
#include "image/nvm_types.h"

void qrelnvm_show_boot_image_versions(const char* adapter) {
    static const struct {
        uint16_t type, ordinal;
        const char* label;
    } copies[] = {
        {NVM_TYPE_SBIIMAGE, 0, "Primary SBI Version"}, {NVM_TYPE_SBIIMAGE, 1, "Secondary SBI Version"},
        {NVM_TYPE_SRTIMAGE, 0, "Primary SRT Version"}, {NVM_TYPE_SRTIMAGE, 1, "Secondary SRT Version"},
        {NVM_TYPE_CRTIMAGE, 0, "Primary CRT Version"}, {NVM_TYPE_CRTIMAGE, 1, "Secondary CRT Version"},
    };
    for (const auto& copy : copies) {
        char version[128] = "";
        // A copy whose read fails is passed over without a message, so an adapter may show fewer
        // lines than the table has rows.
        if (qrelnvmReadItemVersion(adapter, copy.type, copy.ordinal, 0, 0, version, sizeof version) != 0) continue;
        qrelnvm_log(LOG_DEST_BOTH, LOG_LEVEL_INFO, "%-25s : %s\n", copy.label, version);
    }
}
