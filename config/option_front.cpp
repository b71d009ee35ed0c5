// The front part shared by setoption, getoption and optionhelp: target, generation, parsing, scope and index
// checks, building and the pre-checks.
#include <cstdio>
#include <cstring>

#include "config/option_commands.h"
#include "config/option_device.h"
#include "config/option_parse.h"
#include "config/option_table.h"
#include "device/adapter_pfs.h"
#include "device/selection.h"
#include "common/command_ids.h"
#include "image/status_codes.h"

namespace {

constexpr int32_t NOT_FOUND_RESULT = 1;
constexpr uint16_t FORCED_FUNCTION_LIMIT = 15;

void print_failed(const option_command& command) {
    if (command.command_index == CMD_SETOPTION)
        std::printf("Setting option(%s) value failed\n", command.request.option_name);
    else
        std::printf("Getting option(%s) value failed\n", command.request.option_name);
}

int32_t refuse(const option_command& command, const char* text, int32_t status) {
    std::fputs(text, stdout);
    print_failed(command);
    return status;
}

int32_t check_port_index(option_command& command) {
    const nvm_option_request& request = command.request;
    if (request.dimensions == 0)
        return refuse(command, "This is the device port configuration. Please specify the port index.\n",
                      HVCRETVAL_INVALID_PARAMETER_VALUE);
    int8_t ports = 0;
    const int32_t status = qrel_nvm_check_admin_privilege(command.selector, ports);
    if (status != 0) return status;
    if (ports != 0 && request.index[0] > ports - 1)
        return refuse(command, "Invalid device port index.Please specify the correct port index\n",
                      HVCRETVAL_INVALID_PARAMETER_VALUE);
    return 0;
}

int32_t check_function_index(option_command& command, const cli_option_block& block) {
    static const char* const invalid = "Invalid device function index. Please specify the correct function index\n";
    const nvm_option_request& request = command.request;
    if (request.dimensions == 0)
        return refuse(command, "This is the device function configuration. Please specify the function index.\n",
                      HVCRETVAL_INVALID_PARAMETER_VALUE);
    const uint16_t index = request.index[0];
    if (block.force) {
        if (index > FORCED_FUNCTION_LIMIT) return refuse(command, invalid, HVCRETVAL_INVALID_PARAMETER_VALUE);
        return 0;
    }
    device_record record;
    if (!option_find_record(command.selector, record)) return NOT_FOUND_RESULT;
    if (block.debug) std::printf("device_id = %04x vendor_id = %04x\n", record.device_id, record.vendor_id);
    const uint32_t count = static_cast<uint32_t>(qrel_nvm_adapter_pf_count(record.adapter_key));
    if (count == 0) return NOT_FOUND_RESULT;
    const bool ordinary = index <= count - 1;
    const bool virtual_function = index >= OPTION_VF_FIRST && index <= OPTION_VF_LAST;
    if (!ordinary && !virtual_function) return refuse(command, invalid, HVCRETVAL_INVALID_PARAMETER_VALUE);
    return 0;
}

int32_t check_scope_and_index(option_command& command, const cli_option_block& block) {
    const int32_t scope = qrelnvm_get_option_scope(command.selector, &command.request);
    switch (scope) {
        case NVM_OPTION_SCOPE_DEVICE:
        case NVM_OPTION_SCOPE_MANAGEMENT:
            if (command.request.dimensions != 0)
                return refuse(command, "This is the device shared configuration. Dont specify the Index\n",
                              HVCRETVAL_OPTION_MULTINSTANCE_FAILURE);
            return 0;
        case NVM_OPTION_SCOPE_PORT: return check_port_index(command);
        case NVM_OPTION_SCOPE_FUNCTION: return check_function_index(command, block);
        default:
            print_failed(command);
            return HVCRETVAL_FAILURE;
    }
}

}  // namespace

bool qrelnvm_option_front_part(option_command& command, const char* argument, cli_option_block& block,
                               command_failure_printer failure_text, int32_t& result) {
    std::memset(&command.request, 0, sizeof command.request);
    if (qrel_nvm_fill_option_target(command.selector, selection_mode, command.request) != 0) {
        std::fputs("specified device not found\n", stderr);
        result = NOT_FOUND_RESULT;
        return false;
    }
    device_record record;
    if (option_find_record(command.selector, record))
        std::memcpy(command.adapter, record.adapter_name, sizeof command.adapter);
    command.adapter[sizeof command.adapter - 1] = '\0';
    command.generation = 0;
    qrel_nvm_get_device_kind(command.selector, command.generation);
    if (argument == nullptr || argument[0] == '\0' || std::strcmp(argument, "?") == 0) {
        qrelnvm_list_options(command.selector);
        result = 0;
        return false;
    }
    nvm_option_request& request = command.request;
    request.operation = command.command_index == CMD_SETOPTION   ? NVM_OPTION_SET
                        : command.command_index == CMD_GETOPTION ? NVM_OPTION_GET
                                                                 : NVM_OPTION_HELP;
    int32_t status = qrelnvm_parse_option_arg(&request, argument);
    if (status == HVCRETVAL_INVALID_SYNTAX) {
        result = failure_text(command.command_index, status);
        return false;
    }
    if (status != 0) {
        qrelnvm_show_option_help(&request, command.generation);
        result = status;
        return false;
    }
    if (request.operation == NVM_OPTION_HELP) {
        qrelnvm_show_option_help(&request, command.generation);
        result = 0;
        return false;
    }
    status = check_scope_and_index(command, block);
    if (status == 0) {
        status = qrelnvm_build_option_request(command.selector, &request);
        if (status == HVCRETVAL_OPTION_MULTINSTANCE_FAILURE || status == HVCRETVAL_INVALID_PARAMETER_VALUE ||
            status == -132)
            qrelnvm_show_option_help(&request, command.generation);
    }
    if (status == 0) status = qrelnvm_validate_nvm_option_value(command.selector, &request, block);
    result = status;
    return status == 0;
}
