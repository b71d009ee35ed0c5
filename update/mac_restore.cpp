#include "update/mac_restore.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "config/option_device.h"
#include "config/option_parse.h"
#include "device/adapter_pfs.h"
#include "device/device_record.h"
#include "device/nvm_methods.h"
#include "device/option_methods.h"
#include "device/platform_services.h"
#include "device/selection.h"
#include "common/log.h"
#include "common/mac_text.h"
#include "image/package_reader.h"
#include "image/status_codes.h"
#include "image/vpd.h"

std::vector<saved_mac_row> g_saved_macs;
bool g_saved_mac_valid = true;

namespace {

constexpr uint16_t FUNCTION_CFG_TYPE = 42;
constexpr uint16_t VPD_TYPE = 5;
constexpr size_t VPD_DATA_OFFSET = 4;
constexpr uint32_t DIRECTORY_MAX = 100;

struct pci_place {
    uint32_t domain;
    uint16_t bus, device, function;
};

int32_t read_mac(const char* adapter, const pci_place& place, uint16_t function_index, uint8_t mac[6]) {
    nvm_option_request request{};
    request.option_num = OPT_MAC_ADDRESS;
    request.pci_domain = static_cast<uint16_t>(place.domain);
    request.pci_bus = place.bus;
    request.pci_device = place.device;
    request.pci_function = place.function;
    request.operation = NVM_OPTION_GET;
    request.length_bits = 64;
    request.length_bytes = 8;
    request.dimensions = 1;
    request.index[0] = function_index;
    const int32_t status = qrel_nvm_get_option(adapter, request);
    if (status != 0) return status;
    mac_of_option_value(request.value, mac);
    return 0;
}

// Whether an address read once can be saved: a second read must give the same address, and it must be a unicast
// one (or all zeros, which is not saved anyway). Otherwise `doubt` says why not.
bool confirm_mac(const char* adapter, const pci_place& place, uint16_t function_index, const uint8_t mac[6],
                 char* doubt, size_t size) {
    uint8_t again[6] = {};
    char first[36], second[36];
    format_mac_text(mac, first, sizeof first);
    if (read_mac(adapter, place, function_index, again) != 0) {
        std::snprintf(doubt, size, "a second read of %s failed", first);
        return false;
    }
    if (std::memcmp(mac, again, sizeof again) != 0) {
        format_mac_text(again, second, sizeof second);
        std::snprintf(doubt, size, "two reads gave %s and %s", first, second);
        return false;
    }
    if ((mac[0] & 0x01) != 0) {
        std::snprintf(doubt, size, "%s is not a unicast address", first);
        return false;
    }
    return true;
}

// How many functions the adapter has option instances for: 16 from generation 8 on, else its function
// configuration items; -1 when none is found, with `unread` set when the directory could not be read.
int function_count(const char* device, bool& unread) {
    unread = false;
    uint32_t generation = 0;
    qrel_nvm_get_device_kind(device, generation);
    if (generation >= 8) return MAC_SAVE_MAX_FUNCTIONS;
    nvm_dir_entry entries[DIRECTORY_MAX];
    uint32_t count = 0;
    if (qrelnvmGetDir(device, count, entries, DIRECTORY_MAX) != 0) {
        unread = true;
        count = 0;
    }
    int n = 0;
    for (uint32_t i = 0; i < count && i < DIRECTORY_MAX; ++i) n += entries[i].type == FUNCTION_CFG_TYPE;
    if (n == 0) return -1;
    if (n > MAC_SAVE_MAX_FUNCTIONS) {
        qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_DEBUG, "%d func_cfg nvm directories found.\n", n);
        n = MAC_SAVE_MAX_FUNCTIONS;
    }
    return n;
}

