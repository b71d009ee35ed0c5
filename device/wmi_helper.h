// The one carrier of every request to an adapter: a WMI connection to the driver's namespace, the parameter
// getters and setters, the device-operation pattern and the conversion of a failed method into a status.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/wmi.h"

using platform::wmi::ClassObject;

extern const char16_t* const WMI_NAMESPACE;  // u"root\\wmi"

class WmiHelper {
public:
    explicit WmiHelper(const std::u16string& name_space);
    virtual ~WmiHelper();
    WmiHelper(const WmiHelper&) = delete;
    WmiHelper& operator=(const WmiHelper&) = delete;

    bool IsConnected() const { return connected_; }
    // The method's in-parameter signature object itself; null (and true) for a method without in-parameters.
    bool GetMethodInParams(const std::u16string& klass, const std::u16string& method,
                           std::unique_ptr<ClassObject>& in);
    bool ExecMethod(const std::u16string& klass, const std::string& instance, const std::u16string& method,
                    ClassObject* in, std::unique_ptr<ClassObject>& out);
    bool GetInstance(const std::u16string& klass, const std::string& instance, std::unique_ptr<ClassObject>& object);

private:
    std::unique_ptr<platform::wmi::Locator> locator_;
    std::unique_ptr<platform::wmi::Services> services_;
    bool connected_ = false;
    bool com_initialised_ = false;
};

// The instance name with '"' and '\' escaped by '\' (at most 512 source characters, at most 511 written).
std::u16string wmi_escape_instance_name(const std::u16string& name);
// "Class.InstanceName=\"<escaped>\"" and "\\\\<computer>\\root\\wmi:Class.InstanceName=\"<escaped>\"".
std::u16string wmi_method_path(const std::u16string& klass, const std::string& instance);
std::u16string wmi_property_path(const std::u16string& klass, const std::string& instance);

// Getters on a result object; each clears its value before it returns.
[[nodiscard]] bool wmi_get_u8(ClassObject* object, const std::u16string& name, uint8_t& value);
[[nodiscard]] bool wmi_get_u16(ClassObject* object, const std::u16string& name, uint16_t& value);
[[nodiscard]] bool wmi_get_u32(ClassObject* object, const std::u16string& name, uint32_t& value);
[[nodiscard]] bool wmi_get_string(ClassObject* object, const std::u16string& name, std::u16string& value);
[[nodiscard]] bool wmi_get_bool(ClassObject* object, const std::u16string& name, bool& value);
// Copies at most `count` bytes into `buffer` and sets `count` to the number copied; `held`, when given, receives
// the number of elements the answer held (more than `count` when the answer was cut).
[[nodiscard]] bool wmi_get_bytes(ClassObject* object, const std::u16string& name, uint8_t* buffer, uint32_t& count,
                                 uint64_t* held = nullptr);

// Setters on an in-parameter object.
[[nodiscard]] bool wmi_put_u8(ClassObject* object, const std::u16string& name, uint8_t value);
[[nodiscard]] bool wmi_put_u16(ClassObject* object, const std::u16string& name, uint16_t value);
[[nodiscard]] bool wmi_put_u32(ClassObject* object, const std::u16string& name, uint32_t value);
[[nodiscard]] bool wmi_put_u64(ClassObject* object, const std::u16string& name, uint64_t value);
[[nodiscard]] bool wmi_put_bytes(ClassObject* object, const std::u16string& name, const uint8_t* data, uint32_t count);

// The driver's last error for the adapter (0..65535), or -41 when it cannot be fetched.
[[nodiscard]] int32_t qrel_nvm_get_last_error(const char* adapter, const std::u16string& method);

enum wmi_error_convention {
    WMI_ERROR_NEGATED,      // minus the driver's error code
    WMI_ERROR_UNCHANGED,    // the driver's error code as it is
    WMI_ERROR_NOT_FETCHED,  // -41, without asking the driver for its last error
};
// The status of a failed method: the driver's code in the given convention, or -41 when it cannot be fetched.
// A failed method whose code reads 0 is still a failure: -41.
[[nodiscard]]
int32_t wmi_method_failure(const char* adapter, const std::u16string& method, wmi_error_convention convention);

// One method call of the device-operation pattern: connect and fetch the in-parameters (begin), put, then run.
class WmiMethodCall {
public:
    WmiMethodCall(const char* adapter, const std::u16string& klass, const std::u16string& method);
    // Steps 1 and 2: 0, or -41 when there is no connection or no method.
    [[nodiscard]] int32_t begin();
    // The in-parameter object (null for a method without in-parameters).
    ClassObject* in() const { return in_.get(); }
    // Steps 4 and 5: 0, or the converted error of the failed method.
    [[nodiscard]] int32_t execute(wmi_error_convention convention);
    ClassObject* out() const { return out_.get(); }

private:
    const char* adapter_;
    std::u16string class_, method_;
    WmiHelper helper_;
    std::unique_ptr<ClassObject> in_, out_;  // declared after the helper: released first
};

// A property read of the device-operation pattern: the adapter's instance object, owned with the connection it
// came from, so that it is released before COM is uninitialised.
class WmiInstanceRead {
public:
    WmiInstanceRead(const char* adapter, const std::u16string& klass);
    // 0, or -41 when there is no connection or no instance.
    [[nodiscard]] int32_t status() const { return status_; }
    ClassObject* get() const { return object_.get(); }

private:
    WmiHelper helper_;
    std::unique_ptr<ClassObject> object_;  // declared after the helper: released first
    int32_t status_;
};
