#include "device/device_info_speeds.h"

#include <memory>

#include "device/wmi_helper.h"
#include "image/status_codes.h"

int32_t qrel_nvm_get_supported_speeds(const char* adapter, uint16_t& speeds, uint16_t& pam4_speeds) {
    std::unique_ptr<ClassObject> object;
    if (wmi_read_instance(adapter, u"HLVN_PhyConfig", object) != 0) return HVCRETVAL_DEVICE_DRIVER_INTERFACE_FAILURE;
    uint32_t nrz = 0;
    uint32_t pam4 = 0;
    if (!wmi_get_u32(object.get(), u"SupportedSpeeds", nrz) || !wmi_get_u32(object.get(), u"SupportedPam4Speeds", pam4))
        return HVCRETVAL_DEVICE_DRIVER_INTERFACE_FAILURE;
    speeds = static_cast<uint16_t>(nrz);
    pam4_speeds = static_cast<uint16_t>(pam4);
    return 0;
}
