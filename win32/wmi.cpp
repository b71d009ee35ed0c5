// COM and WMI on Windows: the apartment, process security, the locator, namespace services, class objects, and
// VARIANT/SAFEARRAY values mapped to and from the platform's typed value. Every COM object is held by an owner
// that releases it on every path.
#include "platform/wmi.h"

#define _WIN32_DCOM
#include <windows.h>
#include <objbase.h>
#include <oleauto.h>
#include <wbemidl.h>

#include <cstring>

#include "win32/safe_array_bytes.h"

namespace platform {
namespace wmi {

namespace {

// Owns one interface pointer and releases it.
template <typename T>
class ComOwner {
public:
    ComOwner() = default;
    explicit ComOwner(T* p) : p_(p) {}
    ~ComOwner() { reset(); }
    ComOwner(const ComOwner&) = delete;
    ComOwner& operator=(const ComOwner&) = delete;
    T* get() const { return p_; }
    T** out() {
        reset();
        return &p_;
    }
    T* release() {
        T* p = p_;
        p_ = nullptr;
        return p;
    }
    void reset() {
        if (p_ != nullptr) p_->Release();
        p_ = nullptr;
    }

private:
    T* p_ = nullptr;
};

// A BSTR made from UTF-16 text, freed when it goes.
class Bstr {
public:
    explicit Bstr(const std::u16string& text)
        : b_(SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text.data()), static_cast<UINT>(text.size()))) {}
    ~Bstr() { SysFreeString(b_); }
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    BSTR get() const { return b_; }

private:
    BSTR b_;
};

std::u16string bstr_text(BSTR b) {
    if (b == nullptr) return std::u16string();
    return std::u16string(reinterpret_cast<const char16_t*>(b), SysStringLen(b));
}

bool guid_of(const std::string& text, GUID& guid) {
    if (text.size() != 38) return false;
    wchar_t wide[39];
    for (size_t i = 0; i < 38; ++i) wide[i] = static_cast<unsigned char>(text[i]);
    wide[38] = L'\0';
    return CLSIDFromString(wide, &guid) == NOERROR;
}

// VARIANT -> Variant. Types the tool does not use arrive as VT_EMPTY with the call failing.
hresult from_variant(const VARIANT& in, Variant& out) {
    out.clear();
    switch (V_VT(&in)) {
        case VT_EMPTY:
        case VT_NULL: out.vt = V_VT(&in); return S_OK;
        case VT_UI1: out = Variant::of(VT_UI1, V_UI1(&in)); return S_OK;
        case VT_I2: out = Variant::of(VT_I2, static_cast<uint16_t>(V_I2(&in))); return S_OK;
        case VT_UI2: out = Variant::of(VT_UI2, V_UI2(&in)); return S_OK;
        case VT_I4: out = Variant::of(VT_I4, static_cast<uint32_t>(V_I4(&in))); return S_OK;
        case VT_UI4: out = Variant::of(VT_UI4, V_UI4(&in)); return S_OK;
        case VT_BOOL: out = Variant::of(VT_BOOL, V_BOOL(&in) ? VARIANT_TRUE : 0); return S_OK;
        case VT_BSTR: out = Variant::of_text(bstr_text(V_BSTR(&in))); return S_OK;
        case VT_ARRAY | VT_UI1: {
            auto bytes = std::make_shared<SafeArray>();
            const hresult hr = safe_array_bytes(V_ARRAY(&in), *bytes);
            if (FAILED(hr)) return hr;
            out.vt = VT_ARRAY | VT_UI1;
            out.array = bytes;
            return S_OK;
        }
        default: return WBEM_E_TYPE_MISMATCH;
    }
}

// Variant -> VARIANT (the caller clears it).
hresult to_variant(const Variant& in, VARIANT& out) {
    VariantInit(&out);
    switch (in.vt) {
        case VT_EMPTY:
        case VT_NULL: V_VT(&out) = in.vt; return S_OK;
        case VT_UI1: V_VT(&out) = VT_UI1; V_UI1(&out) = static_cast<BYTE>(in.number); return S_OK;
        case VT_I2: V_VT(&out) = VT_I2; V_I2(&out) = static_cast<SHORT>(in.number); return S_OK;
        case VT_UI2: V_VT(&out) = VT_UI2; V_UI2(&out) = static_cast<USHORT>(in.number); return S_OK;
        case VT_I4: V_VT(&out) = VT_I4; V_I4(&out) = static_cast<LONG>(in.number); return S_OK;
        case VT_UI4: V_VT(&out) = VT_UI4; V_UI4(&out) = static_cast<ULONG>(in.number); return S_OK;
        case VT_BOOL: V_VT(&out) = VT_BOOL; V_BOOL(&out) = in.number ? VARIANT_TRUE : VARIANT_FALSE; return S_OK;
        case VT_BSTR: {
            BSTR b = SysAllocStringLen(reinterpret_cast<const OLECHAR*>(in.text.data()),
                                       static_cast<UINT>(in.text.size()));
            if (b == nullptr) return E_OUTOFMEMORY;
            V_VT(&out) = VT_BSTR;
            V_BSTR(&out) = b;
            return S_OK;
        }
        case VT_ARRAY | VT_UI1: {
            const size_t count = in.array ? in.array->elements.size() : 0;
            SAFEARRAY* array =
                SafeArrayCreateVector(VT_UI1, in.array ? in.array->lower_bound : 0, static_cast<ULONG>(count));
            if (array == nullptr) return E_OUTOFMEMORY;
            void* data = nullptr;
            if (FAILED(SafeArrayAccessData(array, &data))) {
                SafeArrayDestroy(array);
                return E_FAIL;
            }
            if (count != 0) std::memcpy(data, in.array->elements.data(), count);
            SafeArrayUnaccessData(array);
            V_VT(&out) = VT_ARRAY | VT_UI1;
            V_ARRAY(&out) = array;
            return S_OK;
        }
        default: return WBEM_E_TYPE_MISMATCH;
    }
}

class Win32ClassObject : public ClassObject {
public:
    explicit Win32ClassObject(IWbemClassObject* object) : object_(object) {}
    IWbemClassObject* raw() const { return object_.get(); }

