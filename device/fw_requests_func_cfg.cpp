// The function configuration query (0x0016) read for its multi-host and second flags.
#include "device/fw_requests.h"
#include "common/byte_order.h"

int32_t qrel_nvm_query_func_cfg_flags(const char* adapter, uint8_t& multi_host, uint8_t& second_flag) {
    uint8_t request[FMSG_SHORT_REQUEST_LENGTH] = {};
    qrel_nvm_fill_fmsg_header(request, FMSG_FUNC_CFG_QUERY, 0);
    request[16] = 0xFF;  // function 0xFFFF: the calling function
    request[17] = 0xFF;
    uint8_t response[FMSG_FUNC_CFG_RESPONSE_LENGTH] = {};
    const int32_t status = qrel_nvm_send_fmsg_checked(adapter, request, sizeof request, response, sizeof response,
                                                      FMSG_FUNC_CFG_FIELDS_END, FMSG_FUNC_CFG_QUERY);
    if (status != 0) return status;
    const uint16_t flags = le16_at(response + 14);
    if ((flags & 0x0020) != 0) multi_host = 1;
    if ((flags & 0x2000) != 0) second_flag = 1;
    return 0;
}
