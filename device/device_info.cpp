#include "device/device_info.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/byte_order.h"
#include "device/fmsg_requests.h"
#include "device/wmi_helper.h"
#include "common/log.h"
#include "image/status_codes.h"
#include "platform/text_codec.h"

namespace {
constexpr int32_t FAILED = HVCRETVAL_DEVICE_DRIVER_INTERFACE_FAILURE;
constexpr uint32_t PCIE_STATS_LENGTH = 96;
constexpr uint32_t VER_FLAGS_OFFSET = 24;
constexpr uint32_t FID_VALID_OFFSET = 175;
constexpr uint32_t FW_VERSION_OFFSET = 12;


// Runs CoredumpVerGet and hands back its buffer, zeroed before the bytes that arrived.
int32_t read_version_buffer(const char* adapter, std::vector<uint8_t>& buffer) {
    WmiMethodCall call(adapter, u"HLVN_FwCoredump", u"CoredumpVerGet");
    if (call.begin() != 0) return FAILED;
    const int32_t status = call.execute(WMI_ERROR_UNCHANGED);
    if (status != 0) return status;
    uint32_t length = 0;
    if (!wmi_get_u32(call.out(), u"length", length)) return FAILED;
    buffer.assign(length, 0);
    uint32_t received = length;
    if (!wmi_get_bytes(call.out(), u"buffer", buffer.data(), received)) return FAILED;
    buffer.resize(received);
    return 0;
}

// A register read of one of the three spaces.
int32_t read_register(const char* adapter, const char16_t* method, uint32_t offset, uint32_t& value) {
    WmiMethodCall call(adapter, u"HLVN_HwDeviceAccess", method);
    if (call.begin() != 0) return FAILED;
    if (!wmi_put_u32(call.in(), u"offset", offset)) return FAILED;
    const int32_t status = call.execute(WMI_ERROR_UNCHANGED);
    if (status != 0) return status;
    uint32_t v = 0;
    if (!wmi_get_u32(call.out(), u"value", v)) return FAILED;
    value = v;
    return 0;
}

const char16_t* const POWER_WORD_NAMES[BACKUP_POWER_WORDS] = {
    u"bkup_power_info_ver", u"load_milli_watt",   u"bkup_time_milli_seconds",
    u"platform_bkup_power_count", u"bkup_power_status", u"bkup_power_charge_time"};
}  // namespace

int32_t qrel_nvm_get_secure_mode(const char* adapter, bool& enabled) {
    const WmiInstanceRead object(adapter, u"HLVN_DeviceInfo");
    if (object.status() != 0) return FAILED;
    bool value = false;
    if (!wmi_get_bool(object.get(), u"secure_mode_enabled", value)) return FAILED;
    enabled = value;
    return 0;
}

int32_t qrel_nvm_get_ver_flags(const char* adapter, uint8_t& bit15_flag, uint8_t& bit0_flag) {
    std::vector<uint8_t> buffer;
    const int32_t status = read_version_buffer(adapter, buffer);
    if (status != 0) return status;
    if (buffer.size() < VER_FLAGS_OFFSET + 4) return HVCRETVAL_INVALID_DATA_LENGTH;
    const uint32_t flags = le32_at(buffer.data() + VER_FLAGS_OFFSET);
    if (flags & 0x8000u) bit15_flag = 1;
    if (flags & 0x1u) bit0_flag = 1;
    return 0;
}

int32_t qrel_nvm_check_fid_ver_get(const char* adapter, uint32_t domain, uint32_t bus, uint32_t device,
                                   uint32_t function_id) {
    std::vector<uint8_t> buffer;
    const int32_t status = read_version_buffer(adapter, buffer);
    if (status != 0) return status;
    if (buffer.size() <= FID_VALID_OFFSET) return HVCRETVAL_INVALID_DATA_LENGTH;
    qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_DEBUG, "FID (0x%x) VER_GET success and valid bit (0x%x)\n", function_id,
                static_cast<unsigned>(buffer[FID_VALID_OFFSET]));
    return 0;
}

int32_t qrel_nvm_get_fw_version_str(const char* adapter, char* text) {
    std::vector<uint8_t> buffer;
    const int32_t status = read_version_buffer(adapter, buffer);
    if (status != 0) return status;
    if (buffer.size() < FW_VERSION_OFFSET + 4) return HVCRETVAL_INVALID_DATA_LENGTH;
    const uint8_t* v = buffer.data() + FW_VERSION_OFFSET;
    std::snprintf(text, 32, "%d.%d.%d.%d", v[0], v[1], v[2], v[3]);
    return 0;
}

int32_t qrel_nvm_get_device_temperature(const char* adapter, uint32_t, uint32_t, uint32_t, uint32_t,
                                        uint8_t* record, size_t capacity, size_t* copied) {
    const WmiInstanceRead object(adapter, u"HLVN_DeviceTemperature");
    if (object.status() != 0) return FAILED;
    uint32_t length = 0;
    if (!wmi_get_u32(object.get(), u"raw_output_length", length)) return FAILED;
    if (length == 0) return HVCRETVAL_INVALID_LENGTH_PARAMETER;
    std::vector<uint8_t> raw(length, 0);
    uint32_t received = length;
    if (!wmi_get_bytes(object.get(), u"raw_output", raw.data(), received)) return FAILED;
    // Only the bytes that arrived, and no more than the caller's record holds.
    const size_t n = received < capacity ? received : capacity;
    std::memcpy(record, raw.data(), n);
    if (copied != nullptr) *copied = n;
    return 0;
}

