// get_ptp_extended and set_ptp_extended: the primary and secondary functions of the PTP hardware clock, how the
// secondary is chosen and after how long the clock fails over. The function capabilities say whether the adapter
// has these parameters; reading and sending them, the multi-host PF allocation and the first-VF query are
// operations this platform does not offer, so both commands end in their failure texts after the checks.
#include "common/byte_order.h"
#include "common/log.h"
#include "common/win_numbers.h"
#include "diag/clock_commands.h"
#include "diag/clock_outcome.h"
#include "device/adapter_pfs.h"
#include "device/fmsg_requests.h"
#include "device/platform_services.h"
#include "device/selection.h"

namespace {

constexpr const char* VALIDATOR = "qerlnvm_validate_ptp_ext_params_value";
constexpr int32_t QUERY_FAILED = 64;
constexpr int32_t NOT_SUPPORTED = 2;
constexpr int32_t SYNTAX = 15;
constexpr int32_t BAD_VALUE = 16;
constexpr int32_t INVALID_CONFIGURATION = 63;

constexpr size_t ENABLES = 16, PRIMARY_ID = 18, SECONDARY_ID = 20, SECONDARY_MODE = 22, FAILOVER_MS = 24;

// The parameter names; each side (primary, secondary) has its PF, the PF owning its VF, and the VF.
enum ptp_name : int {
    PRIMARY_PF,
    PRIMARY_VF_PF,
    PRIMARY_VF,
    SECONDARY_PF,
    SECONDARY_VF_PF,
    SECONDARY_VF,
    SECONDARY_MODE_NAME,
    FAILOVER_TIMER,
    PTP_NAME_COUNT
};
const char* const PTP_NAMES[PTP_NAME_COUNT] = {"primary_pf",   "primary_vf_pf",   "primary_vf",
                                                "secondary_pf", "secondary_vf_pf", "secondary_vf",
                                                "secondary_mode", "failover_timer"};
const char* const SECONDARY_MODES[] = {"switch", "all", "pf_only"};

// The PF numbers given with primary_vf_pf and secondary_vf_pf, kept for the VF checks for the rest of the run.
uint16_t g_vf_owner[2] = {0, 0};

struct ptp_texts {
    const char* query_failed;
    const char* not_supported;
};
const ptp_texts GET_TEXTS = {
    "Failed to query ptp extended params. Please check the qrelnvm.log file for more details.\n",
    "Query ptp extended params does not support on this hardware.\n"};
const ptp_texts SET_TEXTS = {
    "Failed to configure ptp extended params. Please check the qrelnvm.log file for more details.\n",
    "Configuring ptp extended params does not support on this hardware.\n"};

// 0 when the adapter has the PTP extended parameters, else the exit code (its text printed).
int32_t ptp_support_test(const char* selector, const ptp_texts& texts) {
    bool present = false;
    if (qrel_nvm_has_func_capability(selector, FUNC_CAP_PTP_EXTENDED, present) != 0) {
        clock_console_error(texts.query_failed);
        return QUERY_FAILED;
    }
    if (!present) {
        clock_console_error(texts.not_supported);
        return NOT_SUPPORTED;
    }
    return 0;
}

// Each name once; a side's VF owner not after its PF; its VF only after its VF owner and not after its PF.
bool name_allowed(int name, const bool* seen) {
    if (seen[name]) return false;
    const int side = name < SECONDARY_PF ? PRIMARY_PF : SECONDARY_PF;
    if (name == side + 1) return !seen[side];
    if (name == side + 2) return seen[side + 1] && !seen[side];
    return true;
}

void add_enable(uint8_t* request, uint16_t bit) {
    put_le16_at(request + ENABLES, static_cast<uint16_t>(le16_at(request + ENABLES) | bit));
}

int32_t integer_refused(const char* name) {
    qrelnvm_log(LOG_DEST_CONSOLE, LOG_LEVEL_ERROR, "Invalid input value for %s. Value must be an integer\n", name);
    return BAD_VALUE;
}

// primary_pf, secondary_pf and the two VF owners: a PF number below the PF count. The whole number is checked
// before it is narrowed, so that 65536 is not taken for PF 0.
int32_t check_pf_number(int name, const char* value, int pf_count, uint8_t* request) {
    const char* word = PTP_NAMES[name];
    uint32_t number = 0;
    if (!win_read_number_word(value, number_word::digits, number)) return integer_refused(word);
    if (number >= static_cast<uint32_t>(pf_count)) {
        qrelnvm_log(LOG_DEST_CONSOLE, LOG_LEVEL_ERROR, "Value out of range for %s. Valid range is from 0 to %d.\n",
                    word, pf_count - 1);
        return BAD_VALUE;
    }
    const uint16_t pf = static_cast<uint16_t>(number);
    if (name == PRIMARY_PF) {
        add_enable(request, 0x01);
        put_le16_at(request + PRIMARY_ID, static_cast<uint16_t>(pf + 1));
    } else if (name == SECONDARY_PF) {
        add_enable(request, 0x02);
        put_le16_at(request + SECONDARY_ID, static_cast<uint16_t>(pf + 1));
    } else {
        g_vf_owner[name == PRIMARY_VF_PF ? 0 : 1] = pf;
    }
    return 0;
}

// primary_vf and secondary_vf: a VF number below the registered VF count of the owning PF, found by that PF's
// position in the adapter.
int32_t check_vf_number(const char* selector, int name, const char* value, int pf_count) {
    const char* word = PTP_NAMES[name];
    uint32_t vf = 0;
    if (!win_read_number_word(value, number_word::digits, vf)) return integer_refused(word);
    pf_vf_counts counts;
    if (qrel_nvm_get_active_vf_count(selector, selection_mode, pf_count, counts) != 0) {
        qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR, "Failed to get active vf count.\n");
        return INVALID_CONFIGURATION;
    }
    if (counts.total == 0) {
        clock_console_error("Invalid configuration. Sriov vf's are not configured.\n");
        return BAD_VALUE;
    }
    const uint16_t owner = g_vf_owner[name == PRIMARY_VF ? 0 : 1];
    const int available = counts.at(owner);
    if (vf >= static_cast<uint32_t>(available)) {
        qrelnvm_log(LOG_DEST_CONSOLE, LOG_LEVEL_ERROR,
                    "Invalid configuration. Given %s id %u not configured. Available vf's are from 0 to %d.\n", word,
                    vf, available - 1);
        return BAD_VALUE;
    }
    const int32_t status = qrel_nvm_unsupported_op(selector, owner);  // the first VF number of that PF
    qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR, "Failed to get the starting vf_id and status %d\n", status);
    return INVALID_CONFIGURATION;
}

}  // namespace

