// The option groups of resource management and their access through the programmatic option access.
#include <cstring>

#include "config/option_commands.h"
#include "config/option_device.h"
#include "config/resmgmt.h"

namespace {

constexpr uint16_t OP_SET = NVM_OPTION_SET;
constexpr uint16_t OP_GET = NVM_OPTION_GET;
constexpr uint16_t OP_COMMIT = 0;

// valid, type, value option of each keyword's group; the strategy pair has no type option.
const uint16_t MIN_GROUP[3] = {806, 805, 804};
const uint16_t MAX_GROUP[3] = {809, 808, 807};
const uint16_t ROCE_MAX_GROUP[3] = {812, 811, 810};
const uint16_t MAX_CMPL_GROUP[3] = {803, 802, 801};
const uint16_t STRATEGY_PAIR[3] = {815, 0, 813};

const uint16_t* group_of(int keyword) {
    switch (keyword) {
        case RESMGMT_MIN:
            return MIN_GROUP;
        case RESMGMT_MAX:
            return MAX_GROUP;
        case RESMGMT_ROCE_MAX:
            return ROCE_MAX_GROUP;
        case RESMGMT_MAX_CMPL:
            return MAX_CMPL_GROUP;
        case RESMGMT_STRATEGY:
            return STRATEGY_PAIR;
        default:
            return nullptr;
    }
}

// Each access starts from a cleared request, so that no byte of an earlier read can show in a later value.
int32_t access(const char* selector, nvm_option_request* request, uint16_t option, uint16_t domain, uint16_t bus,
               uint16_t device, uint16_t function, uint16_t instance, uint16_t value, uint16_t operation) {
    std::memset(request, 0, sizeof *request);
    return qrel_nvm_access_option(selector, request, option, domain, bus, device, function, instance, value, operation,
                                  false);
}

}  // namespace

int32_t qrelnvm_set_resmgmt_option_triplet(const char* selector, nvm_option_request* request, uint16_t domain,
                                           uint16_t bus, uint16_t device, uint16_t function, uint16_t instance,
                                           uint16_t value, const uint16_t options[3], bool strategy_pair,
                                           uint16_t operation, int keyword) {
    const bool set = operation == OP_SET;
    int32_t status =
        access(selector, request, options[0], domain, bus, device, function, instance, set ? 1 : 0, operation);
    if (status != 0) return status;
    if (!strategy_pair) {
        const uint16_t type = keyword == RESMGMT_MAX_CMPL ? 0 : 1;
        status =
            access(selector, request, options[1], domain, bus, device, function, instance, set ? type : 0, operation);
        if (status != 0) return status;
    }
    uint16_t stored = value;
    if (set && !strategy_pair && keyword != RESMGMT_MAX_CMPL)
        stored = static_cast<uint16_t>((value & 0xFF) * 100 + (value >> 8));
    return access(selector, request, options[2], domain, bus, device, function, instance, set ? stored : 0, operation);
}

int32_t qrelnvm_apply_resmgmt_strategy(const char* selector, nvm_option_request* request, uint16_t domain, uint16_t bus,
                                       uint16_t device, uint16_t function, uint16_t instance, uint16_t value,
                                       int keyword, uint16_t operation) {
    if (keyword == RESMGMT_SYMMETRIC) {
        for (int k : {RESMGMT_MIN, RESMGMT_MAX, RESMGMT_ROCE_MAX}) {
            const int32_t status = qrelnvm_set_resmgmt_option_triplet(
                selector, request, domain, bus, device, function, instance, value, group_of(k), false, operation, k);
            if (status != 0) return status;
        }
        return qrelnvm_set_resmgmt_option_triplet(selector, request, domain, bus, device, function, instance, 0,
                                                  STRATEGY_PAIR, true, operation, RESMGMT_STRATEGY);
    }
    const uint16_t* group = group_of(keyword);
    if (group == nullptr) return 0;
    return qrelnvm_set_resmgmt_option_triplet(selector, request, domain, bus, device, function, instance, value, group,
                                              keyword == RESMGMT_STRATEGY, operation, keyword);
}

namespace {
int32_t group_access(const resmgmt_adapter& a, size_t pf, int keyword, uint16_t value, uint16_t operation,
                     nvm_option_request& request) {
    const device_record& r = *a.pfs[pf];
    return qrelnvm_apply_resmgmt_strategy(a.selector, &request, static_cast<uint16_t>(r.domain),
                                          static_cast<uint16_t>(r.bus), static_cast<uint16_t>(r.device),
                                          static_cast<uint16_t>(r.function), static_cast<uint16_t>(pf), value, keyword,
                                          operation);
}
}  // namespace

int32_t resmgmt_group_get(const resmgmt_adapter& a, size_t pf, int keyword, uint32_t& number) {
    nvm_option_request request{};
    number = 0;
    const int32_t status = group_access(a, pf, keyword, 0, OP_GET, request);
    if (status == 0) number = static_cast<uint32_t>(option_request_value(request));
    return status;
}

int32_t resmgmt_group_set(const resmgmt_adapter& a, size_t pf, int keyword, uint16_t value) {
    nvm_option_request request{};
    return group_access(a, pf, keyword, value, OP_SET, request);
}

int32_t resmgmt_commit(const resmgmt_adapter& a, size_t pf) {
    nvm_option_request request{};
    const device_record& r = *a.pfs[pf];
    return qrel_nvm_access_option(a.selector, &request, 0, static_cast<uint16_t>(r.domain),
                                  static_cast<uint16_t>(r.bus), static_cast<uint16_t>(r.device),
                                  static_cast<uint16_t>(r.function), static_cast<uint16_t>(pf), 0, OP_COMMIT, false);
}

int32_t resmgmt_read_rdma(const resmgmt_adapter& a, size_t pf, bool capable_row, uint32_t& number) {
    nvm_option_request request{};
    const device_record& r = *a.pfs[pf];
    number = 0;
    const int32_t status = qrel_nvm_access_option(
        a.selector, &request, capable_row ? OPT_RDMA_CAPABLE : OPT_SUPPORT_RDMA, static_cast<uint16_t>(r.domain),
        static_cast<uint16_t>(r.bus), static_cast<uint16_t>(r.device), static_cast<uint16_t>(r.function),
        static_cast<uint16_t>(pf), 0, OP_GET, capable_row);
    if (status == 0) number = request.value[0];
    return status;
}

const char* resmgmt_strategy_name(uint32_t code) {
    switch (code) {
        case 0:
            return "maximal";
        case 1:
            return "minimal";
        case 2:
            return "minimal-static";
        default:
            return "unknown";
    }
}
