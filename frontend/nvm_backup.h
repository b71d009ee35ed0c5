// backup: writes an adapter's NVM contents (or its configuration) as a package file.
#pragma once

#include <cstdint>

#include "common/argument_table.h"
#include "frontend/options.h"

// `qrelnvm -dev=<interface name> backup[=<file>] [cfg]`: 0 when the file was written, else a status.
int32_t qrelnvm_backup_nvm(const char* adapter, const cli_option_block& block, int argc, const argument_table& args);
