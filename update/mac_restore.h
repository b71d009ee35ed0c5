// The MAC addresses of an adapter's functions (NVM option 1, one instance per function), saved before a package
// install and written back when the install changed them; and the read of one VPD keyword of the adapter.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr int MAC_SAVE_MAX_FUNCTIONS = 16;

struct saved_mac_row {
    uint32_t domain;
    uint16_t bus, device, function;
    uint16_t function_index;  // the option instance the address was read from
    char adapter_name[256];
    char mac_text[36];
};

// The run's saved list: valid while the flag is set (it starts set).
extern std::vector<saved_mac_row> g_saved_macs;
extern bool g_saved_mac_valid;

// A function below the adapter's function count whose MAC address could not be saved, and why; none when
// `function_index` is -1. `line_opened` tells that the save has already ended the adapter's open console line.
struct unsaved_mac {
    int function_index = -1;
    uint32_t domain = 0;
    uint16_t bus = 0, device = 0;
    char why[96] = "";
    bool line_opened = false;
};

// Saves the MAC address of each function of the adapter. An address counts only when two reads agree and it is a
// unicast one. A function whose address cannot be read is left out (and logged); one whose address is not trusted
// is left out with a failure line on the console; the others are still saved. Returns the first function below the
// adapter's function count that was left out (the indices above it are only logged).
unsaved_mac qrel_nvm_save_mac(const char* device);
// Whether the package may hold function-configuration items, which carry the functions' MAC addresses (true also
// when its manifest cannot be read whole).
[[nodiscard]] bool qrel_nvm_package_writes_macs(const uint8_t* package, size_t length);
// Writes back each saved address that differs from the current one, and empties the list. 0 when every needed
// restore succeeded, 1 when the list is empty, else the status of the first restore that failed (each failure is
// shown on the console).
[[nodiscard]] int32_t qrel_nvm_apply_mac();

// The text of the VPD-R keyword into `value` (`size` bytes), "N/A" when the section lacks it, unchanged when the
// item holds no VPD-R section. 0, 1 (no VPD item or an empty one) or 6 (no memory).
[[nodiscard]] int32_t qrel_nvm_get_vpd_keyword(const char* device, char* value, size_t size, const char* keyword);
