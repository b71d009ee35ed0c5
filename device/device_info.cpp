#include "device/device_info.h"

#include <memory>

#include "device/wmi_helper.h"
#include "image/status_codes.h"

int32_t qrel_nvm_get_secure_mode(const char* adapter, bool& enabled) {
    std::unique_ptr<ClassObject> object;
    if (wmi_read_instance(adapter, u"HLVN_DeviceInfo", object) != 0) return HVCRETVAL_DEVICE_DRIVER_INTERFACE_FAILURE;
    bool value = false;
    if (!wmi_get_bool(object.get(), u"secure_mode_enabled", value)) return HVCRETVAL_DEVICE_DRIVER_INTERFACE_FAILURE;
    enabled = value;
    return 0;
}
