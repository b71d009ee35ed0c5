// COM and WMI of the simulated machine: apartment and security state, the locators, the driver's namespace
// "root\wmi" and the operating system's "ROOT\CIMV2".
#include "platform/wmi.h"

#include "platform/system.h"
#include "platform/text_codec.h"
#include "sim/faults.h"
#include "sim/hex.h"
#include "sim/machine.h"
#include "sim/machine_lock.h"
#include "sim/process_state.h"
#include "sim/wmi_driver.h"
#include "sim/wmi_object.h"

namespace platform {
namespace wmi {

namespace {

// Counted in array elements: an array of exactly 4096 is still journaled in full, one of 4097 is
// not.
constexpr size_t JOURNAL_BYTES_MAX = 4096;

// What COM and WMI answer to calls out of order or with flags they do not take.
constexpr hresult E_INVALIDARG = static_cast<hresult>(0x80070057u);
constexpr hresult CO_E_NOTINITIALIZED = static_cast<hresult>(0x800401F0u);
constexpr hresult WBEM_E_ACCESS_DENIED = static_cast<hresult>(0x80041003u);
constexpr uint32_t COINIT_APARTMENTTHREADED = 0x2;
constexpr uint32_t COINIT_KNOWN_FLAGS = 0x2 | 0x4 | 0x8;  // apartment, DDE off, speed over memory
constexpr uint32_t RPC_C_AUTHN_DEFAULT = 0xFFFFFFFFu;
constexpr uint32_t RPC_C_AUTHN_LEVEL_PKT_PRIVACY = 6;
constexpr uint32_t RPC_C_IMP_LEVEL_DEFAULT = 0;
constexpr uint32_t RPC_C_IMP_LEVEL_DELEGATE = 4;

// The count lives in the process state and rises on every successful co_initialize_ex, including
// those that answer S_FALSE.
bool com_initialised() { return sim::process_state().com_init_count > 0; }

// S_OK means that no fault rule applied and the caller carries on. Otherwise the rule's error
// becomes the last error and the caller's own failure code is returned, so each call can fail in
// its own way.
hresult com_fault(const char* call, const std::string& target, hresult answer) {
    sim::FaultRule rule;
    if (!sim::take_fault(call, target, "", &rule)) return S_OK;
    set_last_error(rule.error);
    return answer;
}

// `Class.InstanceName="<escaped>"`: the class and the unescaped name.
bool parse_instance_path(const std::string& path, std::string& klass, std::string& instance) {
    const std::string key = ".InstanceName=\"";
    const std::string::size_type at = path.find(key);
    // A path that starts with the key has no class name and is refused.
    if (at == std::string::npos || at == 0) return false;
    klass = path.substr(0, at);
    instance.clear();
    size_t i = at + key.size();
    for (; i < path.size(); ++i) {
        char c = path[i];
        // A backslash makes the next character literal, so an escaped quote does not end the name:
        // "Card \"1\"" yields Card "1". A backslash at the very end has nothing to escape and
        // fails.
        if (c == '\\') {
            if (++i >= path.size()) return false;
            c = path[i];
        } else if (c == '"') {
            break;
        }
        instance += c;
    }
    // The closing quote must be the last character. If the loop ran out without finding one, i
    // equals the size and the first test fails before path[i] is read.
    return i == path.size() - 1 && path[i] == '"';
}

// An enumeration of exactly one object: the first call hands out the operating system, later calls
// answer S_FALSE with a null object and a count of 0.
class OsEnum : public ObjectEnum {
public:
    hresult next(uint32_t timeout, std::unique_ptr<ClassObject>& object, uint32_t& returned) override {
        life_.check("IEnumWbemClassObject::Next");
        object.reset();
        returned = 0;
        if (done_) return S_FALSE;
        done_ = true;
        sim::SimObject* os = new sim::SimObject(sim::SimObject::INSTANCE, "Win32_OperatingSystem", "",
                                                {{"Version", sim::CimType::String}});
        os->set_text("Version", ansi_to_wide(sim::current_machine().os_version));
        // The caller's pointer takes ownership here, so the enumerator keeps nothing but the done
        // flag.
        object.reset(os);
        returned = 1;
        return S_OK;
    }

private:
    sim::ComObjectLife life_;
    bool done_ = false;
};

// Serves both namespaces, with driver_ telling them apart: objects and methods exist only in the
// driver's namespace, the operating system query only in the other. Each call clears its result
// first, so a failure cannot leave an older object in the caller's hands.
class SimServices : public Services {
public:
    explicit SimServices(bool driver_namespace) : driver_(driver_namespace) {}

