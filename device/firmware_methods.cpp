#include "device/firmware_methods.h"

#include <cstdlib>
#include <memory>

#include "device/wmi_helper.h"
#include "common/log.h"
#include "image/status_codes.h"

namespace {
constexpr int32_t FAILED = HVCRETVAL_DEVICE_DRIVER_INTERFACE_FAILURE;
const char16_t* const NVRAM = u"HLVN_NVRAMAccess";
constexpr uint32_t SYNC_ALL_IMAGES = 0x8000003F;
constexpr uint32_t FUNC_QCFG_BYTE = 43;
constexpr uint32_t RESET_TIME_UNIT_MS = 100;
}  // namespace

int32_t qrel_nvm_check_processor_type(int32_t value) {
    switch (value) {
        case 0: case 1: case 2: case 3: case 6: return value;
        default: return HVCRETVAL_INVALID_TYPE_PARAMETER;
    }
}

int32_t qrel_nvm_query_fw_status(const char* adapter, int32_t processor_type, uint32_t unused, uint8_t& reset_type) {
    if (qrel_nvm_check_processor_type(processor_type) == HVCRETVAL_INVALID_TYPE_PARAMETER)
        return HVCRETVAL_INVALID_TYPE_PARAMETER;
    WmiMethodCall call(adapter, NVRAM, u"QueryFwStatus");
    if (call.begin() != 0) return FAILED;
    if (!wmi_put_u8(call.in(), u"processor_type", static_cast<uint8_t>(processor_type))) return FAILED;
    const int32_t status = call.execute(WMI_ERROR_NEGATED);
    if (status != 0) return status;
    uint8_t value = 0;
    if (!wmi_get_u8(call.out(), u"reset_type", value)) return FAILED;
    reset_type = value;
    return 0;
}

int32_t qrel_nvm_reset_fw(const char* adapter, uint8_t reset_flag) {
    WmiMethodCall call(adapter, NVRAM, u"ResetFw");
    if (call.begin() != 0) return FAILED;
    if (!wmi_put_u8(call.in(), u"processor_type", 6) || !wmi_put_u8(call.in(), u"reset_type", 1) ||
        !wmi_put_u8(call.in(), u"reset_flag", reset_flag))
        return FAILED;
    return call.execute(WMI_ERROR_NEGATED);
}

int32_t qrel_nvm_issue_fw_reset(const char* adapter, uint32_t domain, uint32_t bus, uint32_t device,
                                uint32_t function, uint8_t reset_flag) {
    return qrel_nvm_reset_fw(adapter, reset_flag);
}

int32_t qrel_nvm_get_fw_health_status(const char* adapter, uint32_t& status) {
    // The method runs with no in-parameter object at all.
    WmiHelper helper(WMI_NAMESPACE);
    if (!helper.IsConnected()) return FAILED;
    std::unique_ptr<ClassObject> out;
    if (!helper.ExecMethod(NVRAM, adapter, u"GetFwHealthStatus", nullptr, out))
        return wmi_method_failure(adapter, u"GetFwHealthStatus", WMI_ERROR_UNCHANGED);
    uint32_t value = 0;
    if (!wmi_get_u32(out.get(), u"FwHealthStatus", value)) return FAILED;
    qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_DEBUG, "FW health status = 0x%x\n", value);
    status = value;
    return 0;
}

int32_t qrel_nvm_sync_fw_images(const char* adapter, uint32_t& status) {
    WmiMethodCall call(adapter, NVRAM, u"SyncFwImages");
    if (call.begin() != 0) return FAILED;
    if (!wmi_put_u32(call.in(), u"sync_actions", SYNC_ALL_IMAGES)) return FAILED;
    const int32_t result = call.execute(WMI_ERROR_UNCHANGED);
    if (result != 0) return result;
    uint32_t value = 0;
    if (!wmi_get_u32(call.out(), u"sync_status", value)) return FAILED;
    qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_DEBUG, "sync_status = 0x%x\n", value);
    status = value;
    return 0;
}

int32_t qrel_nvm_factory_defaults(const char* adapter, uint8_t mode, uint8_t& result) {
    WmiMethodCall call(adapter, NVRAM, u"FactoryDefaults");
    if (call.begin() != 0) return FAILED;
    if (!wmi_put_u8(call.in(), u"mode", mode)) return FAILED;
    const int32_t status = call.execute(WMI_ERROR_UNCHANGED);
    if (status != 0) return status;
    uint8_t value = 0;
    if (!wmi_get_u8(call.out(), u"result", value)) return FAILED;
    result = value;
    return 0;
}

int32_t qrel_nvm_get_fw_reset_count(const char* adapter, uint32_t domain, uint32_t bus, uint32_t device,
                                    uint32_t function, uint32_t& count) {
    const WmiInstanceRead object(adapter, u"HLVN_FwResetState");
    if (object.status() != 0) return FAILED;
    uint32_t value = 0;
    if (!wmi_get_u32(object.get(), u"fw_reset_cnt", value)) return FAILED;
    count = value;
    return 0;
}

int32_t qrel_nvm_get_fw_reset_times(const char* adapter, uint32_t domain, uint32_t bus, uint32_t device,
                                    uint32_t function, uint32_t& minimum_wait, uint32_t& maximum_wait) {
    const WmiInstanceRead object(adapter, u"HLVN_FwResetState");
    if (object.status() != 0) return FAILED;
    uint32_t normal = 0, bailout = 0;
    if (!wmi_get_u32(object.get(), u"normal_func_wait_period", normal) ||
        !wmi_get_u32(object.get(), u"max_bailout_time_after_reset", bailout))
        return FAILED;
    minimum_wait = normal * RESET_TIME_UNIT_MS;
    maximum_wait = bailout * RESET_TIME_UNIT_MS;
    return 0;
}

int32_t qrel_nvm_get_func_qcfg_byte(const char* adapter, uint8_t& value) {
    WmiMethodCall call(adapter, u"HLVN_FuncInfo", u"FuncQCfg");
    if (call.begin() != 0) return FAILED;
    const int32_t status = call.execute(WMI_ERROR_UNCHANGED);
    if (status != 0) return status;
    uint32_t length = 0;
    if (!wmi_get_u32(call.out(), u"length", length)) return FAILED;
    if (length == 0) return HVCRETVAL_INVALID_LENGTH_PARAMETER;
    std::unique_ptr<uint8_t, void (*)(void*)> buffer(static_cast<uint8_t*>(std::calloc(length, 1)), std::free);
    if (!buffer) return HVCRETVAL_MALLOC_FAILURE;
    uint32_t received = length;
    if (!wmi_get_bytes(call.out(), u"buffer", buffer.get(), received)) return FAILED;
    // Byte 43 must have arrived; a shorter answer has none.
    if (received <= FUNC_QCFG_BYTE) return HVCRETVAL_INVALID_LENGTH_PARAMETER;
    value = buffer.get()[FUNC_QCFG_BYTE];
    return 0;
}
