// COM and WMI: apartment set-up, the locator, namespace services, class objects and typed values.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {
namespace wmi {

// HRESULT values the tool meets.
using hresult = int32_t;
constexpr hresult S_OK = 0;
constexpr hresult S_FALSE = 1;
constexpr hresult E_FAIL = static_cast<hresult>(0x80004005u);
constexpr hresult E_OUTOFMEMORY = static_cast<hresult>(0x8007000Eu);
constexpr hresult RPC_E_CHANGED_MODE = static_cast<hresult>(0x80010106u);
constexpr hresult RPC_E_TOO_LATE = static_cast<hresult>(0x80010119u);
constexpr hresult REGDB_E_CLASSNOTREG = static_cast<hresult>(0x80040154u);
constexpr hresult WBEM_E_FAILED = static_cast<hresult>(0x80041001u);
constexpr hresult WBEM_E_NOT_FOUND = static_cast<hresult>(0x80041002u);
constexpr hresult WBEM_E_TYPE_MISMATCH = static_cast<hresult>(0x80041005u);
constexpr hresult WBEM_E_INVALID_PARAMETER = static_cast<hresult>(0x80041008u);
constexpr hresult WBEM_E_INVALID_NAMESPACE = static_cast<hresult>(0x8004100Eu);
constexpr hresult WBEM_E_INVALID_OBJECT_PATH = static_cast<hresult>(0x8004103Au);
inline bool succeeded(hresult hr) { return hr >= 0; }

constexpr uint32_t COINIT_MULTITHREADED = 0;
constexpr uint32_t CLSCTX_INPROC_SERVER = 1;
constexpr uint32_t RPC_C_AUTHN_LEVEL_DEFAULT = 0;
constexpr uint32_t RPC_C_AUTHN_LEVEL_CALL = 3;
constexpr uint32_t RPC_C_IMP_LEVEL_IMPERSONATE = 3;
constexpr uint32_t RPC_C_AUTHN_WINNT = 10;
constexpr uint32_t RPC_C_AUTHZ_NONE = 0;
constexpr uint32_t EOAC_NONE = 0;
constexpr uint32_t WBEM_FLAG_RETURN_IMMEDIATELY = 0x10;
constexpr uint32_t WBEM_FLAG_FORWARD_ONLY = 0x20;
constexpr uint32_t WBEM_FLAG_CONNECT_USE_MAX_WAIT = 0x80;
constexpr uint32_t WBEM_INFINITE = 0xFFFFFFFFu;

inline constexpr const char* CLSID_WbemLocator = "{4590F811-1D3A-11D0-891F-00AA004B2E24}";
inline constexpr const char* CLSID_WbemAdministrativeLocator = "{CB8555CC-9128-11D1-AD9B-00C04FD8FDFF}";
inline constexpr const char* IID_IWbemLocator = "{DC12A687-737F-11CF-884D-00AA004B2E24}";

// VARTYPE tags.
constexpr uint16_t VT_EMPTY = 0;
constexpr uint16_t VT_NULL = 1;
constexpr uint16_t VT_I2 = 2;
constexpr uint16_t VT_I4 = 3;
constexpr uint16_t VT_BSTR = 8;
constexpr uint16_t VT_BOOL = 11;
constexpr uint16_t VT_UI1 = 17;
constexpr uint16_t VT_UI2 = 18;
constexpr uint16_t VT_UI4 = 19;
constexpr uint16_t VT_ARRAY = 0x2000;
constexpr uint16_t VARIANT_TRUE = 0xFFFF;

// SAFEARRAY of one dimension of bytes. The bound and element reads fail outside the array.
struct SafeArray {
    int32_t lower_bound = 0;
    std::vector<uint8_t> elements;

