#include "device/option_methods.h"

#include "device/wmi_helper.h"
#include "image/status_codes.h"

namespace {
constexpr int32_t FAILED = HVCRETVAL_DEVICE_DRIVER_INTERFACE_FAILURE;

// The seven selector parameters shared by the get and set methods, in their order.
bool put_option_selector(ClassObject* in, const nvm_option_request& request) {
    return wmi_put_u16(in, u"length", request.length_bits) && wmi_put_u16(in, u"option_num", request.option_num) &&
           wmi_put_u16(in, u"dimensions", request.dimensions) && wmi_put_u16(in, u"index_0", request.index[0]) &&
           wmi_put_u16(in, u"index_1", request.index[1]) && wmi_put_u16(in, u"index_2", request.index[2]) &&
           wmi_put_u16(in, u"index_3", request.index[3]);
}
}  // namespace

int32_t qrel_nvm_get_option(const char* adapter, nvm_option_request& request) {
    WmiMethodCall call(adapter, u"HLVN_NVRAMAccess", u"GetNvmOpt");
    if (call.begin() != 0) return FAILED;
    if (!put_option_selector(call.in(), request)) return FAILED;
    const int32_t status = call.execute(WMI_ERROR_UNCHANGED);
    if (status != 0) return status;
    // The length in bits bounds the copy (counted as bytes), and so does the room of the value bytes.
    uint32_t count = request.length_bits < NVM_OPTION_VALUE_BYTES ? request.length_bits : NVM_OPTION_VALUE_BYTES;
    if (!wmi_get_bytes(call.out(), u"out_buff", request.value, count)) return FAILED;
    return 0;
}

int32_t qrel_nvm_set_option(const char* adapter, const nvm_option_request& request) {
    WmiMethodCall call(adapter, u"HLVN_NVRAMAccess", u"SetNvmOpt");
    if (call.begin() != 0) return FAILED;
    if (!put_option_selector(call.in(), request)) return FAILED;
    // As many value bytes as the length counts in bits (a 64-bit option sends 64 bytes, the value in the first 8),
    // never more than the request holds.
    const uint32_t count = request.length_bits < NVM_OPTION_VALUE_BYTES ? request.length_bits : NVM_OPTION_VALUE_BYTES;
    if (!wmi_put_bytes(call.in(), u"in_buff", request.value, count)) return FAILED;
    return call.execute(WMI_ERROR_UNCHANGED);
}