// Writes one saved address back: 0, or the failing status (shown).
int32_t restore_row(const saved_mac_row& row) {
    nvm_option_request request{};
    request.pci_domain = static_cast<uint16_t>(row.domain);
    request.pci_bus = row.bus;
    request.pci_device = row.device;
    request.pci_function = row.function;
    request.operation = NVM_OPTION_SET;
    char argument[96];
    std::snprintf(argument, sizeof argument, "mac_address:%d#%s", row.function_index, row.mac_text);
    int32_t status = qrelnvm_parse_option_arg(&request, argument);
    request.length_bits = 64;
    request.length_bytes = 8;
    if (status == 0) status = qrel_nvm_set_option(row.adapter_name, request);
    if (status == 3) {
        qrelnvm_log(LOG_DEST_BOTH, LOG_LEVEL_ERROR,
                    "%s: This operation does not have administrative privileges for given interface\n",
                    "qrel_nvm_apply_mac");
        return status;
    }
    if (status != 0) {
        qrelnvm_log(LOG_DEST_BOTH, LOG_LEVEL_ERROR, "%s: Setting MAC Address %s failed for interface %s\n",
                    "qrel_nvm_apply_mac", row.mac_text, row.adapter_name);
        return status;
    }
    status = qrel_nvm_flush(row.adapter_name, 0);
    if (status != 0) {
        qrelnvm_log(LOG_DEST_BOTH, LOG_LEVEL_ERROR,
                    "%s: NVM Flush failed while setting MAC Address %s for interface %s\n", "qrel_nvm_apply_mac",
                    row.mac_text, row.adapter_name);
        return status;
    }
    qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_INFO, "Restored Device %04x:%02x:%02x.%x MAC Address %s\n", row.domain,
                row.bus, row.device, row.function_index, row.mac_text);
    return 0;
}

}  // namespace

unsaved_mac qrel_nvm_save_mac(const char* device) {
    unsaved_mac unsaved;
    g_saved_macs.clear();
    bool directory_unread = false;
    const int n = function_count(device, directory_unread);
    if (n < 0) {
        qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR, "%s: Function CFG directory not found.\n", "qrel_nvm_save_mac");
        g_saved_mac_valid = false;
        // Without the directory no function's address was saved, although the functions have addresses.
        device_record record{};
        if (directory_unread && qrel_nvm_find_device(device, selection_mode, record) == 0 &&
            qrel_nvm_adapter_pf_count(record.adapter_key) > 0) {
            unsaved.function_index = 0;
            unsaved.domain = record.domain;
            unsaved.bus = static_cast<uint16_t>(record.bus);
            unsaved.device = static_cast<uint16_t>(record.device);
            std::snprintf(unsaved.why, sizeof unsaved.why, "%s",
                          "the function configuration directory could not be read");
        }
        return unsaved;
    }
    device_record record{};
    if (qrel_nvm_find_device(device, selection_mode, record) != 0) {
        qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR, "%s: specified device not found\n", "qrel_nvm_save_mac");
        g_saved_mac_valid = false;
        return unsaved;
    }
    const pci_place place{record.domain, static_cast<uint16_t>(record.bus), static_cast<uint16_t>(record.device),
                          static_cast<uint16_t>(record.function)};
    // Indices from the adapter's function count on name no function: what they answer is only logged.
    const int functions = qrel_nvm_adapter_pf_count(record.adapter_key);
    unsaved.domain = place.domain;
    unsaved.bus = place.bus;
    unsaved.device = place.device;
    auto left_out = [&](int i, const char* why) {
        if (i >= functions || unsaved.function_index >= 0) return;
        unsaved.function_index = i;
        std::snprintf(unsaved.why, sizeof unsaved.why, "%s", why);
    };
    for (int i = 0; i < n; ++i) {
        uint8_t mac[6] = {};
        if (read_mac(record.adapter_name, place, static_cast<uint16_t>(i), mac) != 0) {
            // Only this function goes unprotected; the others are still saved.
            qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR, "%s: Failed to Get MAC Address for Device %04x:%02x:%02x.%x\n",
                        "qrel_nvm_save_mac", place.domain, place.bus, place.device, i);
            left_out(i, "the read failed");
            continue;
        }
        char doubt[96] = "";
        if (!confirm_mac(record.adapter_name, place, static_cast<uint16_t>(i), mac, doubt, sizeof doubt)) {
            // Writing back a value that was not trusted could change the address the install was to keep. The
            // adapter's "is being updated" line is still open on the console: this one starts a line of its own.
            if (!unsaved.line_opened) qrelnvm_log(LOG_DEST_CONSOLE, LOG_LEVEL_INFO, "\n");
            unsaved.line_opened = true;
            qrelnvm_log(LOG_DEST_BOTH, LOG_LEVEL_ERROR,
                        "%s: MAC Address of Device %04x:%02x:%02x.%x not saved and not restored: %s\n",
                        "qrel_nvm_save_mac", place.domain, place.bus, place.device, i, doubt);
            left_out(i, doubt);
            continue;
        }
        if ((mac[0] | mac[1] | mac[2] | mac[3] | mac[4] | mac[5]) == 0) {
            qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_INFO,
                        "Not saving device %04x:%02x:%02x.%x MAC Address because it's zero's.\n", place.domain,
                        place.bus, place.device, i);
            continue;
        }
        saved_mac_row row{};
        row.domain = place.domain;
        row.bus = place.bus;
        row.device = place.device;
        row.function = place.function;
        row.function_index = static_cast<uint16_t>(i);
        std::snprintf(row.adapter_name, sizeof row.adapter_name, "%s", record.adapter_name);
        format_mac_text(mac, row.mac_text, sizeof row.mac_text);
        qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_INFO, "Saving Device %04x:%02x:%02x.%x MAC Address %s\n", place.domain,
                    place.bus, place.device, i, row.mac_text);
        g_saved_macs.push_back(row);
    }
    g_saved_mac_valid = true;
    return unsaved;
}

