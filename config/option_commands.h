// The option commands: setoption, getoption and optionhelp (a shared front part and the two bodies), the option
// list and description, the saveoptions script, programmatic option access and restore_factory_defaults.
#pragma once

#include <cstdint>

#include "device/option_request.h"
#include "common/argument_table.h"
#include "common/command_failure.h"
#include "common/option_block.h"

// The command's state between the front part (run during the walk) and the body (run after it).
struct option_command {
    int command_index = 0;        // setoption, getoption or optionhelp
    const char* selector = "";    // the chosen adapter
    char adapter[256] = {};       // its adapter name, which the option methods take
    nvm_option_request request{};
    uint32_t generation = 0;      // hardware generation of the selected device (0 when unknown)
};

// The front part shared by setoption, getoption and optionhelp. Returns true when the body is to run after the
// walk; false when the command has ended with `result` (the option list, the help, or a refusal).
bool qrelnvm_option_front_part(option_command& command, const char* argument, cli_option_block& block,
                               command_failure_printer failure_text, int32_t& result);

// The bodies after a front part that returned true; the result is the exit code.
[[nodiscard]]
int32_t qrelnvm_setoption(option_command& command, cli_option_block& block, command_failure_printer failure_text);
[[nodiscard]]
int32_t qrelnvm_getoption(option_command& command, cli_option_block& block, command_failure_printer failure_text);

// optionhelp=? : every listed option with its scope. `device` is not used.
void qrelnvm_list_options(const char* device);
// The description of the request's option (nothing for an unknown option).
void qrelnvm_show_option_help(const nvm_option_request* request, uint32_t generation);

// The saveoptions step of the per-adapter executor: the script goes to the first package file name.
[[nodiscard]]
int32_t qrelnvm_save_options_step(const char* adapter, const package_file_list& files, cli_option_block& block,
                                  command_failure_printer failure_text);
// Writes the script of the adapter's savable options; 0, or -1 when the file cannot be opened or written.
[[nodiscard]] int32_t qrelnvm_save_options(const char* device, nvm_option_request* request, int8_t port_count,
                             uint32_t function_count, const char* file_name);

// restore_factory_defaults for the selected adapter: asks unless told yes, then resets every option.
[[nodiscard]] int32_t qrelnvm_restore_factory_defaults(const char* selector, cli_option_block& block);

// The status of the last failed programmatic option access of this run (0 when none failed).
extern int32_t g_last_option_status;
// Gets (2), sets (1) or commits (any other operation) one option of a function, parsed and checked as a user's
// argument would be.
[[nodiscard]]
int32_t qrel_nvm_access_option(const char* device, nvm_option_request* request, uint16_t option, uint16_t domain,
                               uint16_t bus, uint16_t device_number, uint16_t function, uint16_t instance,
                               uint16_t value, uint16_t operation, bool shared);
