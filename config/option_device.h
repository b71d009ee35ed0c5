// What the option commands and their pre-checks share: the option numbers they treat specially, their result
// codes, the small readers of adapter facts and the texts of option values shown as addresses or orders.
#pragma once

#include <cstddef>
#include <cstdint>

#include "device/option_request.h"
#include "device/device_record.h"
#include "common/option_block.h"

// Option numbers the commands treat specially.
enum : uint16_t {
    OPT_MAC_ADDRESS = 1,
    OPT_PORT_HIDE = 13,
    OPT_PORT_HIDE_CAPABLE = 19,
    OPT_ENABLE_POWER_REDUCTION = 21,
    OPT_PF_BAR2_SIZE = 104,
    OPT_MAX_PF_MSIX_VECT = 108,
    OPT_QG4_RX_MAX_RATE = 128,
    OPT_QG2_RX_MAX_RATE = 129,
    OPT_MF_MODE = 157,
    OPT_MF_CAPABILITY = 160,
    OPT_RDMA_CAPABLE = 161,
    OPT_DRV_LINK_SPEED = 203,
    OPT_FW_LINK_SPEED_D0 = 205,
    OPT_FW_LINK_SPEED_D3 = 210,
    OPT_LINK_TRAINING = 214,
    OPT_AUTODETECT_SPEED_EXCLUDE_MASK = 216,
    OPT_NCSI_OVER_SMBUS = 253,
    OPT_NCSI_OVER_PCIE_VDM = 254,
    OPT_SPDM_MCTP_SMBUS = 272,
    OPT_SPDM_MCTP_PCIEVDM = 273,
    OPT_NETWORK_PORT_MODE = 301,
    OPT_ENABLE_SRIOV = 401,
    OPT_VF_BAR2_SIZE = 403,
    OPT_NUM_VF_PER_PF = 404,
    OPT_NUM_PARTITIONS_PER_PORT = 503,
    OPT_SUPPORT_RDMA = 506,
    OPT_PTP_TSIO_PIN_CFG = 516,
    OPT_PTP_SYNC_IN_FREQ = 517,
    OPT_MH_PORT_BREAKOUT_MODE = 518,
    OPT_CRASH_DUMP_TO_HOST_DDR = 929,
    OPT_COS_PRECEDENCE_ORDER = 938,
    OPT_PF_FOR_HOST_MEM_CHDMP = 944,
    OPT_PERFORMANCE_PROFILE = 1024,
};

// Results of the option commands, and the driver's error codes that mean something to them.
constexpr int32_t OPTION_RESULT_FAILED = 1;
constexpr int32_t OPTION_RESULT_MF_MODE_REFUSED = 2;
constexpr int32_t OPTION_RESULT_NO_ADMIN_RIGHTS = 3;
constexpr int32_t OPTION_RESULT_GENERATION_LACKS_OPTION = 7;
constexpr int32_t DRIVER_ERROR_NO_ADMIN_RIGHTS = 3;
constexpr int32_t DRIVER_ERROR_ADAPTER_BUSY = 16;
constexpr int32_t DRIVER_ERROR_NOT_SUPPORTED_HERE = 0xFFFF;

// The BAR index that the two BAR size options carry as their second index.
constexpr uint16_t OPTION_BAR2_INDEX = 2;

// Virtual-function instance indices.
constexpr uint16_t OPTION_VF_FIRST = 128;
constexpr uint16_t OPTION_VF_LAST = 256;

// The device record of the selector (in the current selection mode): true and the copy, or false.
bool option_find_record(const char* selector, device_record& record);

// True when the function configuration request says the adapter runs multi-host (a failed request: false).
bool option_adapter_is_multi_host(const char* adapter);

// A request for one of the readers: option, instance limit 15, the record's target, get, 1 bit / 1 byte.
void option_reader_request(nvm_option_request& request, const device_record& record, uint16_t option);

// The value of a request's value bytes, little-endian over its length in bytes (at most 8).
uint64_t option_request_value(const nvm_option_request& request);
// The text that getoption prints and saveoptions saves for the two options not written as a number: the MAC
// address (option 1) as "00-0a-f7-11-22-30" and the COS precedence order as its four 2-bit fields, highest first
// ("3:2:1:0"). True with the text in `text` (of `room` bytes); false, `text` untouched, for any other option.
bool option_value_text(const nvm_option_request& request, char* text, size_t room);

// Reads the adapter's port configuration (option 301) and gives its port count: 0; -49 no such device; 10 no
// administrative rights; -1 a configuration without a port count; another status of the read.
[[nodiscard]] int32_t qrel_nvm_check_admin_privilege(const char* device, int8_t& port_count);
// The function count of the device's adapter; always 0 (the count is left as it was without a record or row).
[[nodiscard]] int32_t qrel_nvm_get_active_pf_count(const char* device, const cli_option_block& block, uint32_t& count,
                                     bool print);
// Reads a one-byte option (19 or 160) of the device; the byte is stored only when the read succeeds.
void qrel_nvm_get_option_value(nvm_option_request* request, const char* device, uint8_t& value);

// The functions of the adapter whose VF count exceeds 8 (at most 16 listed; `count` counts them all).
bool qrelnvm_get_vfs_greater_than_eight_per_pf(const char* device, const nvm_option_request* request, void* unused,
                                               uint32_t& count, uint32_t functions[16]);
// True when switching the request's mode to a partitioned one would exceed the adapter's VF maximum.
bool qrelnvm_is_max_num_vf_per_pfs_configured(const char* device, const nvm_option_request* request, void* unused,
                                              uint32_t& total);

// The set pre-checks (and the extra index of the BAR size options); 0 lets the command go on.
[[nodiscard]] int32_t qrelnvm_validate_nvm_option_value(const char* device, nvm_option_request* request,
                                          const cli_option_block& block);