    void set_impersonation(uint32_t level) { impersonation_ = level; }
    const sim::ComObjectLife& life() const { return life_; }

    // WMI serves a caller that lets it impersonate (the process's security or this proxy's blanket), and only
    // while COM is initialised on the thread.
    hresult refusal() const {
        if (!com_initialised()) return CO_E_NOTINITIALIZED;
        // A level of 0 on the proxy falls back to the process's level. A proxy set to identify is
        // therefore denied even if the process allows impersonation.
        const uint32_t level = impersonation_ != 0 ? impersonation_ : sim::process_state().security_impersonation;
        return level >= RPC_C_IMP_LEVEL_IMPERSONATE ? S_OK : WBEM_E_ACCESS_DENIED;
    }

    hresult get_object(const std::u16string& wide_path, std::unique_ptr<ClassObject>& object) override {
        life_.check("IWbemServices::GetObject");
        sim::tick_device_call();
        const sim::MachineCall call;
        object.reset();
        if (refusal() != S_OK) return refusal();
        if (!driver_) return WBEM_E_NOT_FOUND;
        std::string path = wide_to_ansi(wide_path);
        // Only the start of the string is tested: a path without two leading backslashes is taken
        // as a plain class name, which needs neither an instance nor a function.
        if (path.rfind("\\\\", 0) != 0) {
            // A class object.
            if (sim::take_fault("wmi.get_object", path, "")) return WBEM_E_FAILED;
            if (sim::find_wmi_class(path) == nullptr) return WBEM_E_NOT_FOUND;
            object.reset(new sim::SimObject(sim::SimObject::CLASS, path, "", {}));
            return S_OK;
        }
        // \\<computer>\root\wmi:<instance path>
        const std::string::size_type slash = path.find('\\', 2);
        // In \\.\root\wmi:K.InstanceName="N" the slash is found at index 3, the computer is the
        // single dot before it, and the instance path starts after these ten characters, at index
        // 13.
        const std::string ns = "\\root\\wmi:";
        if (slash == std::string::npos || sim::lower(path.substr(slash, ns.size())) != ns)
            return WBEM_E_INVALID_OBJECT_PATH;
        const std::string computer = path.substr(2, slash - 2);
        // A dot means the local machine; otherwise the name must match the simulated computer,
        // ignoring case.
        if (computer != "." && sim::lower(computer) != sim::lower(sim::current_machine().computer_name))
            return WBEM_E_INVALID_OBJECT_PATH;
        std::string klass, instance;
        if (!parse_instance_path(path.substr(slash + ns.size()), klass, instance)) return WBEM_E_INVALID_OBJECT_PATH;
        const sim::CimClass* schema = sim::find_wmi_class(klass);
        if (schema == nullptr) return WBEM_E_NOT_FOUND;
        sim::Function* f = sim::current_machine().function_by_adapter_name(instance);
        // Journaled before the instance is checked, so a request for an unknown adapter name still
        // leaves a trace. Class object requests and unknown classes return earlier and leave none.
        journal("GetObject", path, klass, "", instance, nullptr);
        if (f == nullptr) return WBEM_E_NOT_FOUND;
        if (sim::take_fault("wmi.property", klass, f->id)) return WBEM_E_FAILED;
        // Filled in a local object first, so the caller gets either all that the driver read or
        // nothing.
        std::unique_ptr<sim::SimObject> result(
            new sim::SimObject(sim::SimObject::INSTANCE, klass, "", schema->properties));
        if (!sim::read_driver_properties(*f, klass, *result)) return WBEM_E_NOT_FOUND;
        object = std::move(result);
        return S_OK;
    }

