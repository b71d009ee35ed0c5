#include "device/fmsg_requests.h"

#include <cstring>
#include <vector>

#include "common/byte_order.h"
#include "device/option_request.h"
#include "device/option_methods.h"
#include "device/wmi_helper.h"
#include "common/log.h"
#include "image/status_codes.h"

namespace {
constexpr int32_t FAILED = HVCRETVAL_DEVICE_DRIVER_INTERFACE_FAILURE;
constexpr uint16_t CALLING_FUNCTION = 0xFFFF;
constexpr uint16_t LIVE_UPDATE_OPTION = 917;
constexpr size_t LIVEPATCH_REQUEST_SIZE = 32;
// The bytes of each reply that are read: the whole reply where it is handed on, else up to the last field used.
constexpr size_t CRASHDUMP_TIME_FIELDS_END = 20;  // the time at 16
constexpr size_t LIVEPATCH_FIELDS_END = 15;       // the error code at 0, the command error at 14
constexpr size_t SYNCE_CFG_FIELDS_END = 2;        // the error code alone

// The request through the checked passthrough: a refused or short reply fails it.
int32_t send(const char* adapter, const uint8_t* request, size_t request_length, uint8_t* response,
             size_t capacity, size_t needed, uint16_t type) {
    return qrel_nvm_send_fmsg_checked(adapter, request, static_cast<uint32_t>(request_length), response,
                                      static_cast<uint32_t>(capacity), static_cast<uint32_t>(needed), type);
}

// A 24-byte request whose body is zero, or holds the calling function's id at offset 16.
int32_t send_simple(const char* adapter, uint16_t type, bool calling_function, uint8_t* response,
                    size_t capacity, size_t needed) {
    uint8_t request[FMSG_SHORT_REQUEST_LENGTH] = {};
    qrel_nvm_fill_fmsg_header(request, type, 0);
    if (calling_function) put_le16_at(request + 16, CALLING_FUNCTION);
    std::memset(response, 0, capacity);
    return send(adapter, request, sizeof request, response, capacity, needed, type);
}

int32_t query_func_cfg(const char* adapter, uint8_t* response) {
    return send_simple(adapter, FMSG_FUNC_CFG_QUERY, true, response, FMSG_FUNC_CFG_RESPONSE_LENGTH,
                       FMSG_FUNC_CFG_FIELDS_END);
}

int32_t livepatch_state(const char* adapter, uint8_t fw_target, uint8_t* response) {
    uint8_t request[FMSG_SHORT_REQUEST_LENGTH] = {};
    qrel_nvm_fill_fmsg_header(request, FMSG_LIVEPATCH_QUERY, 0);
    request[16] = fw_target;
    std::memset(response, 0, LIVEPATCH_QUERY_RESPONSE_SIZE);
    return send(adapter, request, sizeof request, response, LIVEPATCH_QUERY_RESPONSE_SIZE,
                LIVEPATCH_QUERY_RESPONSE_SIZE, FMSG_LIVEPATCH_QUERY);
}
}  // namespace

int32_t qrel_nvm_query_func_caps(const char* adapter, uint8_t* response) {
    return send_simple(adapter, FMSG_FUNC_QCAPS, true, response, FUNC_QCAPS_RESPONSE_SIZE, FUNC_QCAPS_RESPONSE_SIZE);
}

int32_t qrel_nvm_has_func_capability(const char* adapter, func_capability capability, bool& present) {
    present = false;
    uint8_t caps[FUNC_QCAPS_RESPONSE_SIZE];
    const int32_t status = qrel_nvm_query_func_caps(adapter, caps);
    if (status != 0) return status;
    present = (le32_at(caps + capability.offset) & capability.mask) != 0;
    return 0;
}

int32_t qrel_nvm_query_func_cfg_word(const char* adapter, uint32_t, uint32_t, uint32_t, uint32_t, uint16_t& count) {
    uint8_t response[FMSG_FUNC_CFG_RESPONSE_LENGTH];
    const int32_t status = query_func_cfg(adapter, response);
    if (status != 0) return status;
    count = le16_at(response + 74);
    return 0;
}

int32_t qrel_nvm_get_live_update_cap(const char* adapter, uint32_t domain, uint32_t bus, uint32_t device,
                                     uint32_t function, uint8_t& capable, bool check_option) {
    if (check_option) {
        nvm_option_request request{};
        request.option_num = LIVE_UPDATE_OPTION;
        request.length_bits = 1;
        request.length_bytes = 1;
        request.pci_domain = static_cast<uint16_t>(domain);
        request.pci_bus = static_cast<uint16_t>(bus);
        request.pci_device = static_cast<uint16_t>(device);
        request.pci_function = static_cast<uint16_t>(function);
        (void)qrel_nvm_get_option(adapter, request);  // a failed read leaves the value 0
        if (request.value[0] == 0) {
            qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_DEBUG, "NVM option 917(live fw update) not enabled.\n");
            return HVCRETVAL_DEVICE_RESET_NVM_OPTION_NOT_ENABLED;
        }
    }
    uint8_t caps[FUNC_QCAPS_RESPONSE_SIZE];
    int32_t status = qrel_nvm_query_func_caps(adapter, caps);
    if (status != 0) return status;
    bool can = (le32_at(caps + 12) & (1u << 22)) != 0;
    if (caps[80] & (1u << 3)) {
        uint8_t cfg[FMSG_FUNC_CFG_RESPONSE_LENGTH];
        status = query_func_cfg(adapter, cfg);
        if (status != 0) return status;
        can = (le16_at(cfg + 14) & (1u << 9)) != 0;
    }
    if (can) capable = 1;
    return 0;
}

