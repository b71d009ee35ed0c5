// Resource management (resmgmt): the per-function bandwidth shares, completion vectors and reservation strategy
// kept in internal option rows, read and written three options at a time through the programmatic option access.
#pragma once

#include <cstdint>
#include <vector>

#include "common/argument_table.h"
#include "common/option_block.h"
#include "device/device_record.h"
#include "device/option_request.h"

enum resmgmt_keyword : int {
    RESMGMT_PROFILE = 0,
    RESMGMT_SYMMETRIC = 1,
    RESMGMT_MIN = 2,
    RESMGMT_MAX = 3,
    RESMGMT_ROCE_MAX = 4,
    RESMGMT_MAX_CMPL = 5,
    RESMGMT_STRATEGY = 6,
    RESMGMT_SAVE = 7,
};

// The command, run during the dispatcher's walk; the result is the exit code.
[[nodiscard]] int32_t qrelnvm_invoke_resmgmt(int word_count, const argument_table& words, const char* selector,
                                             cli_option_block& block);

// Gets (2) or sets (1) the option group of one keyword for one function; keyword 1 sets the symmetric set-up.
// Stops at the first failing access and returns its status.
[[nodiscard]] int32_t qrelnvm_apply_resmgmt_strategy(const char* selector, nvm_option_request* request, uint16_t domain,
                                                     uint16_t bus, uint16_t device, uint16_t function,
                                                     uint16_t instance, uint16_t value, int keyword,
                                                     uint16_t operation);
// One group: valid, type (none for the strategy pair) and value options, in that order.
[[nodiscard]] int32_t qrelnvm_set_resmgmt_option_triplet(const char* selector, nvm_option_request* request,
                                                         uint16_t domain, uint16_t bus, uint16_t device,
                                                         uint16_t function, uint16_t instance, uint16_t value,
                                                         const uint16_t options[3], bool strategy_pair,
                                                         uint16_t operation, int keyword);

// The adapter's functions and the access to their groups, shared by the keyword handlers.
struct resmgmt_adapter {
    const char* selector = "";
    std::vector<device_record*> pfs;  // the records of the adapter, in record order
    int pf_count = 0;                 // the adapter table's function count
};

// Reads (into `number`, the value option's unsigned little-endian value) or sets one group of PF `pf`.
[[nodiscard]] int32_t resmgmt_group_get(const resmgmt_adapter& a, size_t pf, int keyword, uint32_t& number);
[[nodiscard]] int32_t resmgmt_group_set(const resmgmt_adapter& a, size_t pf, int keyword, uint16_t value);
// Commits the NVM for PF `pf`.
[[nodiscard]] int32_t resmgmt_commit(const resmgmt_adapter& a, size_t pf);
// rdma_capable (device-wide) and support_rdma of PF `pf`, as their first value byte.
[[nodiscard]] int32_t resmgmt_read_rdma(const resmgmt_adapter& a, size_t pf, bool capable_row, uint32_t& number);
// "maximal", "minimal", "minimal-static" or "unknown".
const char* resmgmt_strategy_name(uint32_t code);