    hresult exec_method(const std::u16string& wide_path, const std::u16string& wide_method, ClassObject* in,
                        std::unique_ptr<ClassObject>& out) override {
        life_.check("IWbemServices::ExecMethod");
        sim::tick_device_call();
        out.reset();
        if (refusal() != S_OK) return refusal();
        if (!driver_) return WBEM_E_NOT_FOUND;
        const std::string path = wide_to_ansi(wide_path), method = wide_to_ansi(wide_method);
        std::string klass, instance;
        if (!parse_instance_path(path, klass, instance)) return WBEM_E_INVALID_OBJECT_PATH;
        // The pause comes before the MachineCall object is created, so the wait is not part of the
        // machine call.
        sim::pause_before_call(klass + "." + method);
        const sim::MachineCall call;
        const sim::CimClass* schema = sim::find_wmi_class(klass);
        const sim::CimMethod* signature = schema != nullptr ? sim::find_wmi_method(*schema, method) : nullptr;
        if (signature == nullptr) return WBEM_E_NOT_FOUND;
        sim::SimObject* params = dynamic_cast<sim::SimObject*>(in);
        // Parameters have to come from the same class and method as the call, compared with case.
        // A null object passes here and is judged later against the signature.
        if (in != nullptr && (params == nullptr || params->klass() != klass || params->method() != method))
            return WBEM_E_INVALID_PARAMETER;
        journal("ExecMethod", path, klass, method, instance, params);
        sim::Function* f = sim::current_machine().function_by_adapter_name(instance);
        if (f == nullptr) return WBEM_E_NOT_FOUND;
        // Refers to the function's own entry, which starts at 0 on first use. This method writes
        // it only on the failures below, where WBEM_E_FAILED alone does not tell the reason;
        // earlier refusals leave it alone.
        uint16_t& last_error = sim::process_state().last_error[f->id];
        sim::FaultRule rule;
        if (sim::take_fault("wmi.method", klass + "." + method, f->id, &rule)) {
            last_error = static_cast<uint16_t>(rule.error);
            return WBEM_E_FAILED;
        }
        // A method without in-parameters may be called with none; any other needs every parameter
        // set before the driver code runs.
        if (!signature->in.empty() && (params == nullptr || !params->all_set())) {
            last_error = sim::DRIVER_ERROR_INVALID_PARAMETER;
            return WBEM_E_FAILED;
        }
        std::unique_ptr<sim::SimObject> result(
            new sim::SimObject(sim::SimObject::OUT_PARAMS, klass, method, signature->out));
        uint16_t error = 0;
        if (!sim::run_driver_method(*f, klass, method, params, *result, error)) {
            last_error = error;
            return WBEM_E_FAILED;
        }
        // Applied after the driver method has run, so its effects on the machine remain even when
        // the answer is replaced.
        answer_faults(*f, *signature, *result);
        out = std::move(result);
        return S_OK;
    }

