#include "device/coredump_methods.h"

#include <memory>
#include <new>

#include "device/wmi_helper.h"
#include "image/status_codes.h"

namespace {

constexpr const char16_t* CLASS = u"HLVN_FwCoredump";
constexpr int32_t FAILED = HVCRETVAL_DEVICE_DRIVER_INTERFACE_FAILURE;
// No answer of these methods is larger; a length beyond it is not believed.
constexpr uint32_t MAX_ANSWER_LENGTH = 64u << 20;

// `length` and `buffer` of an answer: the buffer zeroed, then only the bytes that arrived kept. No memory for
// the buffer is a read that fails.
bool read_buffer(ClassObject* out, std::vector<uint8_t>& bytes) {
    uint32_t length = 0;
    if (!wmi_get_u32(out, u"length", length) || length > MAX_ANSWER_LENGTH) return false;
    try {
        bytes.assign(length, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    uint32_t received = length;
    if (length != 0 && !wmi_get_bytes(out, u"buffer", bytes.data(), received)) return false;
    bytes.resize(received);
    return true;
}

}  // namespace

int32_t qrel_nvm_coredump_ver_get(const char* adapter, bool& present, std::vector<uint8_t>& response) {
    present = false;
    response.clear();
    WmiHelper helper(WMI_NAMESPACE);
    if (!helper.IsConnected()) return FAILED;
    std::unique_ptr<ClassObject> in, out;
    if (!helper.GetMethodInParams(CLASS, u"CoredumpVerGet", in)) return 0;
    if (!helper.ExecMethod(CLASS, adapter, u"CoredumpVerGet", in.get(), out) || !out) return 0;
    if (!read_buffer(out.get(), response)) {
        response.clear();
        return 0;
    }
    present = true;
    return 0;
}

bool qrel_nvm_coredump_list_piece(const char* adapter, uint32_t seq_num, coredump_piece& piece) {
    piece = coredump_piece();
    // A failed step is reported as such, without asking for the driver's last error.
    WmiHelper helper(WMI_NAMESPACE);
    std::unique_ptr<ClassObject> in, out;
    if (!helper.IsConnected() || !helper.GetMethodInParams(CLASS, u"CoredumpList", in)) return false;
    if (!wmi_put_u32(in.get(), u"seq_num", seq_num)) return false;
    if (!helper.ExecMethod(CLASS, adapter, u"CoredumpList", in.get(), out) || !out) return false;
    return wmi_get_u16(out.get(), u"total_segments", piece.total_segments) &&
           wmi_get_u32(out.get(), u"flags", piece.flags) && read_buffer(out.get(), piece.bytes);
}

int32_t qrel_nvm_coredump_initiate(const char* adapter, uint32_t, uint32_t, uint32_t, uint32_t, uint16_t component_id,
                                   uint16_t segment_id) {
    WmiMethodCall call(adapter, CLASS, u"CoredumpInitiate");
    if (call.begin() != 0) return FAILED;
    if (!wmi_put_u16(call.in(), u"segment_id", segment_id) || !wmi_put_u16(call.in(), u"component_id", component_id) ||
        !wmi_put_u32(call.in(), u"flags", 0))
        return FAILED;
    return call.execute(WMI_ERROR_UNCHANGED);
}

int32_t qrel_nvm_coredump_retrieve_piece(const char* adapter, uint16_t segment_id, uint32_t component_id,
                                         uint32_t seq_num, coredump_piece& piece) {
    piece = coredump_piece();
    WmiMethodCall call(adapter, CLASS, u"CoredumpRetrieve");
    if (call.begin() != 0) return FAILED;
    if (!wmi_put_u16(call.in(), u"segment_id", segment_id) || !wmi_put_u32(call.in(), u"component_id", component_id) ||
        !wmi_put_u32(call.in(), u"seq_num", seq_num) || !wmi_put_u32(call.in(), u"flags", 0))
        return FAILED;
    const int32_t status = call.execute(WMI_ERROR_UNCHANGED);
    if (status != 0) return status;
    if (!call.out() || !wmi_get_u32(call.out(), u"flags", piece.flags) || !read_buffer(call.out(), piece.bytes))
        return FAILED;
    return 0;
}
