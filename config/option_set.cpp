// The setoption body: per-option gates and split writes, the ending of the writes, the commit and the advice.
#include <cstdio>
#include <cstring>

#include "config/option_commands.h"
#include "config/option_device.h"
#include "config/option_parse.h"
#include "device/fw_requests.h"
#include "device/nvm_methods.h"
#include "device/option_methods.h"
#include "common/command_ids.h"
#include "common/log.h"
#include "image/status_codes.h"

namespace {

int32_t not_supported(const option_command& command, int32_t result) {
    std::fprintf(stderr, "Setting option(%s) value does not support on this hardware\n", command.request.option_name);
    return result;
}

int32_t failed(const option_command& command, int32_t result) {
    std::printf("Setting option(%s) value failed\n", command.request.option_name);
    return result;
}

int32_t success_ending(option_command& command) {
    const nvm_option_request& request = command.request;
    std::printf("%s is set successfully\n", request.option_name);
    if (qrel_nvm_flush(command.adapter, request.target_word) != 0) {
        std::printf("NVM Flush failed. Need to cold boot for option to set!\n");
        return 0;
    }
    if (request.option_num == OPT_LINK_TRAINING || request.option_num == OPT_ENABLE_POWER_REDUCTION)
        std::printf("Please cold boot the system to apply the configuration\n");
    else if (request.option_num != OPT_COS_PRECEDENCE_ORDER)
        std::printf("Please reboot the system to apply the configuration\n");
    return 0;
}

int32_t write_ending(option_command& command, int32_t status, command_failure_printer failure_text) {
    if (status == 0) return success_ending(command);
    if (status == DRIVER_ERROR_NO_ADMIN_RIGHTS) {
        std::printf("This operation does not have administrative privileges for given interface\n");
        return OPTION_RESULT_NO_ADMIN_RIGHTS;
    }
    if (status == DRIVER_ERROR_NOT_SUPPORTED_HERE) {
        std::printf("Setting option(%s) value does not support on this hardware\n", command.request.option_name);
        return OPTION_RESULT_FAILED;
    }
    if (status == DRIVER_ERROR_ADAPTER_BUSY) return failure_text(command.command_index, status);
    return failed(command, OPTION_RESULT_FAILED);
}

// Writes the value to every port of the adapter, stopping at the first failure. A port count that cannot be read
// ends the write with its status before anything is written.
int32_t write_every_port(option_command& command, command_failure_printer failure_text) {
    int8_t ports = 0;
    const int32_t counted = qrel_nvm_check_admin_privilege(command.selector, ports);
    if (counted != 0) return failed(command, counted);
    if (ports <= 0) return failed(command, OPTION_RESULT_FAILED);
    nvm_option_request& request = command.request;
    int32_t status = 0;
    for (int port = 0; port < ports && status == 0; ++port) {
        request.index[0] = static_cast<uint16_t>(port);
        status = qrel_nvm_set_option(command.adapter, request);
    }
    return write_ending(command, status, failure_text);
}

// Writes array elements one by one, highest index first: `values[k]` goes to index `count - 1 - k`.
int32_t write_elements(option_command& command, const uint32_t* values, int count, int element_bytes) {
    nvm_option_request& request = command.request;
    for (int k = 0; k < count; ++k) {
        const int index = count - 1 - k;
        request.dimensions = 1;
        request.index[0] = static_cast<uint16_t>(index);
        std::memset(request.value, 0, sizeof request.value);
        request.value[0] = static_cast<uint8_t>(values[k]);
        if (element_bytes == 2) request.value[1] = static_cast<uint8_t>(values[k] >> 8);
        const int32_t status = qrel_nvm_set_option(command.adapter, request);
        if (status != 0) {
            qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_DEBUG, "Set NVM option %d failed with status 0x%x for index = %d.\n",
                        request.option_num, status, index);
            return failed(command, status);
        }
    }
    return success_ending(command);
}

// The element values kept as text by the parser.
bool read_elements(const option_command& command, int count, uint32_t* values) {
    char text[NVM_OPTION_VALUE_BYTES + 1] = {};
    std::memcpy(text, command.request.value, NVM_OPTION_VALUE_BYTES);
    return qrelnvm_scan_option_elements(text, count, 0, values) == count;
}

void print_vf_note(const uint32_t* f, uint32_t listed) {
    char functions[64] = {};
    if (listed == 1)
        std::snprintf(functions, sizeof functions, "%d", static_cast<int>(f[0]));
    else if (listed == 4)
        std::snprintf(functions, sizeof functions, "%d, %d, %d and %d", static_cast<int>(f[0]),
                      static_cast<int>(f[1]), static_cast<int>(f[2]), static_cast<int>(f[3]));
    else
        std::snprintf(functions, sizeof functions, "%d and %d", static_cast<int>(f[0]), static_cast<int>(f[1]));
    std::printf("Note:\n    The nvm option \"num_vf_per_pf\" for physical function %s will be automatically reset to "
                "8 vf's\n    by the firmware in the next boot. Please ignore the NVM values for \"num_vf_per_pf\" for "
                "those physical functions.\n\n",
                functions);
}

