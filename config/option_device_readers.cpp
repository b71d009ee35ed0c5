// Readers of adapter facts shared by the option commands: port count, function count, one-byte options and the
// VF counts of the adapter's functions; and the value of a request as a number or as the text of the options
// not written as one.
#include <cstdio>
#include <cstring>

#include "config/option_device.h"
#include "config/option_table.h"
#include "device/adapter_pfs.h"
#include "device/fw_requests.h"
#include "device/option_methods.h"
#include "device/selection.h"
#include "common/log.h"
#include "common/mac_text.h"
#include "image/status_codes.h"

namespace {

constexpr int32_t ADMIN_PRIVILEGE_MISSING = 10;
constexpr uint16_t NUM_VF_WIDTH = 16;

// Reads option 404 of one function of the adapter into `vfs`.
int32_t read_function_vfs(const device_record& record, const nvm_option_request& target, uint16_t function,
                          uint32_t& vfs) {
    nvm_option_request request = target;
    request.option_num = OPT_NUM_VF_PER_PF;
    request.operation = NVM_OPTION_GET;
    request.length_bits = NUM_VF_WIDTH;
    request.length_bytes = NUM_VF_WIDTH / 8;
    request.dimensions = 1;
    request.index[0] = function;
    std::memset(request.value, 0, sizeof request.value);
    const int32_t status = qrel_nvm_get_option(record.adapter_name, request);
    if (status == 0) vfs = static_cast<uint32_t>(option_request_value(request));
    return status;
}

// The function count of the record's adapter; false, logged, when the adapter table has none.
bool logged_function_count(const device_record& record, uint32_t& count) {
    count = static_cast<uint32_t>(qrel_nvm_adapter_pf_count(record.adapter_key));
    if (count != 0) return true;
    qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR, "active_pf_count = %d\n", 0);
    return false;
}

}  // namespace

bool option_find_record(const char* selector, device_record& record) {
    std::memset(&record, 0, sizeof record);
    return selector != nullptr && qrel_nvm_find_device(selector, selection_mode, record) == 0;
}

bool option_adapter_is_multi_host(const char* adapter) {
    uint8_t multi_host = 0;
    uint8_t second = 0;
    (void)qrel_nvm_query_func_cfg_flags(adapter, multi_host, second);  // a failed query leaves both flags clear
    return multi_host != 0;
}

void option_reader_request(nvm_option_request& request, const device_record& record, uint16_t option) {
    std::memset(&request, 0, sizeof request);
    (void)qrel_nvm_fill_option_target(record.adapter_name, SELECT_BY_NAME, request);  // the record was just found
    request.option_num = option;
    request.operation = NVM_OPTION_GET;
    request.length_bits = 1;
    request.length_bytes = 1;
}

uint64_t option_request_value(const nvm_option_request& request) {
    const size_t bytes = request.length_bytes < 8 ? request.length_bytes : 8;
    uint64_t value = 0;
    for (size_t i = 0; i < bytes; ++i) value |= static_cast<uint64_t>(request.value[i]) << (8 * i);
    return value;
}

bool option_value_text(const nvm_option_request& request, char* text, size_t room) {
    if (request.option_num == OPT_MAC_ADDRESS) {
        uint8_t mac[6] = {};
        mac_of_option_value(request.value, mac);
        format_mac_text(mac, text, room);
        return true;
    }
    if (request.option_num == OPT_COS_PRECEDENCE_ORDER) {
        const uint8_t order = request.value[0];
        std::snprintf(text, room, "%d:%d:%d:%d", (order >> 6) & 3, (order >> 4) & 3, (order >> 2) & 3, order & 3);
        return true;
    }
    return false;
}

int32_t qrel_nvm_check_admin_privilege(const char* device, int8_t& port_count) {
    device_record record;
    if (!option_find_record(device, record)) {
        std::fputs("specified device not found\n", stderr);
        return HVCRETVAL_NO_SUPPORTED_DEVICES_FOUND;
    }
    nvm_option_request request;
    option_reader_request(request, record, OPT_NETWORK_PORT_MODE);
    const int32_t status = qrel_nvm_get_option(record.adapter_name, request);
    if (status == DRIVER_ERROR_NO_ADMIN_RIGHTS) {
        std::printf("This operation does not have administrative privileges for given interface\n");
        return ADMIN_PRIVILEGE_MISSING;
    }
    if (status != 0) return status;
    uint8_t count = 0;
    if (get_port_count_from_port_config(request.value[0], &count) != 0) return HVCRETVAL_FAILURE;
    port_count = static_cast<int8_t>(count);
    return 0;
}

