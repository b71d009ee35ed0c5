// mh_pf_alloc: the number of PCI physical functions on each of the adapter's four PCIe endpoints when it serves
// several hosts. The allocation is checked against its rules and then handed to a device operation this
// platform does not offer.
#include <cstdio>

#include "common/log.h"
#include "common/win_numbers.h"
#include "diag/service_commands.h"
#include "device/platform_services.h"
#include "device/selection.h"

namespace {

constexpr int ENDPOINTS = 4;
constexpr int FIRST_COUNT_SLOT = 3;
constexpr int QUERY_WORDS = 3;
constexpr int SET_WORDS = FIRST_COUNT_SLOT + ENDPOINTS;
constexpr uint64_t MOST_PFS = 16;
constexpr int32_t MH_NOT_SUPPORTED_ON_HARDWARE = 2;
constexpr int32_t MH_OPERATION_FAILED = 1;
constexpr int32_t MH_INVALID_SYNTAX = 15;
constexpr int32_t MH_NOT_AN_INTEGER = 16;
constexpr int32_t MH_ENDPOINT_0_OR_2_ZERO = 46;
constexpr int32_t MH_ONE_OR_THREE_ENDPOINTS = 44;
constexpr int32_t MH_SUM_TOO_LARGE = 45;

// The rules on the counts as read (full 32-bit values): 0, or the status of the first rule that fails.
int32_t check_allocation(const uint32_t* counts) {
    int non_zero = 0;
    uint64_t sum = 0;
    for (int i = 0; i < ENDPOINTS; ++i) {
        non_zero += counts[i] != 0;
        sum += counts[i];
    }
    if ((counts[0] == 0 || counts[2] == 0) && non_zero != 0) {
        qrelnvm_log(LOG_DEST_CONSOLE, LOG_LEVEL_ERROR,
                    "Invalid configuration. Endpoint 0 or Endpoint 2 cannot be zero's.\n");
        return MH_ENDPOINT_0_OR_2_ZERO;
    }
    if (non_zero == 1 || non_zero == 3) {
        qrelnvm_log(LOG_DEST_CONSOLE, LOG_LEVEL_ERROR,
                    "Invalid configuration. The number of non-zero values can be for 2 endpoints or 4 endpoints.\n");
        return MH_ONE_OR_THREE_ENDPOINTS;
    }
    if (sum > MOST_PFS) {
        qrelnvm_log(LOG_DEST_CONSOLE, LOG_LEVEL_ERROR,
                    "Invalid configuration. The sum of all the endpoints should be less than or equal to 16.\n");
        return MH_SUM_TOO_LARGE;
    }
    return 0;
}

}  // namespace

int32_t qrelnvm_mh_pf_alloc(const char* selector, int argc, const argument_table& args) {
    uint8_t allocation[ENDPOINTS] = {};
    uint32_t generation = 0;
    qrel_nvm_get_device_kind(selector, generation);
    if (generation < 8) {
        qrelnvm_log(LOG_DEST_CONSOLE, LOG_LEVEL_ERROR, "Command doesn't support on this hardware.\n");
        return MH_NOT_SUPPORTED_ON_HARDWARE;
    }
    if (argc == QUERY_WORDS) {
        if (qrel_nvm_unsupported_op(selector, allocation) != 0) {
            qrelnvm_log(LOG_DEST_CONSOLE, LOG_LEVEL_ERROR, "Failed to query mh_pf_alloc.\n");
            return MH_OPERATION_FAILED;
        }
        return 0;
    }
    if (argc != SET_WORDS) {
        std::fputs("Invalid syntax. Please run \"qrelnvm -dev=<interface name> mh_pf_alloc -h\" for valid syntax.\n",
                   stdout);
        return MH_INVALID_SYNTAX;
    }
    uint32_t counts[ENDPOINTS] = {};
    for (int i = 0; i < ENDPOINTS; ++i) {
        const char* text = args[FIRST_COUNT_SLOT + i];
        if (!win_read_number_word(text, number_word::digits, counts[i])) {
            qrelnvm_log(LOG_DEST_CONSOLE, LOG_LEVEL_ERROR, "Invalid parameter value. Value should be an integer.\n");
            return MH_NOT_AN_INTEGER;
        }
    }
    const int32_t rule = check_allocation(counts);
    if (rule != 0) return rule;
    for (int i = 0; i < ENDPOINTS; ++i) allocation[i] = static_cast<uint8_t>(counts[i]);
    if (qrel_nvm_unsupported_op(selector, allocation) != 0) {
        qrelnvm_log(LOG_DEST_CONSOLE, LOG_LEVEL_ERROR, "Failed to configure mh_pf_alloc.\n");
        return MH_OPERATION_FAILED;
    }
    return 0;
}
