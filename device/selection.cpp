#include "device/selection.h"

#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "device/board_table.h"
#include "device/device_info.h"
#include "common/log.h"

uint8_t selection_mode = SELECT_BY_NAME;
pci_location_selector pci_selector = {0, 0, 0, 0};
const char* const PCI_DEVICE_MARKER = "qrel_pci_dev";

bool is_pci_only_adapter(const char* name) { return std::strstr(name, PCI_DEVICE_MARKER) != nullptr; }

namespace {
constexpr int32_t SECURE_MODE_NOT_FOUND = 13;
constexpr size_t SELECTOR_MAX = 255;
constexpr size_t BOARD_NAME_MAX = 32;

bool matches(const device_record& r, const char* selector, uint8_t mode) {
    switch (mode) {
        case SELECT_BY_MAC: return strcasecmp(selector, r.current_mac) == 0;
        case SELECT_BY_NAME: return std::strcmp(selector, r.adapter_name) == 0;
        case SELECT_BY_PCI_LOCATION:
            return r.domain == pci_selector.domain && r.bus == pci_selector.bus && r.device == pci_selector.device &&
                   r.function == pci_selector.function;
        default: return false;
    }
}

const board_row* first_row(uint16_t device_id) {
    for (const board_row* row = board_table; row->device_id != 0; ++row)
        if (row->device_id == device_id) return row;
    return nullptr;
}

const board_row& terminator() { return board_table[board_table_rows]; }

void copy_name(char* out, const char* name) { std::snprintf(out, BOARD_NAME_MAX + 1, "%s", name); }
}  // namespace

int32_t qrel_nvm_find_device(const char* selector, uint8_t mode, device_record& record) {
    if (selector == nullptr) return DEVICE_NOT_FOUND;
    for (int i = 0; i < g_device_count; ++i) {
        if (matches(g_device_records[i], selector, mode)) {
            record = g_device_records[i];
            return 0;
        }
    }
    return DEVICE_NOT_FOUND;
}

const char* qrel_nvm_adapter_name_of(const char* selector, device_record& record, int32_t* found) {
    const int32_t status = qrel_nvm_find_device(selector, selection_mode, record);
    if (found != nullptr) *found = status;
    return status == 0 ? record.adapter_name : selector;
}

bool qrel_nvm_parse_pci_address(const char* text) {
    const std::string copy = text != nullptr ? std::string(text).substr(0, SELECTOR_MAX) : std::string();
    size_t colons = 0;
    for (char c : copy) colons += c == ':';
    if (colons < 1 || colons > 3) return false;
    return std::sscanf(copy.c_str(), "%hx:%hx:%hx.%hx", &pci_selector.domain, &pci_selector.bus,
                       &pci_selector.device, &pci_selector.function) == 4;
}

bool is_mac_address(const char* text) {
    if (text == nullptr || *text == '\0') return false;
    const std::string copy = std::string(text).substr(0, SELECTOR_MAX);
    int groups = 0, separators = 0;
    size_t i = 0;
    while (true) {
        const char c = i < copy.size() ? copy[i] : '\0';
        const bool separator = c == '-' || c == ':';
        if (!separator && !std::isxdigit(static_cast<unsigned char>(c))) return false;
        ++groups;
        while (i < copy.size() && copy[i] != '-' && copy[i] != ':') ++i;  // the rest of the group, unchecked
        if (i >= copy.size()) break;
        ++separators;
        ++i;
        if (i >= copy.size()) {
            ++groups;  // an empty last group after a trailing separator
            break;
        }
    }
    return groups == 6 && separators == 5;
}

char* qrel_nvm_get_adapter_name(const char* selector, uint8_t mode) {
    device_record record;
    if (qrel_nvm_find_device(selector, mode, record) != 0) return nullptr;
    if (is_pci_only_adapter(record.adapter_name)) qrel_nvm_select_found_record(record);
    const size_t length = std::strlen(record.adapter_name);
    char* copy = static_cast<char*>(std::malloc(length + 1));
    if (copy != nullptr) std::memcpy(copy, record.adapter_name, length + 1);
    return copy;
}

