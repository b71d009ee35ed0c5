// The state of one command line while the dispatcher walks it, and the steps of the run declared with it: the
// command paths, command words and build banner are in dispatch_run_switch.cpp, the device selector in
// device_selector.cpp and the event-log source in event_source.cpp.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "config/option_commands.h"
#include "common/argument_table.h"
#include "frontend/options.h"

constexpr size_t QRELNVM_COMMAND_WORD_SIZE = 128;

struct dispatch_run {
    argument_table args = {};
    int argc = 0;
    cli_option_block block;
    package_file_list files;
    bool selector_set = false;
    std::string selector;  // the chosen adapter (or the text given with -dev=)
    int command_index = -1;
    char command_word[QRELNVM_COMMAND_WORD_SIZE] = {};  // the word, cut at "=" once looked up
    bool command_has_argument = false;
    int32_t early_status = 0;  // the early work's status that becomes the exit code (resmgmt)
    option_command option;     // setoption and getoption: what the early work prepared for the handler
};

// The build banner, written after the walk; the backup command stores it in the packages it writes.
const char* qrelnvm_build_banner();

// The device selector (-dev=<value>). Returns 0 with the selector set, or the exit code that ends the run.
int32_t qrelnvm_resolve_device_selector(dispatch_run& run, const char* value);

// The words after the command word that are not options: the command's own arguments.
std::vector<std::string> qrelnvm_command_words(const dispatch_run& run);

// The command paths after the walk; the result is the exit code.
int32_t qrelnvm_dispatch_command(dispatch_run& run);

// The registration of the event-log source, done at the start of every run; failures are silent.
void qrelnvm_register_event_source();

