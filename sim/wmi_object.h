// The simulator's WMI objects: a class, an instance, or a method's in- or out-parameters, with values typed as
// WMI types them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/wmi.h"
#include "sim/process_state.h"
#include "sim/wmi_schema.h"

namespace sim {

class SimObject : public platform::wmi::ClassObject {
public:
    enum Role { CLASS, INSTANCE, IN_PARAMS, OUT_PARAMS };
    SimObject(Role role, std::string klass, std::string method, const std::vector<CimParam>& slots);
    ~SimObject() override;

    platform::wmi::hresult get(const std::u16string& name, platform::wmi::Variant& value) override;
    platform::wmi::hresult put(const std::u16string& name, const platform::wmi::Variant& value) override;
    platform::wmi::hresult get_method(const std::u16string& name, std::unique_ptr<ClassObject>& in,
                                      std::unique_ptr<ClassObject>* out) override;

    // The provider's side: values as WMI delivers them (uint8 VT_UI1, uint16/uint32 VT_I4, boolean VT_BOOL,
    // string VT_BSTR, bytes VT_ARRAY|VT_UI1 with lower bound 0).
    void set_number(const std::string& name, uint32_t value);
    void set_bool_raw(const std::string& name, uint16_t raw);
    void set_text(const std::string& name, const std::u16string& value);
    void set_bytes(const std::string& name, const std::vector<uint8_t>& value);
    uint32_t number(const std::string& name) const;
    std::vector<uint8_t> bytes(const std::string& name) const;
    bool all_set() const;

    const std::string& klass() const { return class_; }
    const std::string& method() const { return method_; }
    std::vector<std::pair<std::string, platform::wmi::Variant>> values() const;

private:
    struct Slot {
        CimParam param;
        platform::wmi::Variant value;
        bool set = false;
    };
    Slot* find(const std::string& name);
    const Slot* find(const std::string& name) const;

    ComObjectLife life_;
    Role role_;
    std::string class_, method_;
    std::vector<Slot> slots_;
};

}  // namespace sim
