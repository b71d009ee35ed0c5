// The hot reset of an adapter and the wait until its firmware, its physical functions and their virtual
// functions are back; and the reset command.
#pragma once

#include <cstdint>

#include "common/option_block.h"
#include "device/adapter_pfs.h"
#include "update/install_entry.h"

constexpr int RESET_MAX_FUNCTIONS = 16;

// 0 success, 1 image synchronisation failed, 5 hot reset failed, 41 not every PF came back, 42 not every VF came
// back, or the status of the device lookup.
[[nodiscard]] int32_t qrelnvm_invoke_device_reset(const install_entry& entry);

// 0 when every PF answered the version query, 1 when the limit (seconds) passed first, or at once when there is
// no PF to ask (none counted, the adapter not found, fewer records than counted); `loaded` counts the PFs that
// answered.
[[nodiscard]] int32_t qrel_nvm_check_pf_status(const char* device, int pf_count, int& loaded, uint32_t limit_seconds);
// 0 when every PF has its former VF count back (`vf_before`, by PF position), 1 otherwise (a PF whose count was
// not read before never has, and a check with no PF fails), 17 when the adapter is not found; `loaded_total` gets
// the counts seen at the end.
[[nodiscard]]
int32_t qrel_nvm_check_vf_status(const char* device, int pf_count, const pf_vf_counts& vf_before,
                                 uint32_t& loaded_total, uint32_t limit_seconds);

// The reset command on the selected adapter; the result is the exit code.
[[nodiscard]] int32_t qrelnvm_reset_command(const char* selector, cli_option_block& block);
