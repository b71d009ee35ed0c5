#include "device/wmi_helper.h"

#include <cstring>

#include "common/log.h"
#include "image/status_codes.h"
#include "platform/system.h"
#include "platform/text_codec.h"

using namespace platform::wmi;

const char16_t* const WMI_NAMESPACE = u"root\\wmi";

namespace {
constexpr size_t ESCAPE_ROOM = 512;
constexpr uint32_t COMPUTER_NAME_ROOM = 16;
constexpr size_t INSTANCE_NAME_MAX = 255;

std::u16string instance_text(const std::string& instance) {
    return platform::ansi_to_wide(instance.substr(0, INSTANCE_NAME_MAX));
}
}  // namespace

WmiHelper::WmiHelper(const std::u16string& name_space) {
    if (!succeeded(co_initialize_ex(COINIT_MULTITHREADED))) return;
    com_initialised_ = true;
    const hresult security =
        co_initialize_security(-1, RPC_C_AUTHN_LEVEL_DEFAULT, RPC_C_IMP_LEVEL_IMPERSONATE, EOAC_NONE);
    if (!succeeded(security) && security != RPC_E_TOO_LATE) return;
    if (!succeeded(co_create_instance(CLSID_WbemAdministrativeLocator, CLSCTX_INPROC_SERVER, IID_IWbemLocator,
                                      locator_)) ||
        !locator_)
        return;
    if (!succeeded(locator_->connect_server(name_space, WBEM_FLAG_CONNECT_USE_MAX_WAIT, services_)) || !services_)
        return;
    connected_ = true;
}

WmiHelper::~WmiHelper() {
    services_.reset();
    locator_.reset();
    if (com_initialised_) co_uninitialize();
}

bool WmiHelper::GetMethodInParams(const std::u16string& klass, const std::u16string& method,
                                  std::unique_ptr<ClassObject>& in) {
    in.reset();
    if (!connected_) return false;
    std::unique_ptr<ClassObject> class_object;
    if (!succeeded(services_->get_object(klass, class_object)) || !class_object) return false;
    return succeeded(class_object->get_method(method, in, nullptr));
}

bool WmiHelper::ExecMethod(const std::u16string& klass, const std::string& instance, const std::u16string& method,
                           ClassObject* in, std::unique_ptr<ClassObject>& out) {
    out.reset();
    if (!connected_) return false;
    return succeeded(services_->exec_method(wmi_method_path(klass, instance), method, in, out));
}

bool WmiHelper::GetInstance(const std::u16string& klass, const std::string& instance,
                            std::unique_ptr<ClassObject>& object) {
    object.reset();
    if (!connected_) return false;
    return succeeded(services_->get_object(wmi_property_path(klass, instance), object)) && object != nullptr;
}

std::u16string wmi_escape_instance_name(const std::u16string& name) {
    std::u16string out;
    for (size_t i = 0; i < name.size() && i < ESCAPE_ROOM; ++i) {
        const char16_t c = name[i];
        const bool escaped = c == u'"' || c == u'\\';
        if (out.size() + (escaped ? 2 : 1) > ESCAPE_ROOM - 1) break;
        if (escaped) out += u'\\';
        out += c;
    }
    return out;
}

std::u16string wmi_method_path(const std::u16string& klass, const std::string& instance) {
    return klass + u".InstanceName=\"" + wmi_escape_instance_name(instance_text(instance)) + u"\"";
}

std::u16string wmi_property_path(const std::u16string& klass, const std::string& instance) {
    // A computer name that does not fit the room names the local machine as ".".
    std::u16string computer;
    if (!platform::get_computer_name_w(computer, COMPUTER_NAME_ROOM)) computer = u".";
    return u"\\\\" + computer + u"\\root\\wmi:" + klass + u".InstanceName=\"" +
           wmi_escape_instance_name(instance_text(instance)) + u"\"";
}

// ---------------------------------------------------------------------------------------------------------------
// Getters

namespace {
bool get_value(ClassObject* object, const std::u16string& name, Variant& value) {
    value.clear();
    return object != nullptr && succeeded(object->get(name, value));
}
}  // namespace

bool wmi_get_u8(ClassObject* object, const std::u16string& name, uint8_t& value) {
    Variant v;
    const bool ok = get_value(object, name, v) && v.vt == VT_UI1;
    if (ok) value = static_cast<uint8_t>(v.number);
    v.clear();
    return ok;
}

bool wmi_get_u16(ClassObject* object, const std::u16string& name, uint16_t& value) {
    Variant v;
    const bool ok = get_value(object, name, v) && v.vt == VT_I4;
    if (ok) value = static_cast<uint16_t>(v.number & 0xFFFF);
    v.clear();
    return ok;
}

bool wmi_get_u32(ClassObject* object, const std::u16string& name, uint32_t& value) {
    Variant v;
    const bool ok = get_value(object, name, v);
    if (ok) value = v.number;
    v.clear();
    return ok;
}

bool wmi_get_string(ClassObject* object, const std::u16string& name, std::u16string& value) {
    Variant v;
    const bool ok = get_value(object, name, v) && v.vt == VT_BSTR;
    if (ok) value = v.text;
    v.clear();
    return ok;
}

bool wmi_get_bool(ClassObject* object, const std::u16string& name, bool& value) {
    Variant v;
    const bool ok = get_value(object, name, v) && v.vt == VT_BOOL;
    if (ok) value = (v.number & 0xFFFF) == VARIANT_TRUE;
    v.clear();
    return ok;
}

