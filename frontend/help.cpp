#include "frontend/help.h"

#include <cstdio>

// The full pages come with the dispatcher; until then every index shows the usage line.
int qrelnvm_print_help(int command_index) {
    std::printf("Usage: qrelnvm [options] <command>[=<argument>] [arguments] [package files]\n");
    return 0;
}
