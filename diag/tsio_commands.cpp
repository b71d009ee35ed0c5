// tsio_function_pin, duty_cycle and dll_source: the functions of the four time-synchronisation pins, the period
// and high time of the outgoing signal, and the source that disciplines the PTP hardware clock. Only adapters of
// generation 8 and later have this block. The pin query and the three configuration operations are operations
// this platform does not offer, so the commands end in their failure texts after the checks; the function
// capabilities say whether the firmware can drive the SyncE clock outputs on a pin.
#include <cstdio>
#include <cstring>

#include "common/byte_order.h"
#include "common/log.h"
#include "common/win_numbers.h"
#include "diag/clock_commands.h"
#include "diag/clock_outcome.h"
#include "device/fmsg_requests.h"
#include "device/platform_services.h"
#include "device/selection.h"

namespace {

constexpr int32_t BAD_VALUE = 16;
constexpr int32_t FIRMWARE_LACKS_USAGE = 7;
constexpr uint32_t TSIO_PINS = 4;

enum pin_usage : uint8_t {
    USAGE_NONE,
    USAGE_PPS_IN,
    USAGE_PPS_OUT,
    USAGE_SYNC_IN,
    USAGE_SYNC_OUT,
    USAGE_SYNCE_PRIMARY,
    USAGE_SYNCE_SECONDARY,
    USAGE_COUNT
};
const char* const PIN_USAGES[USAGE_COUNT] = {"none",     "pps_in",   "pps_out", "sync_in", "sync_out",
                                             "synce_primary_clock_out", "synce_secondary_clock_out"};

int32_t refuse(const char* text) {
    clock_console_error(text);
    return BAD_VALUE;
}

// 0 from generation 8 on; else the "doesn't support" text and 2.
int32_t generation_gate(const char* command_word, const char* selector) {
    uint32_t generation = 0;
    qrel_nvm_get_device_kind(selector, generation);
    if (generation >= 8) return 0;
    std::printf("Command \"%s\" doesn't support on this hardware\n", command_word);
    return 2;
}

// The outcome of a configuration step: a refused value ends with 16; success with 0; anything else with the
// failure text and `failed`.
int32_t outcome(int32_t status, const char* failure_text, int32_t failed) {
    if (status == BAD_VALUE || status == 0) return status;
    qrelnvm_log(LOG_DEST_BOTH, LOG_LEVEL_ERROR, "%s", failure_text);
    return failed;
}

int32_t check_and_set_duty_cycle(const char* selector, const argument_table& words) {
    uint32_t period = 0, up = 0;
    if (!win_read_number_word(words[4], number_word::digits, period))
        return refuse("Invalid period value. Value must be an integer and units should be in nanoseconds.\n");
    if (!win_read_number_word(words[6], number_word::digits, up))
        return refuse("Invalid \"up\" value. Value must be an integer and units should be in nanoseconds.\n");
    if (up > period) return refuse("Invalid configuration. \"Period\" value will be larger than \"Up\" value.\n");
    uint8_t request[24] = {};
    put_le16_at(request, 24);
    put_le32_at(request + 8, period);
    put_le32_at(request + 12, up);
    return qrel_nvm_unsupported_op(selector, request);
}

int32_t check_and_set_dll_source(const char* selector, const argument_table& words) {
    uint32_t source = 0, frequency = 0;
    if (!win_read_number_word(words[4], number_word::digits, source) || source > 4)
        return refuse("Invalid source value. Value must be an integer and the valid range is from 0 to 4.\n");
    if (!win_read_number_word(words[6], number_word::digits, frequency) || frequency > 3)
        return refuse("Invalid frequence value. Value must be an integer and the valid range is from 0 to 3.\n");
    uint8_t request[24] = {};
    put_le16_at(request, 6);
    request[3] = static_cast<uint8_t>(source);
    request[4] = static_cast<uint8_t>(frequency);
    return qrel_nvm_unsupported_op(selector, request);
}

}  // namespace

