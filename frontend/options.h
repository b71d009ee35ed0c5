// The global options: the parser the dispatcher calls per argument (the block itself is in common/).
#pragma once

#include <cstdint>

#include "common/option_block.h"

enum class OptionResult {
    Applied,         // the option took effect; the walk goes on
    DeviceSelector,  // "dev=": `value` holds the selector text, for the dispatcher to resolve
    EndRun,          // the run ends with `exit_code` (help page, type table, or a refusal already printed)
};

struct OptionOutcome {
    OptionResult result = OptionResult::Applied;
    int32_t exit_code = 0;
    const char* value = nullptr;
};

// Applies one argument that begins with "-". `selector_set` says whether a device selector is already set.
// Texts that the block keeps (sort keys) point into `argument`, which must outlive the run.
OptionOutcome qrelnvm_parse_option(const char* argument, cli_option_block& block, bool selector_set);

// A package file argument: a directory is skipped silently (unless `keep_directories`: the name of a file to be
// written, which must fail on it); otherwise the name is listed, up to 1000 names.
void qrelnvm_add_package_file(package_file_list& files, const char* name, bool keep_directories = false);

// The table printed by -type=? : every directory type that has a short name.
void qrelnvm_print_dir_type_table();