bool wmi_get_bytes(ClassObject* object, const std::u16string& name, uint8_t* buffer, uint32_t& count,
                   uint64_t* held) {
    if (buffer == nullptr) return false;
    Variant v;
    if (!get_value(object, name, v) || v.vt != (VT_ARRAY | VT_UI1) || !v.array) {
        v.clear();
        return false;
    }
    int32_t lower = 0, upper = 0;
    bool ok = v.array->get_lbound(lower) && v.array->get_ubound(upper);
    uint32_t copied = 0;
    for (int64_t i = lower; ok && i <= upper && copied < count; ++i) {
        uint8_t byte = 0;
        ok = v.array->get_element(static_cast<int32_t>(i), byte);
        if (ok) buffer[copied++] = byte;
    }
    if (ok) count = copied;
    if (ok && held != nullptr) *held = upper >= lower ? static_cast<uint64_t>(int64_t{upper} - lower + 1) : 0;
    v.clear();
    return ok;
}

// ---------------------------------------------------------------------------------------------------------------
// Setters

namespace {
bool put_value(ClassObject* object, const std::u16string& name, const Variant& value) {
    return object != nullptr && succeeded(object->put(name, value));
}
}  // namespace

bool wmi_put_u8(ClassObject* object, const std::u16string& name, uint8_t value) {
    return put_value(object, name, Variant::of(VT_UI1, value));
}

bool wmi_put_u16(ClassObject* object, const std::u16string& name, uint16_t value) {
    return put_value(object, name, Variant::of(VT_UI2, value)) ||
           put_value(object, name, Variant::of(VT_I2, value)) ||
           put_value(object, name, Variant::of(VT_I4, value));
}

bool wmi_put_u32(ClassObject* object, const std::u16string& name, uint32_t value) {
    if (value == 0xFFFFFFFFu) return false;
    return put_value(object, name, Variant::of(VT_I4, value));
}

bool wmi_put_u64(ClassObject* object, const std::u16string& name, uint64_t value) {
    if (value == ~0ULL) return false;
    return put_value(object, name, Variant::of(VT_I4, static_cast<uint32_t>(value)));
}

bool wmi_put_bytes(ClassObject* object, const std::u16string& name, const uint8_t* data, uint32_t count) {
    if (data == nullptr) return false;
    return put_value(object, name, Variant::of_bytes(std::vector<uint8_t>(data, data + count)));
}

// ---------------------------------------------------------------------------------------------------------------
// Error conversion and the call pattern

int32_t qrel_nvm_get_last_error(const char* adapter, const std::u16string& method) {
    WmiHelper helper(WMI_NAMESPACE);
    if (!helper.IsConnected()) return HVCRETVAL_DEVICE_DRIVER_INTERFACE_FAILURE;
    std::unique_ptr<ClassObject> in, out;
    if (!helper.GetMethodInParams(u"HLVN_NVRAMAccess", u"GetNvmLastError", in))
        return HVCRETVAL_DEVICE_DRIVER_INTERFACE_FAILURE;
    if (!helper.ExecMethod(u"HLVN_NVRAMAccess", adapter, u"GetNvmLastError", in.get(), out)) {
        qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR, "Failed to get NVM last error\n");
        return HVCRETVAL_DEVICE_DRIVER_INTERFACE_FAILURE;
    }
    uint16_t code = 0;
    if (!wmi_get_u16(out.get(), u"ErrorCode", code)) return HVCRETVAL_DEVICE_DRIVER_INTERFACE_FAILURE;
    std::string method_name = platform::wide_to_ansi(method);
    if (method_name.size() > 255) method_name.resize(255);
    qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR, "dev: \"%s\" method: %s error: %d\n", adapter, method_name.c_str(),
                static_cast<int>(code));
    return code;
}

int32_t wmi_method_failure(const char* adapter, const std::u16string& method, wmi_error_convention convention) {
    const int32_t code = qrel_nvm_get_last_error(adapter, method);
    // A failure whose code reads 0 would look like success to the caller.
    if (code <= 0) return HVCRETVAL_DEVICE_DRIVER_INTERFACE_FAILURE;
    return convention == WMI_ERROR_NEGATED ? -code : code;
}

WmiMethodCall::WmiMethodCall(const char* adapter, const std::u16string& klass, const std::u16string& method)
    : adapter_(adapter), class_(klass), method_(method), helper_(WMI_NAMESPACE) {}

int32_t WmiMethodCall::begin() {
    if (!helper_.IsConnected() || !helper_.GetMethodInParams(class_, method_, in_))
        return HVCRETVAL_DEVICE_DRIVER_INTERFACE_FAILURE;
    return 0;
}

int32_t WmiMethodCall::execute(wmi_error_convention convention) {
    if (helper_.ExecMethod(class_, adapter_, method_, in_.get(), out_)) return 0;
    if (convention == WMI_ERROR_NOT_FETCHED) return HVCRETVAL_DEVICE_DRIVER_INTERFACE_FAILURE;
    return wmi_method_failure(adapter_, method_, convention);
}

WmiInstanceRead::WmiInstanceRead(const char* adapter, const std::u16string& klass)
    : helper_(WMI_NAMESPACE),
      status_(helper_.IsConnected() && helper_.GetInstance(klass, adapter, object_)
                  ? 0
                  : HVCRETVAL_DEVICE_DRIVER_INTERFACE_FAILURE) {}
