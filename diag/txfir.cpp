// get_txfir and set_txfir: the transmit FIR values of the adapter's serial lanes. Both check their words in full
// and then hand the request to a device operation this platform does not offer.
#include <cstring>

#include "common/log.h"
#include "common/win_numbers.h"
#include "diag/service_commands.h"
#include "device/platform_services.h"
#include "device/selection.h"

namespace {

constexpr int TYPE_SLOT = 3;
constexpr int LANE_SLOT = 4;
constexpr int FIRST_VALUE_SLOT = 5;
constexpr int TXFIR_VALUES = 4;
constexpr uint8_t MODULATION_NRZ = 0;
constexpr uint8_t MODULATION_PAM4 = 1;
constexpr uint32_t TXFIR_HIGHEST_LANE = 255;
constexpr int32_t TXFIR_INVALID_ARGUMENT = 16;
constexpr int32_t TXFIR_OPERATION_FAILED = 1;

// The modulation of slot 3, checked against the hardware; 0, or 16 after the refusal's text.
int32_t read_modulation(const char* selector, const argument_table& args, uint8_t& modulation) {
    uint32_t generation = 0;
    qrel_nvm_get_device_kind(selector, generation);
    const char* type = args[TYPE_SLOT];
    if (std::strcmp(type, "NRZ") == 0) {
        modulation = MODULATION_NRZ;
        return 0;
    }
    if (std::strcmp(type, "PAM4") != 0) {
        qrelnvm_log(LOG_DEST_CONSOLE, LOG_LEVEL_INFO, "Error: Invalid value. Valid values are \"NRZ\" or \"PAM4\".\n");
        return TXFIR_INVALID_ARGUMENT;
    }
    if (generation < 8) {
        qrelnvm_log(LOG_DEST_CONSOLE, LOG_LEVEL_INFO,
                    "Error: Invalid value. Hardware does not support \"PAM4\" argument.\n");
        return TXFIR_INVALID_ARGUMENT;
    }
    modulation = MODULATION_PAM4;
    return 0;
}

}  // namespace

int32_t qrelnvm_get_txfir(const char* selector, const argument_table& args) {
    uint32_t values[TXFIR_VALUES] = {};
    uint8_t modulation = 0;
    const int32_t status = read_modulation(selector, args, modulation);
    if (status != 0) return status;
    uint32_t lane = 0;
    if (!win_read_number_word(args[LANE_SLOT], number_word::digits_whole, lane) || lane > TXFIR_HIGHEST_LANE) {
        qrelnvm_log(LOG_DEST_CONSOLE, LOG_LEVEL_INFO, "Error: Invalid lane number. Valid range is from 0 to %hhu\n",
                    static_cast<unsigned char>(TXFIR_HIGHEST_LANE));
        return TXFIR_INVALID_ARGUMENT;
    }
    if (qrel_nvm_unsupported_op(selector, modulation, static_cast<uint8_t>(lane), values) != 0) {
        qrelnvm_log(LOG_DEST_CONSOLE, LOG_LEVEL_ERROR,
                    "Error: Failed to get TX FIR Settings. Please check the qrelnvm.log for more details.\n");
        return TXFIR_OPERATION_FAILED;
    }
    return 0;
}

int32_t qrelnvm_set_txfir(const char* selector, const argument_table& args) {
    uint32_t values[TXFIR_VALUES] = {};
    uint8_t modulation = 0;
    const int32_t status = read_modulation(selector, args, modulation);
    if (status != 0) return status;
    uint32_t lane_mask = 0;
    if (!win_read_number_word(args[LANE_SLOT], number_word::digits_whole, lane_mask) || lane_mask < 1 ||
        lane_mask > TXFIR_HIGHEST_LANE) {
        qrelnvm_log(LOG_DEST_CONSOLE, LOG_LEVEL_INFO, "Error: Invalid lane mask. Valid range is from 1 to %hhu\n",
                    static_cast<unsigned char>(TXFIR_HIGHEST_LANE));
        return TXFIR_INVALID_ARGUMENT;
    }
    for (int i = 0; i < TXFIR_VALUES; ++i) {
        if (!win_read_number_word(args[FIRST_VALUE_SLOT + i], number_word::digits_whole, values[i])) {
            qrelnvm_log(LOG_DEST_CONSOLE, LOG_LEVEL_INFO, "Error: Invalid value. Valid range is from 0 to %u\n",
                        0xFFFFFFFFu);
            return TXFIR_INVALID_ARGUMENT;
        }
    }
    if (qrel_nvm_unsupported_op(selector, modulation, static_cast<uint8_t>(lane_mask), values[0], values[1],
                                values[2], values[3]) != 0) {
        qrelnvm_log(LOG_DEST_CONSOLE, LOG_LEVEL_INFO,
                    "Error: Failed to configure TX FIR settings. Please check the qrelnvm.log for more details.\n");
        return TXFIR_OPERATION_FAILED;
    }
    return 0;
}
