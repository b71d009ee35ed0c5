// The getoption body: per-option gates, element reads and the printed value.
#include <cstdio>
#include <cstring>

#include "config/option_commands.h"
#include "config/option_device.h"
#include "config/option_parse.h"
#include "device/fw_requests.h"
#include "device/option_methods.h"
#include "common/log.h"
#include "image/status_codes.h"

namespace {

int32_t failed(const option_command& command, int32_t result) {
    std::printf("Getting option(%s) value failed\n", command.request.option_name);
    return result;
}

int32_t not_supported(const option_command& command, int32_t result) {
    std::fprintf(stderr, "Getting option(%s) value does not support on this hardware\n", command.request.option_name);
    return result;
}

// Reads one element of an array option; the value bytes are cleared first so that nothing of an earlier read
// remains when the answer is short.
int32_t read_element(option_command& command, int index, uint64_t& value) {
    nvm_option_request& request = command.request;
    request.dimensions = 1;
    request.index[0] = static_cast<uint16_t>(index);
    std::memset(request.value, 0, sizeof request.value);
    const int32_t status = qrel_nvm_get_option(command.adapter, request);
    if (status != 0) {
        qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_DEBUG, "Get NVM option %d failed with status 0x%x for index = %d.\n",
                    request.option_num, status, index);
        return failed(command, status);
    }
    value = option_request_value(request);
    return 0;
}

const char* pin_usage(uint64_t value) {
    static const char* const names[] = {"none",     "pps_in",   "pps_out", "sync_in",
                                        "sync_out", "synce_primary_clk_out", "synce_secondary_clk_out"};
    return value < 7 ? names[value] : "none";
}

int32_t get_elements(option_command& command, int count) {
    uint64_t values[4] = {};
    for (int k = 0; k < count; ++k) {
        const int32_t status = read_element(command, count - 1 - k, values[k]);
        if (status != 0) return status;
    }
    const char* name = command.request.option_name;
    if (command.request.option_num == OPT_PTP_TSIO_PIN_CFG)
        std::printf("%s = %s:%s:%s:%s\n", name, pin_usage(values[0]), pin_usage(values[1]), pin_usage(values[2]),
                    pin_usage(values[3]));
    else if (count == 4)
        std::printf("%s = %d:%d:%d:%d\n", name, static_cast<int>(values[0]), static_cast<int>(values[1]),
                    static_cast<int>(values[2]), static_cast<int>(values[3]));
    else
        std::printf("%s = %d:%d\n", name, static_cast<int>(values[0]), static_cast<int>(values[1]));
    return 0;
}

// A number as "%d" would print it for options up to 32 bits; wider ones print whole.
void print_decimal(const nvm_option_request& request, uint64_t value) {
    if (request.length_bytes <= 4)
        std::printf("%d\n", static_cast<int>(static_cast<uint32_t>(value)));
    else
        std::printf("%llu\n", static_cast<unsigned long long>(value));
}

void print_value(const nvm_option_request& request, const cli_option_block& block) {
    const uint64_t value = option_request_value(request);
    char name[NVM_OPTION_NAME_SIZE + 16] = {};
    (void)qrelnvm_get_option_value_name(&request, name, sizeof name);  // a value without a name prints without one
    std::printf("%s = ", request.option_name);
    if (block.decimal) {
        if (name[0] != '\0')
            std::printf("%s\n\n", name);
        else
            print_decimal(request, value);
        return;
    }
    char text[24] = {};
    if (option_value_text(request, text, sizeof text)) {
        std::printf("%s\n", text);
    } else if (name[0] != '\0') {
        std::printf("%s\n\n", name);
    } else {
        std::printf("0x%llx\n", static_cast<unsigned long long>(value));
    }
}

}  // namespace

int32_t qrelnvm_getoption(option_command& command, cli_option_block& block, command_failure_printer failure_text) {
    nvm_option_request& request = command.request;
    const uint32_t generation = command.generation;
    switch (request.option_num) {
        case OPT_MAC_ADDRESS:
            // The address of a virtual function is read through an operation this platform does not offer.
            if (request.index[0] >= OPTION_VF_FIRST && request.index[0] <= OPTION_VF_LAST)
                return failed(command, OPTION_RESULT_FAILED);
            break;
        case OPT_MH_PORT_BREAKOUT_MODE:
            if (!option_adapter_is_multi_host(command.adapter)) {
                std::printf("Getting option(%s) value does not support on this hardware\n", request.option_name);
                return OPTION_RESULT_FAILED;
            }
            break;
        case OPT_PTP_TSIO_PIN_CFG:
        case OPT_QG4_RX_MAX_RATE:
            if (generation < 8) return not_supported(command, OPTION_RESULT_GENERATION_LACKS_OPTION);
            return get_elements(command, 4);
        case OPT_QG2_RX_MAX_RATE:
            if (generation < 8) return not_supported(command, OPTION_RESULT_GENERATION_LACKS_OPTION);
            return get_elements(command, 2);
        case OPT_CRASH_DUMP_TO_HOST_DDR:
        case OPT_PF_FOR_HOST_MEM_CHDMP:
        case OPT_NCSI_OVER_SMBUS:
        case OPT_NCSI_OVER_PCIE_VDM:
        case OPT_SPDM_MCTP_SMBUS:
        case OPT_SPDM_MCTP_PCIEVDM:
            if (generation < 8) return not_supported(command, OPTION_RESULT_GENERATION_LACKS_OPTION);
            break;
        case OPT_ENABLE_POWER_REDUCTION:
            if (generation >= 8 || generation == 6) return not_supported(command, OPTION_RESULT_GENERATION_LACKS_OPTION);
            break;
        default: break;
    }
    std::memset(request.value, 0, sizeof request.value);
    const int32_t status = qrel_nvm_get_option(command.adapter, request);
    if (status == DRIVER_ERROR_NO_ADMIN_RIGHTS) {
        std::printf("This operation does not have administrative privileges for given interface\n");
        return OPTION_RESULT_NO_ADMIN_RIGHTS;
    }
    if (status == DRIVER_ERROR_NOT_SUPPORTED_HERE) {
        std::printf("Getting option(%s) value does not support on this hardware\n", request.option_name);
        return OPTION_RESULT_FAILED;
    }
    if (status == DRIVER_ERROR_ADAPTER_BUSY) return failure_text(command.command_index, status);
    if (status != 0) return failed(command, OPTION_RESULT_FAILED);
    print_value(request, block);
    return 0;
}