    bool get_lbound(int32_t& bound) const { bound = lower_bound; return true; }
    bool get_ubound(int32_t& bound) const {
        bound = lower_bound + static_cast<int32_t>(elements.size()) - 1;
        return true;
    }
    bool get_element(int32_t index, uint8_t& value) const {
        const int64_t at = static_cast<int64_t>(index) - lower_bound;
        if (at < 0 || at >= static_cast<int64_t>(elements.size())) return false;
        value = elements[static_cast<size_t>(at)];
        return true;
    }
};

// VARIANT: a value with its type tag. Integers and VT_BOOL (0 or 0xFFFF) use `number`, VT_BSTR `text`,
// VT_ARRAY|VT_UI1 `array`.
struct Variant {
    uint16_t vt = VT_EMPTY;
    uint32_t number = 0;
    std::u16string text;
    std::shared_ptr<SafeArray> array;

    void clear() { *this = Variant(); }  // VariantClear
    static Variant of(uint16_t type, uint32_t value) {
        Variant v;
        v.vt = type;
        v.number = value;
        return v;
    }
    static Variant of_text(const std::u16string& value) {
        Variant v;
        v.vt = VT_BSTR;
        v.text = value;
        return v;
    }
    static Variant of_bytes(const std::vector<uint8_t>& bytes) {
        Variant v;
        v.vt = VT_ARRAY | VT_UI1;
        v.array = std::make_shared<SafeArray>();
        v.array->elements = bytes;
        return v;
    }
};

// IWbemClassObject: a class, an instance, or a method's parameter object.
class ClassObject {
public:
    virtual ~ClassObject() = default;
    virtual hresult get(const std::u16string& name, Variant& value) = 0;
    virtual hresult put(const std::u16string& name, const Variant& value) = 0;
    // GetMethod on a class object: the in- and out-parameter signatures; `in` stays null for a method without
    // in-parameters.
    virtual hresult get_method(const std::u16string& name, std::unique_ptr<ClassObject>& in,
                               std::unique_ptr<ClassObject>* out) = 0;
};

// IEnumWbemClassObject.
class ObjectEnum {
public:
    virtual ~ObjectEnum() = default;
    // Next with one object: S_OK and `returned` 1 for an object, S_FALSE and 0 at the end.
    virtual hresult next(uint32_t timeout, std::unique_ptr<ClassObject>& object, uint32_t& returned) = 0;
};

// IWbemServices of one namespace.
class Services {
public:
    virtual ~Services() = default;
    virtual hresult get_object(const std::u16string& path, std::unique_ptr<ClassObject>& object) = 0;
    virtual hresult exec_method(const std::u16string& object_path, const std::u16string& method, ClassObject* in,
                                std::unique_ptr<ClassObject>& out) = 0;
    virtual hresult exec_query(const std::u16string& language, const std::u16string& query, uint32_t flags,
                               std::unique_ptr<ObjectEnum>& result) = 0;
};

// IWbemLocator.
class Locator {
public:
    virtual ~Locator() = default;
    virtual hresult connect_server(const std::u16string& name_space, uint32_t flags,
                                   std::unique_ptr<Services>& services) = 0;
};

// CoInitializeEx / CoUninitialize for the calling thread (S_OK the first time, S_FALSE when already initialised).
hresult co_initialize_ex(uint32_t coinit);
void co_uninitialize();
// CoInitializeSecurity for the process: RPC_E_TOO_LATE once security is set.
hresult co_initialize_security(int32_t auth_services, uint32_t authn_level, uint32_t imp_level,
                               uint32_t capabilities);
// CoCreateInstance of a locator class.
hresult co_create_instance(const std::string& clsid, uint32_t clsctx, const std::string& iid,
                           std::unique_ptr<Locator>& locator);
// CoSetProxyBlanket on a services interface.
hresult co_set_proxy_blanket(Services& services, uint32_t authn, uint32_t authz, uint32_t authn_level,
                             uint32_t imp_level, uint32_t capabilities);

}  // namespace wmi
}  // namespace platform