int32_t qrelnvm_show_tsio_function_pin(const char* selector) {
    uint8_t answer[64] = {};
    return qrel_nvm_unsupported_op(selector, answer);  // the pin query
}

int32_t qrelnvm_set_tsio_function_pin(const char* selector, const argument_table& words) {
    uint32_t pin = 0;
    // The whole number is checked before it is narrowed, so that 65539 is not taken for pin 3.
    if (!win_read_number_word(words[3], number_word::digits, pin) || pin >= TSIO_PINS)
        return refuse("Invalid pin index value. Valid values are from 0 to 3.\n");
    uint8_t state = 0;
    if (std::strcmp(words[4], "enable") == 0) {
        state = 1;
    } else if (std::strcmp(words[4], "disable") != 0) {
        return refuse("Invalid pin state value. Valid values are enable/disable.\n");
    }
    uint8_t usage = 0;
    while (usage < USAGE_COUNT && std::strcmp(words[5], PIN_USAGES[usage]) != 0) ++usage;
    if (usage == USAGE_COUNT)
        return refuse("Invalid pin usage strings. Valid values are \"none\", \"pps_in\", \"pps_out\", \"sync_in\", "
                      "\"sync_out\", \"synce_primary_clock_out\"and \"synce_secondary_clock_out\"\n");
    if ((usage == USAGE_SYNCE_PRIMARY || usage == USAGE_SYNCE_SECONDARY) && pin < 2) {
        bool present = false;
        if (qrel_nvm_has_func_capability(selector, FUNC_CAP_SYNCE, present) == 0 && !present) {
            qrelnvm_log(LOG_DEST_CONSOLE, LOG_LEVEL_ERROR, "Configuring \"%s\" is not supported by the firmware.\n",
                        PIN_USAGES[usage]);
            return FIRMWARE_LACKS_USAGE;
        }
        qrelnvm_log(LOG_DEST_CONSOLE, LOG_LEVEL_ERROR,
                    "Invalid pin usage string for pin index %u. \"%s\" is supported for pin index 2 and 3.\n", pin,
                    PIN_USAGES[usage]);
        return BAD_VALUE;
    }
    // Enables mask (two bits per pin), then a state and a usage byte for each pin; only the chosen pin's pair set.
    uint8_t request[4 + 2 * TSIO_PINS] = {};
    put_le32_at(request, 3u << (2 * pin));
    request[4 + 2 * pin] = state;
    request[5 + 2 * pin] = usage;
    return qrel_nvm_unsupported_op(selector, request);  // the pin configuration
}

int32_t qrelnvm_tsio_function_pin(const char* command_word, const char* selector, const argument_table& words,
                                  int word_count) {
    const int32_t gate = generation_gate(command_word, selector);
    if (gate != 0) return gate;
    if (word_count == 3) {
        const int32_t status = qrelnvm_show_tsio_function_pin(selector);
        if (status == 0) return 0;
        qrelnvm_log(LOG_DEST_BOTH, LOG_LEVEL_ERROR, "Failed to query tsio function pin.\n");
        return 61;
    }
    return outcome(qrelnvm_set_tsio_function_pin(selector, words), "Failed to configure tsio function pin.\n", 60);
}

int32_t qrelnvm_duty_cycle(const char* command_word, const char* selector, const argument_table& words) {
    const int32_t gate = generation_gate(command_word, selector);
    if (gate != 0) return gate;
    return outcome(check_and_set_duty_cycle(selector, words),
                   "Failed to configure duty cycle on tsio outgoing signal.\n", 62);
}

int32_t qrelnvm_dll_source(const char* command_word, const char* selector, const argument_table& words) {
    const int32_t gate = generation_gate(command_word, selector);
    if (gate != 0) return gate;
    return outcome(check_and_set_dll_source(selector, words), "Failed to configure dll source for PHC.\n", 62);
}
