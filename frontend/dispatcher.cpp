#include "frontend/dispatcher.h"

#include <cstdio>
#include <cstring>

#include "frontend/command_table.h"
#include "frontend/exit_codes.h"
#include "frontend/options.h"

// Until the full dispatcher lands, the walk applies the options and classifies the other arguments.
int32_t cliHelper(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    cli_option_block block;
    package_file_list files;
    bool command_seen = false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (arg[0] == '-') {
            OptionOutcome outcome = qrelnvm_parse_option(arg, block, false);
            if (outcome.result == OptionResult::EndRun) return outcome.exit_code;
            continue;
        }
        if (!command_seen) {
            command_seen = true;
            continue;
        }
        qrelnvm_add_package_file(files, arg);
    }
    if (!command_seen) {
        std::fputs("No command specified, use \"qrelnvm -h\" for help.\n", stdout);
        return EXIT_MISSING_ARGUMENT;
    }
    return EXIT_OK;
}
