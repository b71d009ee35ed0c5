// cert_provision_state and nvm_measurement: which attestation agent verified the certificate chain of a slot
// (read from the adapter's provisioning state), and the firmware's measurement of the active NVM configuration
// (a query this platform does not offer).

#include "common/log.h"
#include "common/win_numbers.h"
#include "config/option_parse.h"
#include "diag/service_commands.h"
#include "device/device_info.h"
#include "device/platform_services.h"
#include "device/selection.h"
#include "image/status_codes.h"

namespace {

constexpr int WORDS_WITH_SLOT = 4;
constexpr int SLOT_WORD = 3;
constexpr uint32_t HIGHEST_SLOT = 7;
constexpr size_t AGENT_BYTE = 8;
constexpr size_t SLOT_STATUS_BYTE = 9;
constexpr int32_t ATTESTATION_NOT_SUPPORTED_ON_HARDWARE = 2;
constexpr int32_t ATTESTATION_INVALID_SLOT = 16;
const char* const PROVISION_LABEL = "Cert Provision State";

const char* provision_text(const uint8_t* record, uint32_t slot) {
    const uint8_t agent = record[AGENT_BYTE];
    if (agent == 0 || (record[SLOT_STATUS_BYTE] & (1u << slot)) == 0)
        return "The attestation agent has not yet initialized and not completed verifcation of the provisioned "
               "certificate chain.";
    switch (agent) {
        case 1: return "SPDM";
        case 2: return "Cerberus";
        case 255: return "There is no attestation agent.";
        default: return "N/A";
    }
}

}  // namespace

int32_t qrelnvm_cert_provision_state(const char* selector, int argc, const argument_table& args) {
    uint8_t record[PROVISIONED_STATE_SIZE] = {};
    uint32_t slot = 0;
    uint32_t generation = 0;
    qrel_nvm_get_device_kind(selector, generation);
    if (generation < 8) {
        qrelnvm_log(LOG_DEST_CONSOLE, LOG_LEVEL_ERROR,
                    "cert_provision_state command does not support on this hardware.\n");
        return ATTESTATION_NOT_SUPPORTED_ON_HARDWARE;
    }
    if (argc == WORDS_WITH_SLOT) {
        const char* text = args[SLOT_WORD];
        if (!is_decimal_string(text)) {
            qrelnvm_log(LOG_DEST_CONSOLE, LOG_LEVEL_ERROR,
                        "Invalid slot number. Value must be an integer and the valid values are from 0 to 7.\n");
            return ATTESTATION_INVALID_SLOT;
        }
        // Read saturating, so that no long number wraps into the range of slots.
        slot = win_strtoul(text, nullptr, 10);
        if (slot > HIGHEST_SLOT) {
            qrelnvm_log(LOG_DEST_CONSOLE, LOG_LEVEL_ERROR, "Invalid slot number. Valid values are from 0 to 7.\n");
            return ATTESTATION_INVALID_SLOT;
        }
    }
    const int32_t status = qrel_nvm_get_provisioned_state(selector, record);
    if (status != 0) {
        qrelnvm_log(LOG_DEST_BOTH, LOG_LEVEL_INFO, "%-27s : %s\n", PROVISION_LABEL, "N/A");
        return status;
    }
    qrelnvm_log(LOG_DEST_BOTH, LOG_LEVEL_INFO, "%-27s : %s\n", PROVISION_LABEL, provision_text(record, slot));
    return 0;
}

int32_t qrelnvm_nvm_measurement(const char* selector) {
    uint32_t generation = 0;
    qrel_nvm_get_device_kind(selector, generation);
    if (generation != 8) {
        qrelnvm_log(LOG_DEST_CONSOLE, LOG_LEVEL_ERROR, "nvm measurement does not support on this hardware.\n");
        return ATTESTATION_NOT_SUPPORTED_ON_HARDWARE;
    }
    const int32_t status = qrel_nvm_unsupported_op(selector);
    if (status != 0)
        qrelnvm_log(LOG_DEST_CONSOLE, LOG_LEVEL_ERROR, "nvm measurement does not support on this operating system.\n");
    return status;
}
