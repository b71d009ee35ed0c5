// The device selector (-dev=<value>): the device list, a MAC address in either form, a PCI location, an adapter
// name in braces or a name the device records know, turned into the adapter the run works on.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "device/device_record.h"
#include "device/selection.h"
#include "frontend/command_table.h"
#include "frontend/device_page.h"
#include "frontend/dispatch_run.h"
#include "frontend/exit_codes.h"

namespace {

bool is_hex_text(const char* text, size_t length) {
    if (std::strlen(text) != length) return false;
    for (size_t i = 0; i < length; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(text[i]))) return false;
    return true;
}

// Six pairs of hexadecimal digits with a separator after each of the first five pairs.
bool is_paired_mac_text(const char* text) {
    if (std::strlen(text) != 17) return false;
    for (int i = 0; i < 17; ++i) {
        const bool separator_place = i % 3 == 2;
        const char c = text[i];
        if (separator_place ? (c != '-' && c != ':') : !std::isxdigit(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

int32_t selector_not_found(const char* value) {
    std::fprintf(stderr, "Invalid or unsupported device selector: '%s'\n", value);
    return EXIT_BAD_DEVICE_SELECTOR;
}

// A found record names the adapter, and the run's lookups find that record (by its location when its name marks
// a function known by location only).
void select_record(dispatch_run& run, const device_record& record) {
    run.selector = record.adapter_name;
    run.selector_set = true;
    qrel_nvm_select_found_record(record);
}

int32_t find_and_select(dispatch_run& run, const char* lookup, uint8_t mode, const char* value) {
    device_record record{};
    if (qrel_nvm_find_device(lookup, mode, record) != 0) return selector_not_found(value);
    select_record(run, record);
    return 0;
}

}  // namespace

int32_t qrelnvm_resolve_device_selector(dispatch_run& run, const char* value) {
    if (value[0] == '?') {
        run.block.device_list_mode = 1;
        return qrelnvm_list_devices(run.block);
    }
    if (value[0] == '\0') return selector_not_found(value);
    char mac[18] = {};
    if (is_hex_text(value, 12)) {
        std::snprintf(mac, sizeof mac, "%.2s-%.2s-%.2s-%.2s-%.2s-%.2s", value, value + 2, value + 4, value + 6,
                      value + 8, value + 10);
        return find_and_select(run, mac, SELECT_BY_MAC, value);
    }
    if (is_mac_address(value)) {
        // Only a well-formed paired form is rewritten; a loose one names no adapter.
        if (!is_paired_mac_text(value)) return selector_not_found(value);
        std::snprintf(mac, sizeof mac, "%.2s-%.2s-%.2s-%.2s-%.2s-%.2s", value, value + 3, value + 6, value + 9,
                      value + 12, value + 15);
        return find_and_select(run, mac, SELECT_BY_MAC, value);
    }
    if (qrel_nvm_parse_pci_address(value)) return find_and_select(run, value, SELECT_BY_PCI_LOCATION, value);
    const size_t length = std::strlen(value);
    if (value[0] == '{' && value[length - 1] == '}') {
        char* name = qrel_nvm_get_adapter_name(value, SELECT_BY_NAME);
        if (name == nullptr) return selector_not_found(value);
        run.selector = name;
        run.selector_set = true;
        std::free(name);
        return 0;
    }
    device_record record{};
    if (qrel_nvm_find_device(value, selection_mode, record) != 0) return selector_not_found(value);
    run.selector = value;
    run.selector_set = true;
    return 0;
}
