// Staging a package in the update item and asking the firmware to install it.
#include <ctime>

#include "device/nvm_methods.h"
#include "device/wmi_helper.h"
#include "image/status_codes.h"
#include "platform/clock.h"

namespace {
constexpr int32_t FAILED = HVCRETVAL_DEVICE_DRIVER_INTERFACE_FAILURE;

// The update item (type 2, ordinal 0, extension 0) takes the image, created when it is missing.
int32_t stage_image(const char* adapter, const uint8_t* image, uint32_t image_length) {
    nvm_dir_entry entry;
    int32_t index = qrel_nvm_find_dir_entry(adapter, NVM_TYPE_UPDATE, 0, 0, &entry);
    if (index == HVCRETVAL_ITEM_NOT_FOUND) {
        index = qrel_nvm_create_dir_entry(adapter, NVM_TYPE_UPDATE, 0, 0, 0, image_length);
    } else if (index >= 0 && entry.length < image_length) {
        return HVCRETVAL_INSUFFICIENT_SPACE;  // the image would run past the staging area
    }
    if (index < 0) return index;
    return qrel_nvm_modify_item(adapter, static_cast<uint16_t>(index), 0, image, image_length);
}
}  // namespace

int32_t qrel_nvm_install_update(const char* adapter, const uint8_t* image, uint32_t image_length,
                                int32_t* problem_item, int32_t* reset_required, uint32_t install_type) {
    const int32_t staged = stage_image(adapter, image, image_length);
    if (staged != 0) return staged;

    WmiHelper helper(WMI_NAMESPACE);
    if (!helper.IsConnected()) return FAILED;
    const time_t now = platform::time_now();
    struct tm utc {};
    if (gmtime_r(&now, &utc) == nullptr) return HVCRETVAL_INVALID_PARAMETER_VALUE;

    {
        std::unique_ptr<ClassObject> in, out;
        if (!helper.GetMethodInParams(u"HLVN_FWTime", u"SetFwTime", in)) return FAILED;
        if (!wmi_put_u16(in.get(), u"time_zone", 0) ||
            !wmi_put_u16(in.get(), u"year", static_cast<uint16_t>(utc.tm_year + 1900)) ||
            !wmi_put_u8(in.get(), u"month", static_cast<uint8_t>(utc.tm_mon + 1)) ||
            !wmi_put_u8(in.get(), u"day", static_cast<uint8_t>(utc.tm_mday)) ||
            !wmi_put_u8(in.get(), u"hour", static_cast<uint8_t>(utc.tm_hour)) ||
            !wmi_put_u8(in.get(), u"minute", static_cast<uint8_t>(utc.tm_min)) ||
            !wmi_put_u8(in.get(), u"second", static_cast<uint8_t>(utc.tm_sec)) ||
            !wmi_put_u8(in.get(), u"millisecond", 0))
            return FAILED;
        if (!helper.ExecMethod(u"HLVN_FWTime", adapter, u"SetFwTime", in.get(), out))
            return wmi_method_failure(adapter, u"SetFwTime", WMI_ERROR_UNCHANGED);
    }

    std::unique_ptr<ClassObject> in, out;
    if (!helper.GetMethodInParams(u"HLVN_NVRAMAccess", u"InstallUpdate", in)) return FAILED;
    if (!wmi_put_u32(in.get(), u"install_type", install_type)) return FAILED;
    if (!helper.ExecMethod(u"HLVN_NVRAMAccess", adapter, u"InstallUpdate", in.get(), out))
        return wmi_method_failure(adapter, u"InstallUpdate", WMI_ERROR_UNCHANGED);
    uint8_t result = 0, problem = 0, reset = 0;
    uint32_t installed_0 = 0, installed_1 = 0;
    if (!wmi_get_u8(out.get(), u"result", result) || !wmi_get_u8(out.get(), u"problem_item", problem) ||
        !wmi_get_u8(out.get(), u"reset_required", reset) || !wmi_get_u32(out.get(), u"installed_items_0", installed_0) ||
        !wmi_get_u32(out.get(), u"installed_items_1", installed_1))
        return FAILED;
    if (problem_item != nullptr) *problem_item = problem;
    if (reset_required != nullptr && reset != 0) *reset_required = 1;
    return result;
}
