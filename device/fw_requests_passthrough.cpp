// The firmware request passthrough (HLVN_HwDeviceAccess.FmsgPt) and the request header, and the same passthrough
// with the firmware's reply checked, which every request the tool builds goes through.
#include <cstring>

#include "device/fw_requests.h"
#include "device/wmi_helper.h"
#include "common/byte_order.h"
#include "common/log.h"
#include "image/status_codes.h"

namespace {

constexpr uint32_t REPLY_ERROR_CODE_SIZE = 2;  // the u16 error code every reply starts with

// The passthrough; `answered` becomes the number of reply bytes that arrived.
int32_t pass_through(const char* adapter, const uint8_t* request, uint32_t request_length, uint8_t* response,
                     uint32_t capacity, uint16_t request_type, uint32_t& answered) {
    answered = 0;
    WmiMethodCall call(adapter, u"HLVN_HwDeviceAccess", u"FmsgPt");
    if (call.begin() != 0) return HVCRETVAL_DEVICE_DRIVER_INTERFACE_FAILURE;
    uint32_t length = 0;
    const bool sent = wmi_put_u32(call.in(), u"msg_length", request_length) &&
                      wmi_put_bytes(call.in(), u"hw_msg", request, request_length) &&
                      call.execute(WMI_ERROR_NOT_FETCHED) == 0 && wmi_get_u32(call.out(), u"msg_length", length);
    if (!sent) {
        qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR, "%s: fmsg req_type 0x%x failed using FmsgPt method\n", adapter,
                    request_type);
        return HVCRETVAL_DEVICE_DRIVER_INTERFACE_FAILURE;
    }
    if (length == 0 || length > capacity) {
        qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR, "Driver returned invalid FMSG response length for req_type 0x%x\n",
                    request_type);
        return HVCRETVAL_INVALID_LENGTH;
    }
    uint32_t received = capacity;
    if (!wmi_get_bytes(call.out(), u"hw_msg", response, received)) {
        qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR, "%s: fmsg req_type 0x%x failed using FmsgPt method\n", adapter,
                    request_type);
        return HVCRETVAL_DEVICE_DRIVER_INTERFACE_FAILURE;
    }
    answered = received < length ? received : length;
    return 0;
}

}  // namespace

void qrel_nvm_fill_fmsg_header(uint8_t* request, uint16_t request_type, uint16_t sequence) {
    std::memset(request, 0, FMSG_HEADER_LENGTH);
    request[0] = static_cast<uint8_t>(request_type);
    request[1] = static_cast<uint8_t>(request_type >> 8);
    request[2] = 0xFF;
    request[3] = 0xFF;
    request[4] = static_cast<uint8_t>(sequence);
    request[5] = static_cast<uint8_t>(sequence >> 8);
    request[6] = 0xFF;
    request[7] = 0xFF;
}

int32_t qrel_nvm_send_fmsg(const char* adapter, const uint8_t* request, uint32_t request_length, uint8_t* response,
                           uint32_t capacity, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                           uint16_t request_type) {
    uint32_t answered = 0;
    return pass_through(adapter, request, request_length, response, capacity, request_type, answered);
}

int32_t qrel_nvm_send_fmsg_checked(const char* adapter, const uint8_t* request, uint32_t request_length,
                                   uint8_t* response, uint32_t capacity, uint32_t needed, uint16_t request_type) {
    uint32_t answered = 0;
    const int32_t status = pass_through(adapter, request, request_length, response, capacity, request_type, answered);
    if (status != 0) return status;
    if (answered >= REPLY_ERROR_CODE_SIZE) {
        const uint16_t error_code = le16_at(response);
        if (error_code != 0) {
            qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR,
                        "%s: fmsg req_type 0x%x refused by the firmware, error_code=0x%x\n", adapter, request_type,
                        error_code);
            return HVCRETVAL_FAILURE;
        }
    }
    if (answered < needed || answered < REPLY_ERROR_CODE_SIZE) {
        qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR,
                    "%s: fmsg req_type 0x%x reply of %u bytes is shorter than the %u bytes it must hold\n", adapter,
                    request_type, answered, needed);
        return HVCRETVAL_INVALID_LENGTH;
    }
    return 0;
}
