// The pre-checks of setoption: values that must fit the adapter as it is configured now.
#include <cstdio>
#include <cstring>
#include <string>

#include "config/option_device.h"
#include "config/option_parse.h"
#include "device/device_info.h"
#include "device/firmware_methods.h"
#include "device/option_methods.h"
#include "device/adapter_pfs.h"
#include "device/selection.h"
#include "common/log.h"
#include "image/status_codes.h"

namespace {

constexpr int32_t RECORD_NOT_FOUND = 13;
constexpr int32_t REFUSED = 1;
constexpr int32_t REFUSED_BY_CONFIGURATION = 16;
constexpr uint32_t MAX_RDMA_FUNCTIONS = 4;

void both(const char* text) {
    std::fputs(text, stderr);
    qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR, "%s", text);
}

int32_t check_support_rdma(const char* device, const nvm_option_request& request, const cli_option_block& block,
                           uint32_t generation) {
    if (generation >= 6 || request.numeric_value == 0) return 0;
    uint32_t count = 0;
    (void)qrel_nvm_get_active_pf_count(device, block, count, true);  // a failed count stays 0: nothing to check
    if (count == 0) return 0;
    nvm_option_request read{};
    if (qrel_nvm_fill_option_target(device, selection_mode, read) != 0) {
        std::fputs("specified device not found\n", stderr);
        return HVCRETVAL_NO_SUPPORTED_DEVICES_FOUND;
    }
    device_record record;
    option_find_record(device, record);
    read.option_num = OPT_SUPPORT_RDMA;
    read.operation = NVM_OPTION_GET;
    read.length_bits = 1;
    read.length_bytes = 1;
    read.dimensions = 1;
    uint32_t enabled = 0;
    for (uint32_t f = 0; f < count; ++f) {
        read.index[0] = static_cast<uint16_t>(f);
        std::memset(read.value, 0, sizeof read.value);
        if (qrel_nvm_get_option(record.adapter_name, read) == 0 && read.value[0] != 0) ++enabled;
    }
    if (enabled > MAX_RDMA_FUNCTIONS - 1) {
        std::printf("Cannot enable RDMA on this function, because this will exceed maximum number of RDMA functions "
                    "(4).\n");
        return REFUSED_BY_CONFIGURATION;
    }
    return 0;
}

// Older generations: the VF maximum of a function follows from the ports and the functions per port.
int32_t check_vfs_older(const char* device, const nvm_option_request& request) {
    const uint32_t value = request.numeric_value;
    if (value > 128) {
        std::printf("Invalid value provided. Maximum value for this adapter is 128\n");
        return REFUSED_BY_CONFIGURATION;
    }
    int8_t ports = 0;
    const int32_t status = qrel_nvm_check_admin_privilege(device, ports);
    if (status != 0 || ports == 0) {
        std::printf("Failed to execute command\n");
        // A configuration without ports cannot take VFs either.
        return status != 0 ? status : REFUSED;
    }
    device_record self;
    option_find_record(device, self);
    const uint32_t wanted = request.index[0] >= 8 ? request.index[0] - 8u : request.index[0];
    const device_record* match = nullptr;
    for (int i = 0; i < g_device_count; ++i) {
        const device_record& r = g_device_records[i];
        if (r.domain == self.domain && r.bus == self.bus && r.device == self.device && r.function == wanted) {
            match = &r;
            break;
        }
    }
    uint8_t per_port = 0;
    if (match != nullptr) {
        const int32_t read = qrel_nvm_get_func_qcfg_byte(match->adapter_name, per_port);
        if (read != 0) {
            std::printf("Failed to execute command\n");
            return read;
        }
    }
    if (match == nullptr || per_port == 0) {
        std::printf("Failed to get port pf count\n");
        return REFUSED;
    }
    const uint32_t maximum = (128u / static_cast<uint32_t>(ports)) / per_port;
    if (value > maximum) {
        std::printf("Invalid value provided. Max %d VF's can be configured on this PF\n", static_cast<int>(maximum));
        return REFUSED_BY_CONFIGURATION;
    }
    return 0;
}

// Generation 8 and later: the VFs of all the adapter's functions share one maximum.
int32_t check_vfs_newer(const char* device, nvm_option_request& request) {
    device_record record;
    option_find_record(device, record);
    const uint32_t functions = static_cast<uint32_t>(qrel_nvm_adapter_pf_count(record.adapter_key));
    const nvm_option_request saved = request;
    uint32_t sum = 0;
    for (uint32_t f = 0; f < functions; ++f) {
        if (f == saved.index[0]) continue;
        request.operation = NVM_OPTION_GET;
        request.index[0] = static_cast<uint16_t>(f);
        request.length_bits = 16;
        request.length_bytes = 2;
        std::memset(request.value, 0, sizeof request.value);
        const int32_t status = qrel_nvm_get_option(record.adapter_name, request);
        if (status != 0) {
            std::printf("Failed to read number of active VF's\n");
            request = saved;
            return status;
        }
        sum += static_cast<uint32_t>(option_request_value(request));
    }
    request = saved;
    if (saved.numeric_value + sum > 256) {
        std::printf("Invalid value provided. Sum of VF's for all the active PF's exceeds %d\n", 256);
        return REFUSED_BY_CONFIGURATION;
    }
    return 0;
}

int32_t check_num_vf_per_pf(const char* device, nvm_option_request& request, uint32_t generation) {
    if (request.numeric_value % 8 != 0) {
        std::printf("Invalid value provided. Value should be multiples of 8\n");
        return REFUSED_BY_CONFIGURATION;
    }
    return generation < 8 ? check_vfs_older(device, request) : check_vfs_newer(device, request);
}