int32_t qerlnvm_validate_ptp_ext_params_value(const char* selector, int value_index, const argument_table& words,
                                              uint8_t* request) {
    device_record record{};
    if (qrel_nvm_find_device(selector, selection_mode, record) != 0) {
        qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR, "%s:Failed to get device_info.\n", VALIDATOR);
        return INVALID_CONFIGURATION;
    }
    uint8_t multi_host = 0, second_flag = 0;
    if (qrel_nvm_query_func_cfg_flags(selector, multi_host, second_flag) == 0 && multi_host != 0 &&
        qrel_nvm_unsupported_op(selector) != 0) {  // the PF count of the multi-host PF allocation
        qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR, "%s: Failed to get the mf_pf_alloc.\n", VALIDATOR);
        return INVALID_CONFIGURATION;
    }
    const int pf_count = qrel_nvm_adapter_pf_count(record.adapter_key);
    if (pf_count == 0) {
        qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR, "active_pf_count = %d\n", 0);
        return INVALID_CONFIGURATION;
    }
    const char* value = words[value_index];
    const int name = clock_name_index(words[value_index - 1], PTP_NAMES);
    switch (name) {
        case PRIMARY_PF:
        case SECONDARY_PF:
        case PRIMARY_VF_PF:
        case SECONDARY_VF_PF:
            return check_pf_number(name, value, pf_count, request);
        case PRIMARY_VF:
        case SECONDARY_VF:
            return check_vf_number(selector, name, value, pf_count);
        case SECONDARY_MODE_NAME: {
            const int mode = clock_name_index(value, SECONDARY_MODES);
            if (mode < 0) {
                clock_console_error("Invalid input value for secondary_mode. The valid values are \"switch\", \"all\", "
                                    "\"pf_only\".\n");
                return BAD_VALUE;
            }
            request[SECONDARY_MODE] = static_cast<uint8_t>(mode);
            add_enable(request, 0x04);
            return 0;
        }
        case FAILOVER_TIMER: {
            uint32_t milliseconds = 0;
            if (!win_read_number_word(value, number_word::digits, milliseconds))
                return integer_refused(PTP_NAMES[name]);
            put_le32_at(request + FAILOVER_MS, milliseconds);
            add_enable(request, 0x08);
            return 0;
        }
        default:
            return SYNTAX;
    }
}

