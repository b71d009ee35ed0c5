// Option access for the tool's own commands, and restore_factory_defaults.
#include <cstdio>
#include <cstring>

#include "config/option_commands.h"
#include "config/option_device.h"
#include "config/option_parse.h"
#include "device/firmware_methods.h"
#include "device/nvm_methods.h"
#include "device/option_methods.h"
#include "device/selection.h"
#include "common/confirmation.h"
#include "common/log.h"
#include "image/status_codes.h"

int32_t g_last_option_status = 0;

namespace {

constexpr size_t ACCESS_ARGUMENT_SIZE = 128;

void compose_argument(char* text, uint16_t option, uint16_t instance, uint16_t value, uint16_t operation,
                      bool shared) {
    if (operation == NVM_OPTION_SET) {
        if (option == OPT_SUPPORT_RDMA) {
            if (shared)
                std::snprintf(text, ACCESS_ARGUMENT_SIZE, "%s#%d", "support_rdma", value);
            else
                std::snprintf(text, ACCESS_ARGUMENT_SIZE, "%s:%d#%d", "support_rdma", instance, value);
        } else if (shared) {
            std::snprintf(text, ACCESS_ARGUMENT_SIZE, "%d#%d", option, value);
        } else {
            std::snprintf(text, ACCESS_ARGUMENT_SIZE, "%d:%d#%d", option, instance, value);
        }
        return;
    }
    if (option == OPT_SUPPORT_RDMA) {
        if (shared)
            std::snprintf(text, ACCESS_ARGUMENT_SIZE, "%s", "support_rdma");
        else
            std::snprintf(text, ACCESS_ARGUMENT_SIZE, "%s:%d", "support_rdma", instance);
    } else if (option == OPT_RDMA_CAPABLE) {
        std::snprintf(text, ACCESS_ARGUMENT_SIZE, "%s", "rdma_capable");
    } else if (shared) {
        std::snprintf(text, ACCESS_ARGUMENT_SIZE, "%d", option);
    } else {
        std::snprintf(text, ACCESS_ARGUMENT_SIZE, "%d:%d", option, instance);
    }
}

}  // namespace

int32_t qrel_nvm_access_option(const char* device, nvm_option_request* request, uint16_t option, uint16_t domain,
                               uint16_t bus, uint16_t device_number, uint16_t function, uint16_t instance,
                               uint16_t value, uint16_t operation, bool shared) {
    request->pci_domain = domain;
    request->pci_bus = bus;
    request->pci_device = device_number;
    request->pci_function = function;
    request->instance_limit = 15;
    request->dimensions = 0;
    request->operation = operation;
    device_record record;
    const char* adapter = qrel_nvm_adapter_name_of(device, record);
    if (operation != NVM_OPTION_SET && operation != NVM_OPTION_GET) {
        const int32_t status = qrel_nvm_flush(adapter, request->target_word);
        if (status == 0) return 0;
        std::printf("NVM Flush failed with status: %s\n", retval_string(status));
        g_last_option_status = status;
        return status;
    }
    char argument[ACCESS_ARGUMENT_SIZE] = {};
    compose_argument(argument, option, instance, value, operation, shared);
    const int32_t parsed = qrelnvm_parse_option_arg(request, argument);
    int32_t status = qrelnvm_build_option_request(device, request);
    // A value the parser refused never reaches the option, even when the builder finds nothing wrong.
    if (status == 0 && parsed != 0) status = parsed;
    if (status != 0) {
        qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR, "Verifying option(%s) value failed for instance %d with status: %s\n",
                    request->option_name, instance, retval_string(status));
        g_last_option_status = status;
        return status;
    }
    if (operation == NVM_OPTION_SET) {
        status = qrel_nvm_set_option(adapter, *request);
        if (status == DRIVER_ERROR_NO_ADMIN_RIGHTS)
            qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR, "Setting option(%s) value failed for instance %d with status: %s\n",
                        request->option_name, instance, retval_string(status));
        g_last_option_status = status;
        return status;
    }
    std::memset(request->value, 0, sizeof request->value);
    status = qrel_nvm_get_option(adapter, *request);
    if (status == 0) return 0;
    qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR, "Getting option(%s) value failed for instance %d with status: %s\n",
                request->option_name, instance, retval_string(status));
    g_last_option_status = status;
    return status;
}

int32_t qrelnvm_restore_factory_defaults(const char* selector, cli_option_block& block) {
    constexpr int32_t REFUSED_ON_GENERATION = 2;
    constexpr int32_t DECLINED = 1;
    constexpr int32_t FAILED = 1;
    uint32_t generation = 0;
    qrel_nvm_get_device_kind(selector, generation);
    if (generation < 8) {
        std::printf("Restore Factory Defaults doesn't support on this hardware\n");
        return REFUSED_ON_GENERATION;
    }
    if (!block.assume_yes) {
        qrelnvm_log(LOG_DEST_CONSOLE, LOG_LEVEL_INFO, "Do you want to continue (Y/N)?");
        switch (qrelnvm_read_confirmation()) {
            case CONFIRM_YES:
                qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_DEBUG, "restore factory defaults for dev:%s\n", selector);
                break;
            case CONFIRM_NO: return DECLINED;
            default: qrelnvm_log(LOG_DEST_CONSOLE, LOG_LEVEL_INFO, "Invalid input value. Exiting\n"); return DECLINED;
        }
    }
    device_record record;
    uint8_t result = 0;
    const int32_t status = qrel_nvm_factory_defaults(qrel_nvm_adapter_name_of(selector, record), 0, result);
    if (status == 0 && result == 1) {
        std::printf("Restored NVM Factory Defaults. A system reboot is needed to take effect.\n");
        return 0;
    }
    std::printf("Failed to Restore NVM Factory Defaults\n");
    // A firmware that answers without restoring has failed too.
    return status != 0 ? status : FAILED;
}
