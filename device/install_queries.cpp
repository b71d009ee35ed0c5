#include "device/install_queries.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "device/wmi_helper.h"
#include "frontend/log.h"
#include "image/status_codes.h"
#include "platform/text_codec.h"

namespace {
constexpr int32_t FAILED = HVCRETVAL_DEVICE_DRIVER_INTERFACE_FAILURE;
constexpr size_t FID_VALID_OFFSET = 175;
}  // namespace

int32_t qrel_nvm_check_fid_ver_get(const char* adapter, uint32_t, uint32_t, uint32_t, uint32_t function_id) {
    WmiMethodCall call(adapter, u"HLVN_FwCoredump", u"CoredumpVerGet");
    if (call.begin() != 0) return FAILED;
    const int32_t status = call.execute(WMI_ERROR_UNCHANGED);
    if (status != 0) return status;
    uint32_t length = 0;
    if (!wmi_get_u32(call.out(), u"length", length)) return FAILED;
    std::vector<uint8_t> buffer(length, 0);
    uint32_t received = length;
    if (!wmi_get_bytes(call.out(), u"buffer", buffer.data(), received)) return FAILED;
    if (received <= FID_VALID_OFFSET) return HVCRETVAL_INVALID_DATA_LENGTH;
    qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_DEBUG, "FID (0x%x) VER_GET success and valid bit (0x%x)\n", function_id,
                static_cast<unsigned>(buffer[FID_VALID_OFFSET]));
    return 0;
}

int32_t qrel_nvm_get_pkg_version(const char* adapter, char* text, size_t capacity) {
    std::unique_ptr<ClassObject> object;
    if (wmi_read_instance(adapter, u"HLVN_NVRAMPackage", object) != 0) return FAILED;
    std::u16string wide;
    if (!wmi_get_string(object.get(), u"Version", wide)) return FAILED;
    std::string utf8;
    if (!platform::wide_to_utf8_strict(wide, utf8) || utf8.empty() || capacity == 0) return HVCRETVAL_FAILURE;
    const size_t n = utf8.size() < capacity - 1 ? utf8.size() : capacity - 1;
    std::memcpy(text, utf8.data(), n);
    text[n] = '\0';
    return 0;
}
