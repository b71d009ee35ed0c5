// The hot reset of an adapter and the wait until its firmware, its physical functions and their virtual
// functions are back; and the reset command.
#pragma once

#include <cstdint>
#include <map>

#include "common/option_block.h"
#include "update/install_entry.h"

constexpr int RESET_MAX_FUNCTIONS = 16;

// 0 success, 1 image synchronisation failed, 5 hot reset failed, 41 not every PF came back, 42 not every VF came
// back, or the status of the device lookup.
[[nodiscard]] int32_t qrelnvm_invoke_device_reset(const install_entry& entry);

// The registered VF count of each of the adapter's first `pf_count` functions (at most 16), by function number,
// and their total. Returns the device lookup status.
[[nodiscard]]
int32_t qrel_nvm_get_active_vf_count(const char* device, int pf_count, std::map<uint32_t, uint16_t>& vf_counts,
                                     uint32_t& total);
// 0 when every PF answered the version query, 1 when the limit (seconds) passed first; `loaded` counts the PFs
// that answered.
[[nodiscard]] int32_t qrel_nvm_check_pf_status(const char* device, int pf_count, int& loaded, uint32_t limit_seconds);
// 0 when every PF has its former VF count back, 1 otherwise; `loaded_total` gets the counts seen at the end.
[[nodiscard]]
int32_t qrel_nvm_check_vf_status(const char* device, int pf_count, const std::map<uint32_t, uint16_t>& vf_before,
                                 uint32_t& loaded_total, uint32_t limit_seconds);

// The reset command on the selected adapter; the result is the exit code.
[[nodiscard]] int32_t qrelnvm_reset_command(const char* selector, cli_option_block& block);
