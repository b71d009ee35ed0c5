/*
 * Holds the named, typed values of a WMI class, instance or parameter set and moves them between
 * the caller's side and the driver's. The slots come from the schema when the object is made and
 * their number does not change afterwards. The caller's get and put report unknown names and wrong
 * types as WMI errors and can be made to fail by fault rules, while the driver's setters skip
 * names without a slot and convert numbers to the slot's type. A class object also hands out empty
 * parameter objects through get_method.
 */
#include "sim/wmi_object.h"

#include "platform/text_codec.h"
#include "sim/faults.h"
#include "sim/process_state.h"

using namespace platform::wmi;

namespace sim {

// Each slot starts as VT_NULL and not set, so a value never given can be told from one given as 0.
SimObject::SimObject(Role role, std::string klass, std::string method, const std::vector<CimParam>& slots)
    : role_(role), class_(std::move(klass)), method_(std::move(method)) {
    for (const CimParam& p : slots) slots_.push_back(Slot{p, Variant::of(VT_NULL, 0), false});
}

SimObject::~SimObject() = default;

// Names must match exactly. The pointer stays good for the object's life, because slots_ does not
// grow after the constructor.
SimObject::Slot* SimObject::find(const std::string& name) {
    for (Slot& s : slots_)
        if (s.param.name == name) return &s;
    return nullptr;
}

const SimObject::Slot* SimObject::find(const std::string& name) const {
    for (const Slot& s : slots_)
        if (s.param.name == name) return &s;
    return nullptr;
}

// A fault rule can name the value in full, as in HLVN_NVRAMAccess.InstallUpdate.result, or by its
// last part alone; the full name is tried first. Rules come before the lookup, so they can also
// fail a name that has no slot. A slot not yet set gives S_OK with VT_NULL.
hresult SimObject::get(const std::u16string& name, Variant& value) {
    life_.check("IWbemClassObject::Get");
    const std::string n = platform::wide_to_ansi(name);
    FaultRule rule;
    if (take_fault("wmi.get", class_ + (method_.empty() ? "" : "." + method_) + "." + n, "", &rule) ||
        take_fault("wmi.get", n, "", &rule))
        return WBEM_E_FAILED;
    const Slot* slot = find(n);
    if (slot == nullptr) return WBEM_E_NOT_FOUND;
    value = slot->value;
    return S_OK;
}

// The value types WMI takes for each CIM type: its own (uint8 VT_UI1, uint32 VT_I4, ...); for uint16, whose own
// VT_I4 callers meet only after VT_UI2 is refused, also VT_I2.
static bool accepted(CimType type, uint16_t vt) {
    switch (type) {
        case CimType::UInt8: return vt == VT_UI1;
        case CimType::UInt16: return vt == VT_I2 || vt == VT_I4;
        case CimType::UInt32: return vt == VT_I4;
        case CimType::Boolean: return vt == VT_BOOL;
        case CimType::String: return vt == VT_BSTR;
        case CimType::Bytes: return vt == (VT_ARRAY | VT_UI1);
    }
    return false;
}

hresult SimObject::put(const std::u16string& name, const Variant& value) {
    life_.check("IWbemClassObject::Put");
    const std::string n = platform::wide_to_ansi(name);
    Slot* slot = find(n);
    if (slot == nullptr) return WBEM_E_NOT_FOUND;
    FaultRule rule;
    if (take_fault("wmi.put", class_ + "." + method_ + "." + n, "", &rule)) {
        // A rule without a list of types refuses every value. With a list it refuses only those
        // types, and others go on to the normal type check.
        bool refused = rule.refuse_vt.empty();
        for (uint16_t vt : rule.refuse_vt) refused = refused || vt == value.vt;
        if (refused) return WBEM_E_TYPE_MISMATCH;
    }
    if (!accepted(slot->param.type, value.vt)) return WBEM_E_TYPE_MISMATCH;
    // Reached only after all checks, so a refused put leaves the old value and the set mark as
    // they were.
    slot->value = value;
    slot->set = true;
    return S_OK;
}

// Works on class objects only. in is cleared first and so is null after any failure, while out
// keeps what it held.
hresult SimObject::get_method(const std::u16string& name, std::unique_ptr<ClassObject>& in,
                              std::unique_ptr<ClassObject>* out) {
    life_.check("IWbemClassObject::GetMethod");
    in.reset();
    if (role_ != CLASS) return WBEM_E_INVALID_PARAMETER;
    const CimClass* klass = find_wmi_class(class_);
    const std::string n = platform::wide_to_ansi(name);
    const CimMethod* method = klass != nullptr ? find_wmi_method(*klass, n) : nullptr;
    if (method == nullptr) return WBEM_E_NOT_FOUND;
    if (take_fault("wmi.get_method", class_ + "." + n, "")) return WBEM_E_FAILED;
    // A method without in-parameters succeeds with in left null, so callers must test it; the out
    // object is made even when it has no slots.
    if (!method->in.empty()) in.reset(new SimObject(IN_PARAMS, class_, n, method->in));
    if (out != nullptr) out->reset(new SimObject(OUT_PARAMS, class_, n, method->out));
    return S_OK;
}

// Cuts the number to the width of the slot and stores it in the type WMI delivers: 0x1FF in a
// uint8 slot becomes 0xFF as VT_UI1, and 0x12345 in a uint16 slot becomes 0x2345 as VT_I4.
void SimObject::set_number(const std::string& name, uint32_t value) {
    Slot* slot = find(name);
    if (slot == nullptr) return;
    slot->value = Variant::of(slot->param.type == CimType::UInt8 ? VT_UI1 : VT_I4,
                              slot->param.type == CimType::UInt8 ? (value & 0xFF)
                              : slot->param.type == CimType::UInt16 ? (value & 0xFFFF)
                                                                     : value);
    slot->set = true;
}

// The 16 bits are passed on as given, without being reduced to true or false first.
void SimObject::set_bool_raw(const std::string& name, uint16_t raw) {
    Slot* slot = find(name);
    if (slot == nullptr) return;
    slot->value = Variant::of(VT_BOOL, raw);
    slot->set = true;
}

void SimObject::set_text(const std::string& name, const std::u16string& value) {
    Slot* slot = find(name);
    if (slot == nullptr) return;
    slot->value = Variant::of_text(value);
    slot->set = true;
}

void SimObject::set_bytes(const std::string& name, const std::vector<uint8_t>& value) {
    Slot* slot = find(name);
    if (slot == nullptr) return;
    slot->value = Variant::of_bytes(value);
    slot->set = true;
}

// Reads by the type of the stored value, not of the slot, since put lets a uint16 slot hold VT_I2
// or VT_I4. The mask drops a sign extension, so a VT_I2 of -1 reads as 65535. A missing name gives
// 0, the same as a real zero.
uint32_t SimObject::number(const std::string& name) const {
    const Slot* slot = find(name);
    if (slot == nullptr) return 0;
    switch (slot->value.vt) {
        case VT_UI1: return slot->value.number & 0xFF;
        case VT_I2:
        case VT_UI2: return slot->value.number & 0xFFFF;
        default: return slot->value.number;
    }
}

// Returns a copy, empty when the slot is missing or holds no array.
std::vector<uint8_t> SimObject::bytes(const std::string& name) const {
    const Slot* slot = find(name);
    return slot != nullptr && slot->value.array ? slot->value.array->elements : std::vector<uint8_t>();
}

// True also for an object without slots.
bool SimObject::all_set() const {
    for (const Slot& s : slots_)
        if (!s.set) return false;
    return true;
}

// Only set slots are listed, in the order of the schema.
std::vector<std::pair<std::string, Variant>> SimObject::values() const {
    std::vector<std::pair<std::string, Variant>> out;
    for (const Slot& s : slots_)
        if (s.set) out.emplace_back(s.param.name, s.value);
    return out;
}

}  // namespace sim