// A refusal text for standard error and the log file.
void both(const char* text) {
    std::fputs(text, stderr);
    qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR, "%s", text);
}

int32_t set_mf_mode(option_command& command, command_failure_printer failure_text) {
    nvm_option_request& request = command.request;
    const uint32_t value = request.numeric_value;
    if (value == 2) {
        uint8_t multi_host = 0;
        uint8_t second = 0;
        (void)qrel_nvm_query_func_cfg_flags(command.adapter, multi_host, second);  // a failed query counts as clear
        if (multi_host != 0 || second != 0) {
            std::fprintf(stderr, "Configure NPAR_1.2 is not supported on this hardware.\n");
            return OPTION_RESULT_MF_MODE_REFUSED;
        }
    }
    if (command.generation < 8 && value >= 2) {
        uint32_t count = 0;
        uint32_t functions[16] = {};
        if (qrelnvm_get_vfs_greater_than_eight_per_pf(command.selector, &request, nullptr, count, functions) &&
            count >= 1)
            print_vf_note(functions, count < 16 ? count : 16);
    }
    uint32_t total = 0;
    if (qrelnvm_is_max_num_vf_per_pfs_configured(command.selector, &request, nullptr, total)) {
        const int maximum = command.generation >= 8 ? 256 : 128;
        char sum[128] = {};
        std::snprintf(sum, sizeof sum, "Sum of VFs allocated for NPAR mode is %d. Maximum VFs for the device is %d.\n",
                      static_cast<int>(total), maximum);
        char adjust[128] = {};
        std::snprintf(adjust, sizeof adjust,
                      "Please adjust \"num_vf_per_pf\" option to bring total to %d or less and then a change\n",
                      maximum);
        both("\nSwitching to NPAR mode is not allowed. If NPAR mode is used with current configuration\n");
        both("the allocation of VFs will exceed the maximum number of VFs for the device.\n");
        both(sum);
        both(adjust);
        both("to NPAR mode will be allowed.\n\n");
        return OPTION_RESULT_MF_MODE_REFUSED;
    }
    return write_every_port(command, failure_text);
}

}  // namespace

int32_t qrelnvm_setoption(option_command& command, cli_option_block&, command_failure_printer failure_text) {
    nvm_option_request& request = command.request;
    const uint32_t generation = command.generation;
    if (generation >= 8) qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_DEBUG, "is_reboot_cap_enabled = %d\n", 0);
    switch (request.option_num) {
        case OPT_MF_MODE: return set_mf_mode(command, failure_text);
        case OPT_NUM_PARTITIONS_PER_PORT:
            std::printf("Value %d will be applied for all the ports\n", static_cast<int>(request.numeric_value));
            return write_every_port(command, failure_text);
        case OPT_PTP_TSIO_PIN_CFG:
        case OPT_QG4_RX_MAX_RATE: {
            if (generation < 8) return not_supported(command, OPTION_RESULT_GENERATION_LACKS_OPTION);
            uint32_t values[4] = {};
            if (!read_elements(command, 4, values)) return failed(command, HVCRETVAL_INVALID_PARAMETER_VALUE);
            return write_elements(command, values, 4, 1);
        }
        case OPT_QG2_RX_MAX_RATE: {
            if (generation < 8) return not_supported(command, OPTION_RESULT_GENERATION_LACKS_OPTION);
            uint32_t values[2] = {};
            if (!read_elements(command, 2, values)) return failed(command, HVCRETVAL_INVALID_PARAMETER_VALUE);
            return write_elements(command, values, 2, 2);
        }
        case OPT_PTP_SYNC_IN_FREQ:
        case OPT_PERFORMANCE_PROFILE:
        case OPT_CRASH_DUMP_TO_HOST_DDR:
        case OPT_PF_FOR_HOST_MEM_CHDMP:
            if (generation < 8) return not_supported(command, OPTION_RESULT_GENERATION_LACKS_OPTION);
            break;
        case OPT_MH_PORT_BREAKOUT_MODE:
            if (!option_adapter_is_multi_host(command.adapter)) {
                std::printf("Setting option(%s) value does not support on this hardware\n", request.option_name);
                return OPTION_RESULT_FAILED;
            }
            break;
        case OPT_ENABLE_POWER_REDUCTION:
            if (generation >= 8 || generation == 6) return not_supported(command, OPTION_RESULT_GENERATION_LACKS_OPTION);
            break;
        case OPT_MAC_ADDRESS:
            // The address of a virtual function is set through an operation this platform does not offer.
            if (request.index[0] >= OPTION_VF_FIRST && request.index[0] <= OPTION_VF_LAST)
                return write_ending(command, HVCRETVAL_UNSUPPORTED_PLATFORM, failure_text);
            break;
        default: break;
    }
    return write_ending(command, qrel_nvm_set_option(command.adapter, request), failure_text);
}