    hresult get(const std::u16string& name, Variant& value) override {
        value.clear();
        VARIANT v;
        VariantInit(&v);
        const Bstr n(name);
        HRESULT hr = object_.get()->Get(n.get(), 0, &v, nullptr, nullptr);
        if (SUCCEEDED(hr)) hr = from_variant(v, value);
        VariantClear(&v);
        return hr;
    }

    hresult put(const std::u16string& name, const Variant& value) override {
        VARIANT v;
        HRESULT hr = to_variant(value, v);
        if (SUCCEEDED(hr)) {
            const Bstr n(name);
            hr = object_.get()->Put(n.get(), 0, &v, 0);
        }
        VariantClear(&v);
        return hr;
    }

    // The in-parameters come back as an instance of the signature, ready for Put.
    hresult get_method(const std::u16string& name, std::unique_ptr<ClassObject>& in,
                       std::unique_ptr<ClassObject>* out) override {
        in.reset();
        if (out != nullptr) out->reset();
        ComOwner<IWbemClassObject> in_signature, out_signature;
        const Bstr n(name);
        HRESULT hr = object_.get()->GetMethod(n.get(), 0, in_signature.out(), out != nullptr ? out_signature.out()
                                                                                             : nullptr);
        if (FAILED(hr)) return hr;
        if (in_signature.get() != nullptr) {
            ComOwner<IWbemClassObject> instance;
            hr = in_signature.get()->SpawnInstance(0, instance.out());
            if (FAILED(hr)) return hr;
            in.reset(new Win32ClassObject(instance.release()));
        }
        if (out != nullptr && out_signature.get() != nullptr) out->reset(new Win32ClassObject(out_signature.release()));
        return hr;
    }

private:
    ComOwner<IWbemClassObject> object_;
};

class Win32ObjectEnum : public ObjectEnum {
public:
    explicit Win32ObjectEnum(IEnumWbemClassObject* objects) : objects_(objects) {}

    hresult next(uint32_t timeout, std::unique_ptr<ClassObject>& object, uint32_t& returned) override {
        object.reset();
        ComOwner<IWbemClassObject> found;
        ULONG count = 0;
        const HRESULT hr = objects_.get()->Next(static_cast<LONG>(timeout), 1, found.out(), &count);
        returned = count;
        if (count == 1 && found.get() != nullptr) object.reset(new Win32ClassObject(found.release()));
        return hr;
    }

private:
    ComOwner<IEnumWbemClassObject> objects_;
};

class Win32Services : public Services {
public:
    explicit Win32Services(IWbemServices* services) : services_(services) {}
    IWbemServices* raw() const { return services_.get(); }

    hresult get_object(const std::u16string& path, std::unique_ptr<ClassObject>& object) override {
        object.reset();
        ComOwner<IWbemClassObject> found;
        const Bstr p(path);
        const HRESULT hr = services_.get()->GetObject(p.get(), 0, nullptr, found.out(), nullptr);
        if (SUCCEEDED(hr) && found.get() != nullptr) object.reset(new Win32ClassObject(found.release()));
        return hr;
    }