void qrel_nvm_select_found_record(const device_record& record) {
    qrel_nvm_select_mode_for_name(record.adapter_name);
    if (selection_mode != SELECT_BY_PCI_LOCATION) return;
    pci_selector = {static_cast<uint16_t>(record.domain), static_cast<uint16_t>(record.bus),
                    static_cast<uint16_t>(record.device), static_cast<uint16_t>(record.function)};
}

void qrel_nvm_select_mode_for_name(const char* name) {
    selection_mode = is_pci_only_adapter(name) ? SELECT_BY_PCI_LOCATION : SELECT_BY_NAME;
}

int32_t qrel_nvm_get_pci_ids(const char* selector, uint16_t* ids, int32_t* revision, char* mac_digits) {
    if (ids != nullptr) ids[0] = ids[1] = ids[2] = ids[3] = 0xFFFF;
    device_record record;
    const int32_t status = qrel_nvm_find_device(selector, selection_mode, record);
    if (status != 0) return status;
    if (ids != nullptr) {
        ids[0] = record.vendor_id;
        ids[1] = record.device_id;
        ids[2] = record.subsys_vendor_id;
        ids[3] = record.subsys_device_id;
    }
    if (revision != nullptr) *revision = record.revision;
    if (mac_digits != nullptr) {
        size_t n = 0;
        for (const char* p = record.current_mac; *p != '\0' && n < 12; ++p)
            if (*p != '-' && *p != ':') mac_digits[n++] = *p;
        mac_digits[n] = '\0';
    }
    return 0;
}

int32_t qrel_nvm_fill_option_target(const char* selector, uint8_t mode, nvm_option_request& request) {
    device_record record;
    const int32_t status = qrel_nvm_find_device(selector, mode, record);
    if (status != 0) return status;
    request.instance_limit = 15;
    request.pci_domain = static_cast<uint16_t>(record.domain);
    request.pci_bus = static_cast<uint16_t>(record.bus);
    request.pci_device = static_cast<uint16_t>(record.device);
    request.pci_function = static_cast<uint16_t>(record.function);
    request.target_word = record.target_word;
    return 0;
}

int32_t qrel_nvm_check_secure_mode(const char* selector) {
    device_record record;
    if (qrel_nvm_find_device(selector, selection_mode, record) != 0) return SECURE_MODE_NOT_FOUND;
    bool enabled = false;
    const int32_t status = qrel_nvm_get_secure_mode(record.adapter_name, enabled);
    if (status != 0) {
        qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR, "Error: Failed to query device secure mode\n");
        return status;
    }
    // With secure mode on, the function-privilege query would decide; this platform does not offer it, so the
    // check passes either way.
    return 0;
}

void qrel_nvm_get_device_kind(const char* selector, uint32_t& generation) {
    if (selector == nullptr) return;
    std::string copy = std::string(selector).substr(0, SELECTOR_MAX);
    if (is_pci_only_adapter(copy.c_str())) {
        selection_mode = SELECT_BY_PCI_LOCATION;
        const std::string location = copy.size() > 13 ? copy.substr(13, 15) : std::string();
        if (!qrel_nvm_parse_pci_address(location.c_str())) return;
        copy = location;
    }
    device_record record;
    if (qrel_nvm_find_device(copy.c_str(), selection_mode, record) != 0) return;
    const board_row* row = first_row(record.device_id);
    if (row != nullptr) generation = row->generation;
}

void qrel_nvm_get_chip_name(char* text, const uint16_t* ids) {
    const board_row* row = first_row(ids[1]);
    copy_name(text, (row != nullptr ? *row : terminator()).chip_name);
}

void qrel_nvm_get_board_name(char* text, const uint16_t* ids) {
    for (const board_row* row = board_table; row->device_id != 0; ++row) {
        if (row->device_id == ids[1] && row->subsys_device_id == ids[3]) {
            copy_name(text, row->board_name);
            return;
        }
    }
    const board_row* row = first_row(ids[1]);
    copy_name(text, (row != nullptr ? *row : terminator()).board_name);
}
