// Firmware requests carried by the driver's passthrough (HLVN_HwDeviceAccess.FmsgPt), and the requests the tool
// builds: function capabilities and configuration, live-update capability, PHY configuration, the crash-dump
// time, live patches and synchronous Ethernet. Requests and responses are little-endian byte images.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t FMSG_HEADER_SIZE = 16;
constexpr size_t FMSG_REQUEST_SIZE = 24;

enum fmsg_request_type : uint16_t {
    FMSG_ERROR_RECOVERY_QCFG = 0x000C,
    FMSG_FUNC_QCAPS = 0x0015,
    FMSG_FUNC_QCFG = 0x0016,
    FMSG_PORT_PHY_QCFG = 0x0027,
    FMSG_LIVEPATCH_QUERY = 0x00BE,
    FMSG_LIVEPATCH = 0x00BF,
    FMSG_SYNCE_CFG = 0x01AB,
    FMSG_SYNCE_QCFG = 0x01AC,
    FMSG_CRASHDUMP_TIME_QUERY = 0xFF1D,
};

constexpr size_t FUNC_QCAPS_RESPONSE_SIZE = 96;
constexpr size_t FUNC_QCFG_RESPONSE_SIZE = 112;
constexpr size_t PORT_PHY_RESPONSE_SIZE = 104;
constexpr size_t LIVEPATCH_QUERY_RESPONSE_SIZE = 80;
constexpr size_t SYNCE_RESPONSE_SIZE = 16;

// The 16-byte header of a request: type, completion ring 0xFFFF, sequence number 0, target 0xFFFF, response
// address 0. `request` has room for at least 16 bytes.
void fmsg_fill_header(uint8_t* request, uint16_t request_type);

// The passthrough: 0, -9 when the response length is 0 or above `capacity`, -41 when the call fails. The five
// values after the capacity are not used on this platform; `request_type` names the request in messages.
int32_t qrel_nvm_send_fmsg(const char* adapter, const uint8_t* request, uint32_t request_length, uint8_t* response,
                           uint32_t capacity, uint32_t unused_1, uint32_t unused_2, uint32_t unused_3,
                           uint32_t unused_4, uint32_t unused_5, uint16_t request_type);

// Function capabilities of the calling function: the whole 96-byte response.
int32_t qrel_nvm_query_func_caps(const char* adapter, uint8_t* response);
// The registered virtual-function count of the function configuration.
int32_t qrel_nvm_query_func_cfg_word(const char* adapter, uint32_t domain, uint32_t bus, uint32_t device,
                                     uint32_t function, uint16_t& count);
// The multi-host flag (bit 5) and the second flag (bit 13): each set to 1 when its bit is set, else untouched.
int32_t qrel_nvm_query_func_cfg_flags(const char* adapter, uint8_t& multi_host, uint8_t& second_flag);
// Whether the adapter can take a live firmware update: `capable` becomes 1 when it can, and is left as it was
// otherwise. With `check_option` the NVM option 917 must be on first (else -140).
int32_t qrel_nvm_get_live_update_cap(const char* adapter, uint32_t domain, uint32_t bus, uint32_t device,
                                     uint32_t function, uint8_t& capable, bool check_option);
// The PHY configuration of the function's port: the whole 104-byte response (-1 when the port is unknown).
int32_t qrel_nvm_query_port_phy(const char* adapter, uint8_t* response);
// The time of the kept crash dump (seconds since 1970, 0 when none).
int32_t qrel_nvm_query_fw_word(const char* adapter, uint32_t domain, uint32_t bus, uint32_t device,
                               uint32_t function, uint32_t& value);
// A live-patch operation. Load type 2 sends the patch through HLVN_LivePatch.LivePatch (the driver's error
// unchanged on failure); other load types go through the live-patch requests and answer 0, 1 (query failed),
// 4 (not installed in NVM), 5 (not active), or the request's failure.
int32_t qrel_nvm_livepatch(const char* adapter, uint8_t operation, uint8_t load_type, uint8_t fw_target,
                           uint32_t data_length, const uint8_t* data);
// The live-patch state of the common firmware in the first 80 bytes of `response` (160 bytes), and from
// generation 8 on that of the secure firmware in the second 80.
int32_t qrel_nvm_livepatch_query(const char* adapter, uint8_t* response, uint32_t generation);
// Synchronous Ethernet: the 16-byte query response, and the configuration sent from the caller's 24-byte image.
int32_t qrel_nvm_query_synce(const char* adapter, uint8_t* response);
int32_t qrel_nvm_set_synce(const char* adapter, const uint8_t* request_image);