int32_t qrel_nvm_get_pkg_version(const char* adapter, char* text, size_t capacity) {
    const WmiInstanceRead object(adapter, u"HLVN_NVRAMPackage");
    if (object.status() != 0) return FAILED;
    std::u16string wide;
    if (!wmi_get_string(object.get(), u"Version", wide)) return FAILED;
    std::string utf8;
    if (!platform::wide_to_utf8_strict(wide, utf8) || utf8.empty() || capacity == 0) return HVCRETVAL_FAILURE;
    const size_t n = utf8.size() < capacity - 1 ? utf8.size() : capacity - 1;
    std::memcpy(text, utf8.data(), n);
    text[n] = '\0';
    return 0;
}

int32_t qrel_nvm_get_provisioned_state(const char* adapter, uint8_t* record) {
    const WmiInstanceRead object(adapter, u"HLVN_ProvisionedState");
    if (object.status() != 0) return FAILED;
    uint8_t valid = 0, slots = 0;
    if (!wmi_get_u8(object.get(), u"state_valid", valid) || !wmi_get_u8(object.get(), u"slot_status", slots))
        return FAILED;
    std::memset(record, 0, PROVISIONED_STATE_SIZE);
    record[8] = valid;
    record[9] = slots;
    return 0;
}

int32_t qrel_nvm_get_backup_power(const char* adapter, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t* words) {
    WmiMethodCall call(adapter, u"HLVN_FwPowerOption", u"GetPowerInformation");
    if (call.begin() != 0) return FAILED;
    const int32_t status = call.execute(WMI_ERROR_UNCHANGED);
    if (status != 0) return status;
    for (size_t i = 0; i < BACKUP_POWER_WORDS; ++i) {
        uint32_t value = 0;
        if (!wmi_get_u32(call.out(), POWER_WORD_NAMES[i], value)) return FAILED;
        words[i] = value;
    }
    return 0;
}

int32_t qrel_nvm_set_backup_power(const char* adapter, uint32_t, uint32_t, uint32_t, uint32_t,
                                  const uint32_t* words) {
    WmiMethodCall call(adapter, u"HLVN_FwPowerOption", u"SetPowerInformation");
    if (call.begin() != 0) return FAILED;
    for (size_t i = 0; i < BACKUP_POWER_WORDS; ++i)
        if (!wmi_put_u32(call.in(), POWER_WORD_NAMES[i], words[i])) return FAILED;
    return call.execute(WMI_ERROR_UNCHANGED);
}

int32_t qrel_nvm_get_supported_speeds(const char* adapter, uint16_t& speeds, uint16_t& pam4_speeds) {
    const WmiInstanceRead object(adapter, u"HLVN_PhyConfig");
    if (object.status() != 0) return FAILED;
    uint32_t nrz = 0, pam4 = 0;
    if (!wmi_get_u32(object.get(), u"SupportedSpeeds", nrz) || !wmi_get_u32(object.get(), u"SupportedPam4Speeds", pam4))
        return FAILED;
    speeds = static_cast<uint16_t>(nrz);
    pam4_speeds = static_cast<uint16_t>(pam4);
    return 0;
}

int32_t qrel_nvm_query_pcie_stats(const char* adapter, uint32_t, uint32_t, uint32_t, uint32_t,
                                  uint32_t& word_count, uint64_t* counters) {
    WmiMethodCall call(adapter, u"HLVN_ExtendedStats", u"QueryPcieStats");
    if (call.begin() != 0) return FAILED;
    if (!wmi_put_u32(call.in(), u"pcie_qstats_length", PCIE_STATS_LENGTH)) return FAILED;
    const int32_t status = call.execute(WMI_ERROR_UNCHANGED);
    if (status != 0) return status;
    uint32_t length = 0;
    if (!wmi_get_u32(call.out(), u"pcie_qstats_length", length) || length == 0) return FAILED;
    // Only the counters are kept: however long the driver says its answer is, no more is taken.
    std::vector<uint8_t> buffer(length < PCIE_STATS_LENGTH ? length : PCIE_STATS_LENGTH, 0);
    uint32_t received = static_cast<uint32_t>(buffer.size());
    if (!wmi_get_bytes(call.out(), u"buffer", buffer.data(), received)) return FAILED;
    // The twelve counters are read only from bytes that arrived.
    if (received < PCIE_STATS_LENGTH) return HVCRETVAL_INVALID_DATA_LENGTH;
    for (size_t i = 0; i < PCIE_COUNTER_COUNT; ++i) counters[i] = le64_at(buffer.data() + 8 * i);
    word_count = length / 4;
    return 0;
}

int32_t qrel_nvm_read_hw_reg(const char* adapter, uint32_t tagged_address, uint32_t& value) {
    const uint32_t offset = tagged_address & ~3u;
    switch (tagged_address & 3u) {
        case 0: return read_register(adapter, u"PCICfgRead32", offset, value);
        case 1: return read_register(adapter, u"ReadReg32", offset, value);
        default: return read_register(adapter, u"Bar0Read32", offset, value);
    }
}

int32_t qrel_nvm_read_fw_reg_by_ptr(const char* adapter, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t& value) {
    constexpr size_t RESPONSE_SIZE = 208;
    constexpr size_t ADDRESS_OFFSET = 200;
    uint8_t request[FMSG_SHORT_REQUEST_LENGTH] = {};
    qrel_nvm_fill_fmsg_header(request, FMSG_ERROR_RECOVERY_QCFG, 0);
    uint8_t response[RESPONSE_SIZE] = {};
    const int32_t status = qrel_nvm_send_fmsg_checked(adapter, request, sizeof request, response, sizeof response,
                                                      ADDRESS_OFFSET + 4, FMSG_ERROR_RECOVERY_QCFG);
    if (status != 0) return status;
    const uint32_t address = le32_at(response + ADDRESS_OFFSET);
    if (address == 0) return 0;
    return qrel_nvm_read_hw_reg(adapter, address, value);
}
