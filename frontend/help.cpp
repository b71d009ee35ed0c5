#include "frontend/help.h"

#include <cstdio>

#include "frontend/command_table.h"
#include "frontend/help_pages.h"

namespace {

const char* help_page_text(int command_index) {
    if (command_index == CMD_MAIN_HELP) return help_main_page();
    if (command_index >= 1 && command_index <= 24) return help_page_commands_1_to_24(command_index);
    if (command_index >= 25 && command_index < QRELNVM_COMMAND_COUNT) return help_page_commands_25_to_49(command_index);
    return nullptr;
}

}  // namespace

int qrelnvm_print_help(int command_index) {
    if (command_index < 0 || command_index >= QRELNVM_COMMAND_COUNT) return 0;
    const char* text = help_page_text(command_index);
    if (text != nullptr) {
        std::printf("%s\n", text);
    } else {
        // The commands this platform refuses: the dispatcher never asks for their pages, but a page still exists.
        const char* word = command_table[command_index];
        std::printf("\nDESCRIPTION\n        The %s command is not supported on this platform\n\nSYNTAX\n"
                    "        qrelnvm -dev=<interface name> %s\n",
                    word, word);
    }
    return 0;
}
