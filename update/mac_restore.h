// The MAC addresses of an adapter's functions (NVM option 1, one instance per function), saved before a package
// install and written back when the install changed them; and the read of one VPD keyword of the adapter.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr uint16_t MAC_ADDRESS_OPTION = 1;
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

// Saves the MAC address of each function of the adapter. A function whose address cannot be read is left out (and
// logged); the others are still saved.
void qrel_nvm_save_mac(const char* device);
// Writes back each saved address that differs from the current one, and empties the list. 0 when every needed
// restore succeeded, 1 when the list is empty, else the status of the first restore that failed (each failure is
// shown on the console).
[[nodiscard]] int32_t qrel_nvm_apply_mac();

// The text of the VPD-R keyword into `value` (`size` bytes), "N/A" when the section lacks it, unchanged when the
// item holds no VPD-R section. 0, 1 (no VPD item or an empty one) or 6 (no memory).
[[nodiscard]] int32_t qrel_nvm_get_vpd_keyword(const char* device, char* value, size_t size, const char* keyword);
