// The firmware requests the tool builds on the passthrough (device/fw_requests.h): function capabilities and the
// registered VF count, live-update capability, PHY configuration, the crash-dump time, live patches and
// synchronous Ethernet. Requests and responses are little-endian byte images. Each goes through the checked
// passthrough: a reply the firmware refuses fails with -1, one too short for what is read of it with -9.
#pragma once

#include <cstddef>
#include <cstdint>

#include "device/fw_requests.h"

enum fmsg_request_type : uint16_t {
    FMSG_ERROR_RECOVERY_QCFG = 0x000C,
    FMSG_FUNC_QCAPS = 0x0015,
    FMSG_PORT_PHY_QCFG = 0x0027,
    FMSG_LIVEPATCH_QUERY = 0x00BE,
    FMSG_LIVEPATCH = 0x00BF,
    FMSG_SYNCE_CFG = 0x01AB,
    FMSG_SYNCE_QCFG = 0x01AC,
    FMSG_CRASHDUMP_TIME_QUERY = 0xFF1D,
};

constexpr size_t FUNC_QCAPS_RESPONSE_SIZE = 96;
constexpr size_t PORT_PHY_RESPONSE_SIZE = 104;
constexpr size_t LIVEPATCH_QUERY_RESPONSE_SIZE = 80;
// The live-patch query's answer: the running patch's version text at 8 and the NVM patch's at 40 (32 bytes
// each, NUL padded), the flags at 72 (bit 0 a patch in NVM, bit 1 a patch running).
constexpr size_t LIVEPATCH_ACTIVE_VERSION_OFFSET = 8;
constexpr size_t LIVEPATCH_NVM_VERSION_OFFSET = 40;
constexpr size_t LIVEPATCH_VERSION_SIZE = 32;
constexpr size_t LIVEPATCH_FLAGS_OFFSET = 72;
constexpr size_t SYNCE_RESPONSE_SIZE = 16;

// Function capabilities of the calling function: the whole 96-byte response.
[[nodiscard]] int32_t qrel_nvm_query_func_caps(const char* adapter, uint8_t* response);

// One bit of the function capabilities: `mask` in the little-endian u32 at `offset` of the response.
struct func_capability {
    size_t offset;
    uint32_t mask;
};
constexpr func_capability FUNC_CAP_PTP_EXTENDED = {12, 1u << 2};
constexpr func_capability FUNC_CAP_LIVE_PATCH = {80, 1u << 10};
constexpr func_capability FUNC_CAP_SYNCE = {88, 1u << 7};  // bit 7 of the clock flags, byte 88
// Asks the function capabilities and tests one bit: 0 and `present`, or the query's failure (`present` false).
[[nodiscard]] int32_t qrel_nvm_has_func_capability(const char* adapter, func_capability capability, bool& present);
// The registered virtual-function count of the function configuration.
[[nodiscard]] int32_t qrel_nvm_query_func_cfg_word(const char* adapter, uint32_t domain, uint32_t bus, uint32_t device,
                                     uint32_t function, uint16_t& count);
// Whether the adapter can take a live firmware update: `capable` becomes 1 when it can, and is left as it was
// otherwise. With `check_option` the NVM option 917 must be on first (else -140).
[[nodiscard]] int32_t qrel_nvm_get_live_update_cap(const char* adapter, uint32_t domain, uint32_t bus, uint32_t device,
                                     uint32_t function, uint8_t& capable, bool check_option);
// The PHY configuration of the function's port: the whole 104-byte response (-1 when the port is unknown).
[[nodiscard]] int32_t qrel_nvm_query_port_phy(const char* adapter, uint8_t* response);
// The time of the kept crash dump (seconds since 1970, 0 when none).
[[nodiscard]] int32_t qrel_nvm_query_fw_word(const char* adapter, uint32_t domain, uint32_t bus, uint32_t device,
                               uint32_t function, uint32_t& value);
// A live-patch operation. Load type 2 sends the patch through HLVN_LivePatch.LivePatch (the driver's error
// unchanged on failure); other load types go through the live-patch requests and answer 0, 1 (query failed),
// 4 (not installed in NVM), 5 (not active), or the request's failure.
[[nodiscard]] int32_t qrel_nvm_livepatch(const char* adapter, uint8_t operation, uint8_t load_type, uint8_t fw_target,
                           uint32_t data_length, const uint8_t* data);
// The live-patch state of the common firmware in the first 80 bytes of `response` (160 bytes), and from
// generation 8 on that of the secure firmware in the second 80.
[[nodiscard]] int32_t qrel_nvm_livepatch_query(const char* adapter, uint8_t* response, uint32_t generation);
// Synchronous Ethernet: the 16-byte query response, and the configuration sent from the caller's 24-byte image.
[[nodiscard]] int32_t qrel_nvm_query_synce(const char* adapter, uint8_t* response);
[[nodiscard]] int32_t qrel_nvm_set_synce(const char* adapter, const uint8_t* request_image);
