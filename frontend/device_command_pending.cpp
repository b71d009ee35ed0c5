// Stands in for the per-adapter command executor until it is part of the build; the executor replaces this file.
#include <cstdio>

#include "frontend/command_table.h"
#include "frontend/device_command.h"
#include "image/status_codes.h"

int32_t qrelnvm_exec_device_command(const char* adapter, int command_index, const package_file_list& files,
                                    cli_option_block& block, int argc, const argument_table& args) {
    const char* word =
        command_index >= 0 && command_index < QRELNVM_COMMAND_COUNT ? command_table[command_index] : "";
    std::fprintf(stderr, "The %s command is not available in this build.\n", word);
    return HVCRETVAL_UNSUPPORTED_OPERATION;
}
