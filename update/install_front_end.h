// The install command: the package choice for each adapter, the version compare, the confirmation and the update
// of each adapter that needs it.
#pragma once

#include <cstdint>

#include "common/option_block.h"

// `selector` is the adapter named with -dev=, or nullptr for every adapter. The result is the exit code.
[[nodiscard]]
int32_t qrelnvm_install_front_end(const char* selector, const package_file_list& files, cli_option_block& block);