bool qrel_nvm_package_writes_macs(const uint8_t* package, size_t length) {
    // A manifest that cannot be read whole may hold function configuration items: it counts as one that does.
    uint32_t count = 0;
    if (qrelnvmGetPkgItemCount(package, length, &count) != 0) return true;
    for (uint32_t i = 0; i < count; ++i) {
        manifest_item item{};
        if (qrelnvmReadPkgItems(package, length, i, 1, &item) != 1) return true;
        if (item.entry.type == FUNCTION_CFG_TYPE) return true;
    }
    return false;
}

int32_t qrel_nvm_apply_mac() {
    if (g_saved_macs.empty()) {
        qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR, "%s: mac_count is zero\n", "qrel_nvm_apply_mac");
        return 1;
    }
    qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_INFO, "%s: mac_count = %d\n", "qrel_nvm_apply_mac",
                static_cast<int>(g_saved_macs.size()));
    int32_t result = 0;
    bool some_equal = false;
    for (const saved_mac_row& row : g_saved_macs) {
        const pci_place place{row.domain, row.bus, row.device, row.function};
        uint8_t mac[6] = {};
        char current[36] = {};
        if (read_mac(row.adapter_name, place, row.function_index, mac) == 0) {
            format_mac_text(mac, current, sizeof current);
        } else {
            qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR,
                        "%s: Failed to Get MAC Address for Device %04x:%02x:%02x.%x\n", "qrel_is_pf_mac_address_same",
                        row.domain, row.bus, row.device, row.function_index);
        }
        if (std::strcmp(current, row.mac_text) == 0) {
            some_equal = true;
            continue;
        }
        const int32_t status = restore_row(row);
        if (status != 0 && result == 0) result = status;  // a later success does not hide a failure
    }
    if (some_equal) {
        const saved_mac_row& first = g_saved_macs.front();
        qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_INFO, "Restored Device %04x:%02x:%02x MAC Addresses successfully.\n",
                    first.domain, first.bus, first.device);
    }
    g_saved_macs.clear();
    return result;
}

int32_t qrel_nvm_get_vpd_keyword(const char* device, char* value, size_t size, const char* keyword) {
    nvm_dir_entry entry{};
    const int32_t index = qrel_nvm_find_dir_entry(device, VPD_TYPE, 0, 0, &entry);
    if (index < 0 || entry.length == 0) return 1;
    uint8_t* item = new (std::nothrow) uint8_t[entry.length]();
    if (item == nullptr) return 6;
    uint32_t received = entry.length;
    if (is_pci_only_adapter(device)) {
        (void)qrel_nvm_unsupported_op(device);  // called for its message; the answer is always unsupported
        received = 0;
    } else if (qrelnvmGetItem(device, static_cast<uint32_t>(index), 0, item, received) != 0) {
        received = 0;
    }
    if (received > entry.length) received = entry.length;
    if (received > VPD_DATA_OFFSET) {
        const uint8_t* vpd = item + VPD_DATA_OFFSET;
        const size_t length = received - VPD_DATA_OFFSET;
        size_t pos = 0;
        vpd_resource resource{};
        while (read_vpd_resource(vpd, length, pos, &resource)) {
            // A resource that claims more than the image holds ends the walk.
            if (resource.data_offset + resource.data_length > length) break;
            if (resource.tag == VPD_TAG_VPD_R) {
                vpd_keyword field{};
                if (find_vpd_keyword(vpd + resource.data_offset, resource.data_length, keyword, &field) == 0)
                    std::snprintf(value, size, "%.*s", static_cast<int>(field.length),
                                  reinterpret_cast<const char*>(field.data));
                else
                    std::snprintf(value, size, "%s", "N/A");
                break;
            }
            pos = resource.data_offset + resource.data_length;
        }
    }
    delete[] item;
    return 0;
}
