// Device selection: selectors (adapter name, MAC address, PCI location) to device records, and the board table
// lookups.
#pragma once

#include <cstdint>

#include "device/option_request.h"
#include "device/device_record.h"

enum selection_modes : uint8_t {
    SELECT_BY_MAC = 0,
    SELECT_BY_NAME = 1,
    SELECT_BY_PCI_LOCATION = 2,
};

struct pci_location_selector {
    uint16_t domain, bus, device, function;
};

extern uint8_t selection_mode;  // initially SELECT_BY_NAME
extern pci_location_selector pci_selector;
extern const char* const PCI_DEVICE_MARKER;  // "qrel_pci_dev"

// Whether the adapter name carries PCI_DEVICE_MARKER: a PCI function known by location only, without the driver's
// interface.
bool is_pci_only_adapter(const char* name);

// The device lookups' answer for a selector, name or adapter that selects no function.
constexpr int32_t DEVICE_NOT_FOUND = 17;

// 0 and a copy of the first matching record, or 17.
[[nodiscard]] int32_t qrel_nvm_find_device(const char* selector, uint8_t mode, device_record& record);
// The adapter name the device calls go to: that of the record `selector` selects in the run's selection mode
// (copied into `record`), or the selector itself when none matches. `found`, when given, receives the lookup's
// status.
const char* qrel_nvm_adapter_name_of(const char* selector, device_record& record, int32_t* found = nullptr);
bool qrel_nvm_parse_pci_address(const char* text);
bool is_mac_address(const char* text);
// A newly allocated copy of the matching record's adapter name (free with free()), or null.
char* qrel_nvm_get_adapter_name(const char* selector, uint8_t mode);
// Makes the run's later lookups find `record`: one whose adapter name marks a function known by location only is
// then matched by its own PCI location (`selection_mode` and `pci_selector`), any other by its adapter name.
void qrel_nvm_select_found_record(const device_record& record);
// Sets the run's selection mode for an adapter name: by PCI location (the one `pci_selector` already holds) for a
// name that marks a function known by location only, else by name.
void qrel_nvm_select_mode_for_name(const char* name);
// Each output is optional: ids (vendor, device, subsystem vendor, subsystem device), revision, 12 MAC digits.
[[nodiscard]] int32_t qrel_nvm_get_pci_ids(const char* selector, uint16_t* ids, int32_t* revision, char* mac_digits);
[[nodiscard]] int32_t qrel_nvm_fill_option_target(const char* selector, uint8_t mode, nvm_option_request& request);
[[nodiscard]] int32_t qrel_nvm_check_secure_mode(const char* selector);
void qrel_nvm_get_device_kind(const char* selector, uint32_t& generation);
// `ids` holds vendor, device, subsystem vendor, subsystem device; `text` has room for 33 bytes.
void qrel_nvm_get_chip_name(char* text, const uint16_t* ids);
void qrel_nvm_get_board_name(char* text, const uint16_t* ids);
