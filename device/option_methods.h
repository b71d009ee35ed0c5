// NVM option methods of the driver.
#pragma once

#include <cstdint>

#include "device/option_request.h"

// GetNvmOpt: on success the request's value bytes hold `out_buff` (at most length-in-bits bytes).
[[nodiscard]] int32_t qrel_nvm_get_option(const char* adapter, nvm_option_request& request);
// SetNvmOpt: sends the first length-in-bits value bytes of the request.
[[nodiscard]] int32_t qrel_nvm_set_option(const char* adapter, const nvm_option_request& request);