int32_t qrelnvm_set_ptp_extended(const char* selector, const argument_table& words, int word_count) {
    if (word_count < 5 || word_count > 15) return SYNTAX;
    uint8_t request[PTP_EXTENDED_REQUEST_SIZE] = {};
    bool seen[PTP_NAME_COUNT] = {};
    for (int value_index = 4; value_index - 1 < word_count; value_index += 2) {
        const int name = clock_name_index(words[value_index - 1], PTP_NAMES);
        if (name < 0 || !name_allowed(name, seen)) return SYNTAX;
        seen[name] = true;
        const int32_t status = qerlnvm_validate_ptp_ext_params_value(selector, value_index, words, request);
        if (status != 0) return status;
    }
    return qrel_nvm_unsupported_op(selector, request);  // the configuration operation
}

int32_t qrelnvm_set_ptp_extended_command(const char* selector, const argument_table& words, int word_count) {
    const int32_t support = ptp_support_test(selector, SET_TEXTS);
    if (support != 0) return support;
    const int32_t status = qrelnvm_set_ptp_extended(selector, words, word_count);
    if (status == 0) return 0;
    static const clock_outcome_row outcomes[] = {
        {INVALID_CONFIGURATION, "Invalid configuration. Please check the qrelnvm.log file for more details.\n"},
        {BAD_VALUE, nullptr},
        {SYNTAX, "Invalid syntax. Please check the \"qrelnvm -dev=<interface name> set_ptp_extended -h\" for valid "
                 "syntax.\n"},
    };
    return clock_outcome(status, outcomes, "Failed to configure ptp extended params.\n");
}

int32_t qrelnvm_get_ptp_extended(const char* selector) {
    const int32_t support = ptp_support_test(selector, GET_TEXTS);
    if (support != 0) return support;
    auto query_failed = [] {
        clock_console_error(GET_TEXTS.query_failed);
        return QUERY_FAILED;
    };
    device_record record{};
    if (qrel_nvm_find_device(selector, selection_mode, record) != 0) {
        qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR, "%s:Failed to get device_info.\n", "cliHelper");
        return query_failed();
    }
    const int pf_count = qrel_nvm_adapter_pf_count(record.adapter_key);
    if (pf_count == 0) {
        qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR, "active_pf_count = %d\n", 0);
        return query_failed();
    }
    for (int pf = 0; pf < pf_count; ++pf) {
        const int32_t status = qrel_nvm_unsupported_op(selector, pf);  // the first VF number of the PF
        if (status != 0) {
            qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR, "Failed to get the starting vf_id and status %d\n", status);
            return query_failed();
        }
    }
    if (qrel_nvm_unsupported_op(selector) == 0) return 0;  // reading the parameters
    return query_failed();
}
