// set_sync_ethernet and get_sync_ethernet: the frequency profile of the recovered line clock and the primary and
// secondary recovered-clock outputs of the function, read with the SyncE query and written with the SyncE
// configuration request. The time-synchronisation pin query that a frequency profile needs is an operation this
// platform does not offer.
#include <strings.h>

#include "common/log.h"
#include "diag/clock_commands.h"
#include "diag/clock_outcome.h"
#include "device/fmsg_requests.h"
#include "device/platform_services.h"

namespace {

constexpr const char* VALIDATOR = "qerlnvm_validate_synce_param_values";
constexpr int32_t GET_QUERY_FAILED = 75;
constexpr int32_t SET_FAILED = 74;
constexpr int32_t NOT_SUPPORTED = 2;
constexpr int32_t SYNTAX = 15;
constexpr int32_t BAD_VALUE = 16;
constexpr int32_t PROFILE_NEEDED = 2;

constexpr size_t ENABLES = 16, PROFILE = 17, PRIMARY_STATE = 18;
constexpr size_t QUERY_PROFILE = 8, QUERY_STATES = 9;

enum synce_name : int { FREQUENCY_PROFILE, PRIMARY_CLOCK_STATE, SECONDARY_CLOCK_STATE, SYNCE_NAME_COUNT };
const char* const SYNCE_NAMES[SYNCE_NAME_COUNT] = {"frequency_profile", "primary_clock_state",
                                                    "secondary_clock_state"};

void log_query_failed() {
    qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR, "Failed to query synchronous ethernet parameters.\n");
}

// 0 when the firmware has the synchronous Ethernet clock outputs; `query_failed` when the capabilities query
// fails (only the log says so), 2 when the adapter lacks them.
int32_t synce_support_test(const char* selector, int32_t query_failed) {
    bool present = false;
    if (qrel_nvm_has_func_capability(selector, FUNC_CAP_SYNCE, present) != 0) {
        log_query_failed();
        return query_failed;
    }
    if (!present) {
        clock_console_error("Synchronous ethernet does not support on this hardware.\n");
        return NOT_SUPPORTED;
    }
    return 0;
}

// The pairs after the command word, each checked by the validator; then the request is sent.
int32_t configure_synce(const char* selector, const argument_table& words, int word_count) {
    if (word_count < 5 || word_count > 9) return SYNTAX;
    uint8_t request[FMSG_SHORT_REQUEST_LENGTH] = {};
    bool seen[SYNCE_NAME_COUNT] = {};
    for (int value_index = 4; value_index - 1 < word_count; value_index += 2) {
        const int name = clock_name_index(words[value_index - 1], SYNCE_NAMES);
        if (name < 0 || seen[name]) return SYNTAX;
        const int32_t status =
            qerlnvm_validate_synce_param_values(selector, value_index, words, request, seen[FREQUENCY_PROFILE]);
        if (status != 0) return status;
        seen[name] = true;
    }
    return qrel_nvm_set_synce(selector, request);
}

}  // namespace

int32_t qerlnvm_validate_synce_param_values(const char* selector, int value_index, const argument_table& words,
                                            uint8_t* request, bool profile_given) {
    const char* value = words[value_index];
    const int name = clock_name_index(words[value_index - 1], SYNCE_NAMES);
    if (name == FREQUENCY_PROFILE) {
        if (strcasecmp(value, "25MHz") != 0) {
            clock_console_error("Invalid input value for frequency_profile. The valid values are \"25MHz\".\n");
            return BAD_VALUE;
        }
        request[PROFILE] = 1;
        if (qrel_nvm_unsupported_op(selector) != 0) {  // the time-synchronisation pin configuration
            qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR, "%s: Failed to query tsio ptp pin configuration.\n",
                        VALIDATOR);
            return SET_FAILED;
        }
        request[ENABLES] |= 0x01;
        return 0;
    }
    if (name != PRIMARY_CLOCK_STATE && name != SECONDARY_CLOCK_STATE) return SYNTAX;
    uint8_t current[SYNCE_RESPONSE_SIZE] = {};
    if (qrel_nvm_query_synce(selector, current) != 0) {
        qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR, "%s: Failed to query the SyncE configuration.\n", VALIDATOR);
        return SET_FAILED;
    }
    const int clock = name == PRIMARY_CLOCK_STATE ? 0 : 1;
    if (strcasecmp(value, "Enable") == 0) {
        request[PRIMARY_STATE + clock] = 1;
    } else if (strcasecmp(value, "Disable") == 0) {
        request[PRIMARY_STATE + clock] = 0;
    } else {
        qrelnvm_log(LOG_DEST_CONSOLE, LOG_LEVEL_ERROR,
                    "Invalid input value for %s. The valid values are \"Enable\" or \"Disable\".\n", SYNCE_NAMES[name]);
        return BAD_VALUE;
    }
    if (current[QUERY_PROFILE] == 0 && !profile_given) {
        qrelnvm_log(LOG_DEST_CONSOLE, LOG_LEVEL_ERROR,
                    "Invalid configuration. Please make sure SyncE frequency_profile is configured to valid profile "
                    "before configuring %s\n",
                    SYNCE_NAMES[name]);
        return PROFILE_NEEDED;
    }
    request[ENABLES] |= static_cast<uint8_t>(0x02 << clock);
    return 0;
}

int32_t qrelnvm_set_sync_ethernet(const char* selector, const argument_table& words, int word_count) {
    const int32_t support = synce_support_test(selector, SET_FAILED);
    if (support != 0) return support;
    const int32_t status = configure_synce(selector, words, word_count);
    if (status == 0) {
        qrelnvm_log(LOG_DEST_CONSOLE, LOG_LEVEL_INFO, "Configured synchronous ethernet parameters successfully.\n");
        return 0;
    }
    static const clock_outcome_row outcomes[] = {
        {SET_FAILED, "Invalid configuration. Please check the qrelnvm.log file for more details.\n"},
        {BAD_VALUE, nullptr},
        {SYNTAX, "Invalid syntax. Please check the \"qrelnvm -dev=<interface name> set_sync_ethernet -h\" for valid "
                 "syntax.\n"},
        {PROFILE_NEEDED, nullptr},
    };
    return clock_outcome(status, outcomes, "Failed to configure synchronous ethernet parameters.\n");
}

int32_t qrelnvm_get_sync_ethernet(const char* selector) {
    const int32_t support = synce_support_test(selector, GET_QUERY_FAILED);
    if (support != 0) return support;
    uint8_t settings[SYNCE_RESPONSE_SIZE] = {};
    if (qrel_nvm_query_synce(selector, settings) != 0) {
        log_query_failed();
        return GET_QUERY_FAILED;
    }
    const uint8_t states = settings[QUERY_STATES];
    qrelnvm_log(LOG_DEST_CONSOLE, LOG_LEVEL_INFO, "%-25s : %s\n", "Frequency Profile",
                settings[QUERY_PROFILE] == 1 ? "25MHz" : "N/A");
    qrelnvm_log(LOG_DEST_CONSOLE, LOG_LEVEL_INFO, "%-25s : %s\n", "Primary clock state",
                (states & 0x01) != 0 ? "Enabled" : "Disabled");
    qrelnvm_log(LOG_DEST_CONSOLE, LOG_LEVEL_INFO, "%-25s : %s\n", "Secondary clock state",
                (states & 0x02) != 0 ? "Enabled" : "Disabled");
    return 0;
}