// A one-byte capability option of the adapter; a failed read counts as not capable (0).
uint8_t read_capability(const char* device, uint16_t option) {
    device_record record;
    option_find_record(device, record);
    nvm_option_request request;
    option_reader_request(request, record, option);
    uint8_t value = 0;
    qrel_nvm_get_option_value(&request, device, value);
    return value;
}

int32_t check_port_hide(const char* device, const nvm_option_request& request) {
    if (read_capability(device, OPT_PORT_HIDE_CAPABLE) == 0) {
        both("port hide configuration is not supported on this hardware\n");
        return REFUSED;
    }
    int8_t ports = 0;
    const int32_t status = qrel_nvm_check_admin_privilege(device, ports);
    if (status != 0) return status;
    if (ports == 2 && request.numeric_value > 1) {
        std::printf("Invalid value provided. Please run optionhelp for supported values\n");
        return REFUSED;
    }
    if (ports == 1) {
        std::printf("port hide configuration is not supported on this hardware\n");
        return REFUSED;
    }
    return 0;
}

int32_t check_mf_mode(const char* device) {
    if (read_capability(device, OPT_MF_CAPABILITY) != 0) return 0;
    both("MF mode configuration is not supported on this hardware\n");
    return REFUSED;
}

int32_t check_link_speed(const char* device, const nvm_option_request& request) {
    if (request.numeric_value == 0) return 0;
    device_record record;
    option_find_record(device, record);
    uint16_t speeds = 0;
    uint16_t pam4 = 0;
    const int32_t status = qrel_nvm_get_supported_speeds(record.adapter_name, speeds, pam4);
    if (status != 0) {
        both("Failed to get FW supported speeds\n");
        return status;
    }
    struct speed_bit {
        bool pam4;
        uint16_t bit;
        const char* name;
    };
    static const speed_bit order[] = {
        {false, 0x08, "1G"},       {false, 0x40, "10G"},       {false, 0x100, "25G"},
        {false, 0x200, "40G"},     {false, 0x400, "50G"},      {false, 0x800, "100G"},
        {true, 0x1, "50G_PAM4"},   {true, 0x2, "100G_PAM4"},   {true, 0x4, "200G_PAM4"},
        {false, 0x20, "2.5G"},     {false, 0x02, "100M"},
    };
    char name[80] = {};
    if (qrelnvm_get_option_value_name(&request, name, sizeof name) != 0) {
        std::printf("Failed to get list of supported speeds\n");
        return REFUSED;
    }
    std::string listed;
    for (const speed_bit& s : order) {
        if (((s.pam4 ? pam4 : speeds) & s.bit) == 0) continue;
        if (std::strcmp(name, s.name) == 0) return 0;
        if (!listed.empty()) listed += ", ";
        listed += s.name;
    }
    std::fprintf(stderr, "Failed to set given speed. FW supported speeds is %s\n", listed.c_str());
    qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR, "Failed to set given speed. FW supported speeds is %s\n",
                listed.c_str());
    return REFUSED;
}

int32_t check_partitions(const char* device, const nvm_option_request& request) {
    int8_t ports = 0;
    const int32_t status = qrel_nvm_check_admin_privilege(device, ports);
    if (status != 0) return status;
    uint32_t limit = 0;
    if (ports == 4) limit = 4;
    if (ports == 2) limit = 8;
    if (ports == 1) limit = 16;
    if (limit != 0 && request.numeric_value > limit) {
        std::printf("Invalid value provided. Valid value is 1 to %d for the current configuration\n",
                    static_cast<int>(limit));
        return REFUSED_BY_CONFIGURATION;
    }
    return 0;
}

}  // namespace

int32_t qrelnvm_validate_nvm_option_value(const char* device, nvm_option_request* request,
                                          const cli_option_block& block) {
    uint32_t generation = 0;
    qrel_nvm_get_device_kind(device, generation);
    device_record record;
    if (!option_find_record(device, record)) return RECORD_NOT_FOUND;
    int32_t secure_status = 0;
    if ((request->row_flags & 0x20) != 0) secure_status = qrel_nvm_check_secure_mode(device);
    if (request->option_num == OPT_VF_BAR2_SIZE || request->option_num == OPT_PF_BAR2_SIZE) {
        request->index[1] = OPTION_BAR2_INDEX;
        ++request->dimensions;
    }
    if (request->operation != NVM_OPTION_SET) return secure_status;
    switch (request->option_num) {
        case OPT_SUPPORT_RDMA: return check_support_rdma(device, *request, block, generation);
        case OPT_NUM_VF_PER_PF: return check_num_vf_per_pf(device, *request, generation);
        case OPT_MAX_PF_MSIX_VECT: {
            const uint32_t maximum = generation == 2 || generation == 3 ? 470 : 512;
            if (request->numeric_value > maximum) {
                std::printf("Invalid value provided: Max MSI-X supported for this device is %d\n",
                            static_cast<int>(maximum));
                return REFUSED;
            }
            return 0;
        }
        case OPT_PORT_HIDE: return check_port_hide(device, *request);
        case OPT_MF_MODE: return check_mf_mode(device);
        case OPT_DRV_LINK_SPEED:
        case OPT_FW_LINK_SPEED_D0:
        case OPT_FW_LINK_SPEED_D3: return check_link_speed(device, *request);
        case OPT_NUM_PARTITIONS_PER_PORT: return check_partitions(device, *request);
        default: return 0;
    }
}