int32_t qrel_nvm_query_port_phy(const char* adapter, uint8_t* response) {
    uint8_t caps[FUNC_QCAPS_RESPONSE_SIZE];
    if (qrel_nvm_query_func_caps(adapter, caps) != 0) return HVCRETVAL_FAILURE;
    uint8_t request[FMSG_SHORT_REQUEST_LENGTH] = {};
    qrel_nvm_fill_fmsg_header(request, FMSG_PORT_PHY_QCFG, 0);
    put_le16_at(request + 16, le16_at(caps + 10));
    uint8_t answer[PORT_PHY_RESPONSE_SIZE] = {};
    const int32_t status =
        send(adapter, request, sizeof request, answer, sizeof answer, sizeof answer, FMSG_PORT_PHY_QCFG);
    if (status != 0) return status;
    std::memcpy(response, answer, sizeof answer);
    return 0;
}

int32_t qrel_nvm_query_fw_word(const char* adapter, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t& value) {
    constexpr size_t RESPONSE_SIZE = 64;
    uint8_t response[RESPONSE_SIZE];
    const int32_t status = send_simple(adapter, FMSG_CRASHDUMP_TIME_QUERY, false, response, RESPONSE_SIZE,
                                       CRASHDUMP_TIME_FIELDS_END);
    if (status != 0) return status;
    value = le32_at(response + 16);
    return 0;
}

int32_t qrel_nvm_livepatch(const char* adapter, uint8_t operation, uint8_t load_type, uint8_t fw_target,
                           uint32_t data_length, const uint8_t* data) {
    if (load_type == 2) {
        WmiMethodCall call(adapter, u"HLVN_LivePatch", u"LivePatch");
        if (call.begin() != 0) return FAILED;
        if (!wmi_put_u8(call.in(), u"opcode", operation) || !wmi_put_u8(call.in(), u"fw_target", fw_target) ||
            !wmi_put_u8(call.in(), u"load_type", load_type) || !wmi_put_u8(call.in(), u"flags", 0) ||
            !wmi_put_u32(call.in(), u"data_length", data_length) ||
            !wmi_put_bytes(call.in(), u"data", data, data_length))
            return FAILED;
        return call.execute(WMI_ERROR_UNCHANGED);
    }
    uint8_t state[LIVEPATCH_QUERY_RESPONSE_SIZE];
    if (livepatch_state(adapter, fw_target, state) != 0) {
        qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR, "livepatch query command failed.\n");
        return 1;
    }
    const uint8_t flags = state[LIVEPATCH_FLAGS_OFFSET];
    if (operation == 1 && !(flags & 0x01)) {
        qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR, "As per livepatch query, target fw %d not installed on NVM.\n",
                    fw_target);
        return 4;
    }
    if (operation != 1 && !(flags & 0x02)) {
        qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR, "As per livepatch query, target fw %d not active.\n", fw_target);
        return 5;
    }
    uint8_t request[LIVEPATCH_REQUEST_SIZE] = {};
    qrel_nvm_fill_fmsg_header(request, FMSG_LIVEPATCH, 0);
    request[16] = operation;
    request[17] = fw_target;
    request[18] = load_type;
    uint8_t response[SYNCE_RESPONSE_SIZE] = {};
    const int32_t status =
        send(adapter, request, sizeof request, response, sizeof response, LIVEPATCH_FIELDS_END, FMSG_LIVEPATCH);
    const uint16_t error_code = le16_at(response);
    const uint8_t command_error = response[14];
    // The firmware's refusal is its error code with the reason as the command error; a command error alone
    // refuses too.
    if (status == 0 && command_error == 0) return 0;
    qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR, "livepatch failed error_code=0x%x cmd_err=0x%x\n", error_code,
                command_error);
    if (command_error != 0) return command_error;
    return status != 0 ? status : HVCRETVAL_FAILURE;
}

int32_t qrel_nvm_livepatch_query(const char* adapter, uint8_t* response, uint32_t generation) {
    uint8_t state[LIVEPATCH_QUERY_RESPONSE_SIZE];
    int32_t status = livepatch_state(adapter, 1, state);
    if (status != 0) {
        qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR, "livepatch query failed with status 0x%x for common_fw\n", status);
        return status;
    }
    // The common firmware's state is handed on for every generation.
    std::memcpy(response, state, sizeof state);
    if (generation < 8) return 0;
    status = livepatch_state(adapter, 2, state);
    if (status != 0) {
        qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR, "livepatch query failed with status 0x%x for secure_fw\n", status);
        return status;
    }
    std::memcpy(response + LIVEPATCH_QUERY_RESPONSE_SIZE, state, sizeof state);
    return 0;
}

int32_t qrel_nvm_query_synce(const char* adapter, uint8_t* response) {
    return send_simple(adapter, FMSG_SYNCE_QCFG, false, response, SYNCE_RESPONSE_SIZE, SYNCE_RESPONSE_SIZE);
}

int32_t qrel_nvm_set_synce(const char* adapter, const uint8_t* request_image) {
    uint8_t request[FMSG_SHORT_REQUEST_LENGTH];
    std::memcpy(request, request_image, sizeof request);
    put_le16_at(request, FMSG_SYNCE_CFG);
    put_le16_at(request + 2, 0xFFFF);
    put_le16_at(request + 6, 0xFFFF);
    uint8_t response[SYNCE_RESPONSE_SIZE] = {};
    return send(adapter, request, sizeof request, response, sizeof response, SYNCE_CFG_FIELDS_END, FMSG_SYNCE_CFG);
}