    hresult exec_method(const std::u16string& object_path, const std::u16string& method, ClassObject* in,
                        std::unique_ptr<ClassObject>& out) override {
        out.reset();
        IWbemClassObject* in_object = in != nullptr ? static_cast<Win32ClassObject*>(in)->raw() : nullptr;
        ComOwner<IWbemClassObject> result;
        const Bstr p(object_path), m(method);
        const HRESULT hr = services_.get()->ExecMethod(p.get(), m.get(), 0, nullptr, in_object, result.out(), nullptr);
        if (result.get() != nullptr) out.reset(new Win32ClassObject(result.release()));
        return hr;
    }

    hresult exec_query(const std::u16string& language, const std::u16string& query, uint32_t flags,
                       std::unique_ptr<ObjectEnum>& result) override {
        result.reset();
        ComOwner<IEnumWbemClassObject> objects;
        const Bstr l(language), q(query);
        const HRESULT hr = services_.get()->ExecQuery(l.get(), q.get(), static_cast<LONG>(flags), nullptr,
                                                      objects.out());
        if (SUCCEEDED(hr) && objects.get() != nullptr) result.reset(new Win32ObjectEnum(objects.release()));
        return hr;
    }

private:
    ComOwner<IWbemServices> services_;
};

class Win32Locator : public Locator {
public:
    explicit Win32Locator(IWbemLocator* locator) : locator_(locator) {}

    hresult connect_server(const std::u16string& name_space, uint32_t flags,
                           std::unique_ptr<Services>& services) override {
        services.reset();
        ComOwner<IWbemServices> connected;
        const Bstr ns(name_space);
        const HRESULT hr = locator_.get()->ConnectServer(ns.get(), nullptr, nullptr, nullptr, static_cast<LONG>(flags),
                                                         nullptr, nullptr, connected.out());
        if (SUCCEEDED(hr) && connected.get() != nullptr) services.reset(new Win32Services(connected.release()));
        return hr;
    }

private:
    ComOwner<IWbemLocator> locator_;
};

}  // namespace

hresult safe_array_bytes(SAFEARRAY* array, SafeArray& out) {
    out = SafeArray();
    // The variant's type tag is the provider's word; the array's own element type and size are checked as well.
    VARTYPE element = VT_EMPTY;
    if (array == nullptr || SafeArrayGetDim(array) != 1 || FAILED(SafeArrayGetVartype(array, &element)) ||
        element != VT_UI1 || SafeArrayGetElemsize(array) != 1)
        return WBEM_E_TYPE_MISMATCH;
    LONG lower = 0, upper = -1;
    if (FAILED(SafeArrayGetLBound(array, 1, &lower)) || FAILED(SafeArrayGetUBound(array, 1, &upper)))
        return WBEM_E_FAILED;
    const int64_t count = static_cast<int64_t>(upper) - lower + 1;
    if (count < 0) return WBEM_E_FAILED;
    out.lower_bound = lower;
    if (count == 0) return S_OK;
    void* data = nullptr;
    if (FAILED(SafeArrayAccessData(array, &data))) return WBEM_E_FAILED;
    if (data != nullptr) {
        const auto* first = static_cast<const uint8_t*>(data);
        out.elements.assign(first, first + count);
    }
    SafeArrayUnaccessData(array);
    return data != nullptr ? S_OK : WBEM_E_FAILED;
}

hresult co_initialize_ex(uint32_t coinit) { return CoInitializeEx(nullptr, coinit); }

void co_uninitialize() { CoUninitialize(); }

hresult co_initialize_security(int32_t auth_services, uint32_t authn_level, uint32_t imp_level,
                               uint32_t capabilities) {
    return CoInitializeSecurity(nullptr, auth_services, nullptr, nullptr, authn_level, imp_level, nullptr,
                                capabilities, nullptr);
}

hresult co_create_instance(const std::string& clsid, uint32_t clsctx, const std::string& iid,
                           std::unique_ptr<Locator>& locator) {
    locator.reset();
    GUID class_id, interface_id;
    if (!guid_of(clsid, class_id) || !guid_of(iid, interface_id)) return REGDB_E_CLASSNOTREG;
    IWbemLocator* raw = nullptr;
    const HRESULT hr = CoCreateInstance(class_id, nullptr, clsctx, interface_id, reinterpret_cast<void**>(&raw));
    if (SUCCEEDED(hr) && raw != nullptr) locator.reset(new Win32Locator(raw));
    return hr;
}

hresult co_set_proxy_blanket(Services& services, uint32_t authn, uint32_t authz, uint32_t authn_level,
                             uint32_t imp_level, uint32_t capabilities) {
    return CoSetProxyBlanket(static_cast<Win32Services&>(services).raw(), authn, authz, nullptr, authn_level,
                             imp_level, nullptr, capabilities);
}

}  // namespace wmi
}  // namespace platform