    hresult exec_query(const std::u16string& language, const std::u16string& query, uint32_t flags,
                       std::unique_ptr<ObjectEnum>& result) override {
        life_.check("IWbemServices::ExecQuery");
        result.reset();
        if (refusal() != S_OK) return refusal();
        const std::string q = wide_to_ansi(query);
        // Recorded ahead of the fault check, so a query that is made to fail still appears in the
        // journal.
        journal("ExecQuery", q, "", "", "", nullptr);
        const hresult fault = com_fault("wmi.query", q, WBEM_E_FAILED);
        if (fault != S_OK) return fault;
        // The query text must match exactly, including case and spacing; there is no WQL parser
        // behind it.
        if (driver_ || wide_to_ansi(language) != "WQL" || q != "SELECT * FROM Win32_OperatingSystem")
            return WBEM_E_NOT_FOUND;
        result.reset(new OsEnum());
        return S_OK;
    }

private:
    // A `wmi.answer` rule replaces an out-parameter's value: bytes by the rule's data (a short or long answer),
    // numbers by its value.
    static void answer_faults(const sim::Function& f, const sim::CimMethod& signature, sim::SimObject& result) {
        for (const sim::CimParam& p : signature.out) {
            sim::FaultRule rule;
            // Each out-parameter is looked up under its own Class.Method.Parameter target, so one
            // answer can have several values replaced. A rule without a value leaves a number as
            // the driver set it.
            if (!sim::take_fault("wmi.answer", result.klass() + "." + result.method() + "." + p.name, f.id, &rule))
                continue;
            if (p.type == sim::CimType::Bytes)
                result.set_bytes(p.name, rule.data);
            else if (rule.has_value)
                result.set_number(p.name, rule.value);
        }
    }

    static void journal(const char* kind, const std::string& path, const std::string& klass,
                        const std::string& method, const std::string& instance, const sim::SimObject* in) {
        sim::JournalEntry e{kind, path, klass, method, instance, {}};
        if (in != nullptr) e.in = in->values();
        // Large byte arrays (the pieces of an NVM write) are journaled without their bytes, so that the journal
        // does not keep a copy of everything written; the bytes are in the NVM.
        for (auto& param : e.in) {
            platform::wmi::Variant& v = param.second;
            if (v.array && v.array->elements.size() > JOURNAL_BYTES_MAX) {
                // Points the entry at a new empty array instead of clearing the old one, because
                // the caller's parameters can share that array and the driver method still has to
                // read it.
                v.array = std::make_shared<platform::wmi::SafeArray>();
            }
        }
        sim::process_state().journal.push_back(std::move(e));
    }

    sim::ComObjectLife life_;
    bool driver_;
    uint32_t impersonation_ = 0;  // set by CoSetProxyBlanket; 0 follows the process's security
};

class SimLocator : public Locator {
public:
    explicit SimLocator(bool administrative) : administrative_(administrative) {}