int32_t qrel_nvm_get_active_pf_count(const char* device, const cli_option_block& block, uint32_t& count,
                                     bool print) {
    device_record record;
    if (!option_find_record(device, record)) return 0;
    if (print && block.debug)
        std::printf("device_id = %04x vendor_id = %04x\n", record.device_id, record.vendor_id);
    count = static_cast<uint32_t>(qrel_nvm_adapter_pf_count(record.adapter_key));
    return 0;
}

void qrel_nvm_get_option_value(nvm_option_request* request, const char* device, uint8_t& value) {
    device_record record;
    if (device == nullptr) {
        std::fputs("device information missing \n", stderr);
        return;
    }
    if (!option_find_record(device, record)) {
        std::fputs("specified device not found\n", stderr);
        return;
    }
    std::memset(request->value, 0, sizeof request->value);
    if (qrel_nvm_get_option(record.adapter_name, *request) == 0) value = request->value[0];
}

bool qrelnvm_get_vfs_greater_than_eight_per_pf(const char* device, const nvm_option_request* request, void*,
                                               uint32_t& count, uint32_t functions[16]) {
    static const char* const self = "qrelnvm_get_vfs_greater_than_eight_per_pf";
    device_record record;
    if (!option_find_record(device, record)) {
        qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR, "%s: Failed to get the Device Information.\n", self);
        return true;
    }
    nvm_option_request sriov = *request;
    sriov.option_num = OPT_ENABLE_SRIOV;
    sriov.operation = NVM_OPTION_GET;
    sriov.length_bits = 1;
    sriov.length_bytes = 1;
    sriov.dimensions = 0;
    std::memset(sriov.index, 0, sizeof sriov.index);
    std::memset(sriov.value, 0, sizeof sriov.value);
    if (qrel_nvm_get_option(record.adapter_name, sriov) != 0) {
        qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR, "%s:Failed to get the NVM option %d\n", self, OPT_ENABLE_SRIOV);
        return false;
    }
    if (sriov.value[0] == 0) {
        qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_INFO, "SRIOV is Disabled(%d)\n", 0);
        return false;
    }
    uint32_t fns = 0;
    if (!logged_function_count(record, fns)) return false;
    for (uint32_t f = 0; f < fns; ++f) {
        uint32_t vfs = 0;
        if (read_function_vfs(record, *request, static_cast<uint16_t>(f), vfs) != 0) {
            qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR, "%s:Failed to get the NVM option %d\n", self,
                        OPT_NUM_VF_PER_PF);
            return false;
        }
        if (vfs > 8) {
            if (count < 16) functions[count] = f;
            ++count;
        }
    }
    return true;
}

bool qrelnvm_is_max_num_vf_per_pfs_configured(const char* device, const nvm_option_request* request, void*,
                                              uint32_t& total) {
    static const char* const self = "qrelnvm_is_max_num_vf_per_pfs_configured";
    uint32_t generation = 0;
    qrel_nvm_get_device_kind(device, generation);
    const uint32_t maximum = generation >= 8 ? 256 : 128;
    if (request->value[0] < 2 || request->value[0] > 4) return false;
    qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR, "User trying to configure NPAR\n");
    device_record record;
    if (!option_find_record(device, record)) {
        qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR, "%s: Failed to get the Device Information.\n", self);
        return true;
    }
    uint32_t fns = 0;
    if (!logged_function_count(record, fns)) return false;
    for (uint32_t f = 0; f < fns; ++f) {
        uint32_t vfs = 0;
        if (read_function_vfs(record, *request, static_cast<uint16_t>(f), vfs) != 0) {
            qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR, "%s:Failed to get the NVM option\n", self);
            return false;
        }
        total += vfs;
    }
    if (total > maximum) {
        qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR, "%s:total_vf_count (%d) greater than max_vfs_supported (%d)\n",
                    self, total, maximum);
        return true;
    }
    return false;
}
