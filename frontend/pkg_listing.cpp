#include "frontend/pkg_listing.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/byte_order.h"
#include "frontend/command_table.h"
#include "frontend/dir_listing.h"
#include "frontend/package_properties.h"
#include "image/item_version.h"
#include "image/loaded_package.h"
#include "image/package_display.h"
#include "image/package_reader.h"
#include "image/package_verify.h"
#include "image/status_codes.h"

namespace {

constexpr uint32_t MAX_PKG_ITEMS = 100;

int32_t load_package(const char* file, const cli_option_block& block, shared_package& pkg) {
    pkg = qrelnvm_shared_pkg(file);
    const int32_t status = pkg.status;
    if (status != 0) {
        if (block.verbosity != 0)
            std::fprintf(stderr, "Package '%s' read error: %s\n", file, qrelnvmGetRetValString(status));
        return status > HVCRETVAL_FILE_ACCESS_FAILURE ? HVCRETVAL_UNSUPPORTED_FILE_TYPE : status;
    }
    return pkg.data == nullptr ? -1 : 0;
}

// Up to 100 item records; a package without items has none to read.
int32_t read_items(const shared_package& pkg, uint32_t count, manifest_item* items) {
    if (count == 0) return 0;
    return qrelnvmGetPkgItems(pkg.data, pkg.length, count < MAX_PKG_ITEMS ? count : MAX_PKG_ITEMS, items);
}

uint16_t prop_u16(const shared_package& pkg, uint32_t type, uint16_t fallback) {
    uint8_t value[2] = {};
    if (qrelnvmGetProp(pkg.data, pkg.length, type, value, sizeof value) < 2) return fallback;
    return le16_at(value);
}

// A text property into a 256-byte text (at most 255 bytes); an absent property leaves the text as it was.
void prop_text(const shared_package& pkg, uint32_t type, char* text) {
    char value[256] = {};
    const int32_t n = qrelnvmGetProp(pkg.data, pkg.length, type, value, sizeof value - 1);
    if (n >= 0) std::memcpy(text, value, sizeof value);
}

int32_t list_device_ids(const shared_package& pkg, const cli_option_block& block) {
    const uint16_t subsys_vendor = prop_u16(pkg, PROP_SUBSYS_VENDOR_ID, QRELNVM_PCI_VENDOR_ID);
    const uint16_t subsys_id = prop_u16(pkg, PROP_SUBSYS_ID, 0xFFFF);
    const uint8_t* ids = nullptr;
    const int32_t n = qrelnvmGetPropPtr(pkg.data, pkg.length, PROP_DEVICE_IDS, &ids);
    if (n < 2) return 0;
    for (int32_t at = 0; at + 1 < n; at += 2) {
        const uint16_t device_id = le16_at(ids + at);
        if (!block.tab) std::fputs("Target PCI-ID: ", stdout);
        std::printf("%04x:%04x", QRELNVM_PCI_VENDOR_ID, device_id);
        if (subsys_id < 0xFFFF) std::printf(":%04x:%04x", subsys_vendor, subsys_id);
        std::fputs("\n", stdout);
    }
    return 0;
}

int32_t show_package_version(const shared_package& pkg, const cli_option_block& block) {
    char version[256] = "", description[256] = "", time[256] = "";
    prop_text(pkg, PROP_PACKAGE_VERSION, version);
    prop_text(pkg, PROP_DESCRIPTION, description);
    prop_text(pkg, PROP_CREATED_ON, time);
    prop_text(pkg, PROP_UPDATED_ON, time);  // an update time replaces the creation time
    char checksum[16] = "";
    uint8_t sum[4] = {};
    if (qrelnvmGetPkgChecksum(pkg.data, pkg.length, sum) == 0)
        std::snprintf(checksum, sizeof checksum, "%08X",
                      le32_at(sum));
    auto or_na = [](const char* text) { return text[0] != '\0' ? text : "N/A"; };
    if (!block.tab) std::fputs("Package version: ", stdout);
    std::printf("%s", or_na(version));
    if (block.verbosity >= 1) std::printf("%s%s", block.tab ? "\t" : ", Timestamp: ", or_na(time));
    if (block.verbosity >= 2) std::printf("%s%s", block.tab ? "\t" : ", Checksum: ", or_na(checksum));
    if (block.verbosity >= 3) std::printf("%s%s", block.tab ? "\t" : ", Description: ", or_na(description));
    std::fputs("\n", stdout);
    return 0;
}

int32_t verify_package(const shared_package& pkg) {
    int32_t item = -1;
    const int32_t status = qrelnvmVerifyPkg(pkg.data, pkg.length, &item);
    if (status != 0) {
        if (item < 0)
            std::fprintf(stderr, "Package verification error: %s\n", qrelnvmGetRetValString(status));
        else
            std::fprintf(stderr, "Packaged item #%d verification error: %s\n", item + 1, qrelnvmGetRetValString(status));
        return status;
    }
    std::printf("Package verification successful\n");
    return 0;
}

std::string item_versions(const shared_package& pkg, const manifest_item& item, int32_t verbosity) {
    std::string joined;
    if (!pkg_item_in_bounds(pkg.length, item)) return joined;
    const uint8_t* data = pkg.data + item.entry.location;
    for (int32_t which = 0; which <= verbosity; ++which) {
        char text[128] = "";
        if (qrelnvmGetVersionString(item.entry.type, data, item.entry.data_length, static_cast<uint32_t>(which), text,
                                    sizeof text, item.entry.attr) != 0)
            break;
        if (!joined.empty()) joined += ", ";
        joined += text;
    }
    return joined;
}

int32_t list_package_items(const shared_package& pkg, const cli_option_block& block) {
    uint32_t count = 0;
    int32_t status = qrelnvmGetPkgItemCount(pkg.data, pkg.length, &count);
    if (status != 0) return status;
    static manifest_item items[MAX_PKG_ITEMS];
    std::memset(items, 0, sizeof items);
    const int32_t read = read_items(pkg, count, items);
    if (read < 0) return read;
    // The header widens its version column for any verbosity, the rows only from level 1 on (not for -V).
    const int header_version_width = block.verbosity != 0 ? 40 : 16;
    const int version_width = block.verbosity >= 1 ? 40 : 16;
    if (!block.tab) {
        std::printf("item %-*s ord.ext    data/length  attr %-*s", 12, "type", header_version_width, "version");
        if (block.verbosity >= 2) std::fputs("  chksum ", stdout);
        if (block.verbosity >= 1) std::fputs(" install_directive    item_description", stdout);
        std::fputs("\n", stdout);
    }
    const bool filtered = block.dir_type != 0 && block.dir_type != -1;
    uint64_t data_sum = 0, length_sum = 0;
    for (int32_t i = 0; i < read; ++i) {
        const manifest_item& item = items[i];
        const nvm_dir_entry& e = item.entry;
        if (filtered && e.type != static_cast<uint32_t>(block.dir_type)) continue;
        if (block.num) {
            std::printf(block.tab ? "%u" : "%-4u", static_cast<unsigned>(e.type));
        } else {
            char unknown[16];
            const char* name = qrelnvmGetDirTypeAbbrev(e.type);
            if (name == nullptr) {
                std::snprintf(unknown, sizeof unknown, "<%u>", static_cast<unsigned>(e.type));
                name = unknown;
            }
            std::printf("%4u %-*s ", static_cast<unsigned>(i + 1), 12, name);
        }
        const std::string versions = item_versions(pkg, item, block.verbosity);
        std::printf(block.tab ? "\t%d\t%hX\t%u\t%u\t%hX" : " %3d.%-4hX%7u/%-7u %04hX", static_cast<int>(e.ordinal),
                    e.ext, e.data_length, e.length, e.attr);
        if (block.tab)
            std::printf("\t%s", versions.c_str());
        else
            std::printf(" %-*.*s", version_width, version_width, versions.c_str());
        if (block.verbosity >= 2) std::printf("%s%08X", block.tab ? "\t" : " ", e.checksum);
        if (block.verbosity >= 1) {
            // The description need not end within its 63 bytes.
            const std::string description(item.description, strnlen(item.description, sizeof item.description));
            const char* directive = qrelnvmGetDirectiveAbbrev(item.directive);
            std::printf(block.tab ? "\t%s\t%s" : " %-20s %s", directive != nullptr ? directive : "",
                        description.c_str());
        }
        std::fputs("\n", stdout);
        data_sum += e.data_length;
        length_sum += e.length;
    }
    if (block.totals) print_listing_totals(data_sum, length_sum, block);
    return 0;
}

}  // namespace

int32_t qrelnvm_list_pkg_items(const char* file, int command_index, const cli_option_block& block) {
    shared_package pkg;
    const int32_t status = load_package(file, block, pkg);
    if (status != 0) return status;
    switch (command_index) {
        case CMD_DEVID: return list_device_ids(pkg, block);
        case CMD_PKGVER: return show_package_version(pkg, block);
        case CMD_VERIFY: return verify_package(pkg);
        case CMD_LIST: return list_package_items(pkg, block);
        case CMD_VIEW:
            return qrelnvmDumpPkg(pkg.data, pkg.length, static_cast<uint32_t>(block.dir_type),
                                  static_cast<uint32_t>(block.verbosity), stdout);
        default: return HVCRETVAL_UNSUPPORTED_COMMAND;
    }
}