    hresult connect_server(const std::u16string& name_space, uint32_t flags,
                           std::unique_ptr<Services>& services) override {
        life_.check("IWbemLocator::ConnectServer");
        services.reset();
        if (!com_initialised()) return CO_E_NOTINITIALIZED;
        // Lowered once, so namespaces match in any case and fault rules see the lowercase name as
        // their target.
        const std::string ns = sim::lower(wide_to_ansi(name_space));
        const hresult fault = com_fault("wmi.connect", ns, WBEM_E_FAILED);
        if (fault != S_OK) return fault;
        if (flags != 0 && flags != WBEM_FLAG_CONNECT_USE_MAX_WAIT) return WBEM_E_INVALID_PARAMETER;
        if (ns != "root\\wmi" && ns != "root\\cimv2") return WBEM_E_INVALID_NAMESPACE;
        // The administrative locator serves the driver's namespace only.
        if (administrative_ && ns != "root\\wmi") return WBEM_E_INVALID_NAMESPACE;
        // The comparison decides for the lifetime of the object which of the two namespaces it
        // answers for.
        services.reset(new SimServices(ns == "root\\wmi"));
        return S_OK;
    }

private:
    sim::ComObjectLife life_;
    bool administrative_;
};

}  // namespace

hresult co_initialize_ex(uint32_t coinit) {
    const hresult fault = com_fault("com.init", "", E_FAIL);
    if (fault != S_OK) return fault;
    if ((coinit & ~COINIT_KNOWN_FLAGS) != 0) return E_INVALIDARG;
    sim::ProcessState& p = sim::process_state();
    const uint32_t apartment = coinit & COINIT_APARTMENTTHREADED;
    // Refused without raising the count, so a caller that gets this answer must not balance it
    // with co_uninitialize.
    if (p.com_init_count > 0 && p.com_apartment != apartment) return RPC_E_CHANGED_MODE;
    p.com_apartment = apartment;
    // S_FALSE still counts as an initialisation. After two calls the count is 2, and COM stays up
    // until the second co_uninitialize.
    if (++p.com_init_count > 1) return S_FALSE;
    // Rises only when the count goes from 0 to 1, so each full shutdown and restart of COM gets a
    // new number.
    ++p.com_generation;
    return S_OK;
}

void co_uninitialize() {
    // A surplus call is ignored, so the count never drops below 0.
    if (sim::process_state().com_init_count > 0) --sim::process_state().com_init_count;
}

hresult co_initialize_security(int32_t auth_services, uint32_t authn_level, uint32_t imp_level,
                               uint32_t capabilities) {
    const hresult fault = com_fault("com.security", "", E_FAIL);
    if (fault != S_OK) return fault;
    sim::ProcessState& p = sim::process_state();
    // Security can be set once per process, and co_uninitialize does not lift this. It is tested
    // first, so a second call gets this answer even while COM is down.
    if (p.security_set) return RPC_E_TOO_LATE;
    if (!com_initialised()) return CO_E_NOTINITIALIZED;
    // No authentication service list is passed: -1 lets COM choose.
    if (auth_services != -1 || authn_level > RPC_C_AUTHN_LEVEL_PKT_PRIVACY || imp_level == RPC_C_IMP_LEVEL_DEFAULT ||
        imp_level > RPC_C_IMP_LEVEL_DELEGATE)
        return E_INVALIDARG;
    // Set only after all checks have passed, so a refused call can be repeated with corrected
    // arguments. The level stored next is what refusal uses for proxies without their own.
    p.security_set = true;
    p.security_impersonation = imp_level;
    return S_OK;
}

hresult co_create_instance(const std::string& clsid, uint32_t clsctx, const std::string& iid,
                           std::unique_ptr<Locator>& locator) {
    locator.reset();
    const hresult fault = com_fault("com.create_instance", clsid, REGDB_E_CLASSNOTREG);
    if (fault != S_OK) return fault;
    if (!com_initialised()) return CO_E_NOTINITIALIZED;
    // Both locators are in-process servers.
    if ((clsctx & CLSCTX_INPROC_SERVER) == 0 ||
        (clsid != CLSID_WbemLocator && clsid != CLSID_WbemAdministrativeLocator) || iid != IID_IWbemLocator)
        return REGDB_E_CLASSNOTREG;
    locator.reset(new SimLocator(clsid == CLSID_WbemAdministrativeLocator));
    return S_OK;
}

hresult co_set_proxy_blanket(Services& services, uint32_t authn, uint32_t authz, uint32_t authn_level,
                             uint32_t imp_level, uint32_t capabilities) {
    const hresult fault = com_fault("com.proxy_blanket", "", E_FAIL);
    if (fault != S_OK) return fault;
    // The blanket level is stored in the simulated class, so any other implementation of the
    // interface is turned away.
    auto* sim_services = dynamic_cast<SimServices*>(&services);
    if (sim_services == nullptr) return E_INVALIDARG;
    sim_services->life().check("CoSetProxyBlanket");
    if (!com_initialised()) return CO_E_NOTINITIALIZED;
    if ((authn != RPC_C_AUTHN_WINNT && authn != RPC_C_AUTHN_DEFAULT) || authz != RPC_C_AUTHZ_NONE ||
        authn_level > RPC_C_AUTHN_LEVEL_PKT_PRIVACY || imp_level > RPC_C_IMP_LEVEL_DELEGATE)
        return E_INVALIDARG;
    // Level 0 is accepted here, unlike in co_initialize_security, and returns the proxy to the
    // process's level.
    sim_services->set_impersonation(imp_level);
    return S_OK;
}

}  // namespace wmi
}  // namespace platform
