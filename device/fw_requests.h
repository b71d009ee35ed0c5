// Firmware requests carried by the driver's passthrough method.
#pragma once

#include <cstdint>

constexpr uint32_t FMSG_HEADER_LENGTH = 16;
constexpr uint32_t FMSG_SHORT_REQUEST_LENGTH = 24;
constexpr uint16_t FMSG_FUNC_CFG_QUERY = 0x0016;
constexpr uint32_t FMSG_FUNC_CFG_RESPONSE_LENGTH = 112;
constexpr uint32_t FMSG_FUNC_CFG_FIELDS_END = 76;  // the flags at 14 and the registered VF count at 74

// Writes the 16-byte request header (type, completion ring 0xFFFF, sequence 0, target 0xFFFF, address 0).
void qrel_nvm_fill_fmsg_header(uint8_t* request, uint16_t request_type, uint16_t sequence);

// Sends one request through HLVN_HwDeviceAccess.FmsgPt and copies the response (at most `capacity` bytes).
// 0; -9 for a response length of 0 or above the capacity; -41 when the call fails. `a` to `e` are not used.
[[nodiscard]]
int32_t qrel_nvm_send_fmsg(const char* adapter, const uint8_t* request, uint32_t request_length, uint8_t* response,
                           uint32_t capacity, uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e,
                           uint16_t request_type);

// The passthrough with the firmware's reply checked, for every request the tool builds. Every reply starts with
// the firmware's u16 error code: a code that is not 0 fails the request with -1 and a log line naming the
// request type and the code; a reply of fewer than `needed` bytes (the fields the caller reads) is refused
// with -9. Otherwise as the passthrough; the bytes that arrived are in `response` also when refused.
[[nodiscard]]
int32_t qrel_nvm_send_fmsg_checked(const char* adapter, const uint8_t* request, uint32_t request_length,
                                   uint8_t* response, uint32_t capacity, uint32_t needed, uint16_t request_type);

// Function configuration query: each output is set to 1 when its flag (multi-host, bit 5; the second, bit 13)
// is set, and left as it was otherwise.
[[nodiscard]] int32_t qrel_nvm_query_func_cfg_flags(const char* adapter, uint8_t& multi_host, uint8_t& second_flag);
