// The registry on Windows: keys under HKEY_LOCAL_MACHINE through the advapi32 calls.
#include "platform/registry.h"

#include <windows.h>

namespace platform {

namespace {

class Win32RegKey : public RegKey {
public:
    explicit Win32RegKey(HKEY key) : key_(key) {}
    ~Win32RegKey() override { RegCloseKey(key_); }
    Win32RegKey(const Win32RegKey&) = delete;
    Win32RegKey& operator=(const Win32RegKey&) = delete;

    uint32_t open_subkey(const std::string& path, uint32_t access, std::unique_ptr<RegKey>& out) override {
        return open_below(key_, path, access, out);
    }

    uint32_t query_value(const std::string& name, uint32_t& type, std::vector<uint8_t>& data,
                         uint32_t room) override {
        data.assign(room, 0);
        DWORD kind = 0;
        DWORD size = room;
        const LONG error = RegQueryValueExA(key_, name.c_str(), nullptr, &kind, room ? data.data() : nullptr, &size);
        if (error != ERROR_SUCCESS) {
            data.clear();
            return static_cast<uint32_t>(error);
        }
        // With no room the call only measures the value: its bytes did not arrive.
        if (size > room) {
            data.clear();
            return ERROR_MORE_DATA;
        }
        data.resize(size);
        type = kind;
        return ERROR_SUCCESS;
    }

    uint32_t query_value_w(const std::u16string& name, uint32_t& type, std::u16string& text,
                           uint32_t room) override {
        std::vector<wchar_t> buffer(room / 2 + 1, L'\0');
        DWORD kind = 0;
        DWORD size = room;
        const LONG error = RegQueryValueExW(key_, reinterpret_cast<const wchar_t*>(name.c_str()), nullptr, &kind,
                                            reinterpret_cast<BYTE*>(buffer.data()), &size);
        if (error != ERROR_SUCCESS) return static_cast<uint32_t>(error);
        if (kind != REG_SZ && kind != REG_EXPAND_SZ) return ERROR_INVALID_DATA;
        size_t count = size / 2;
        while (count > 0 && buffer[count - 1] == L'\0') --count;
        text.assign(reinterpret_cast<const char16_t*>(buffer.data()), count);
        type = kind;
        return ERROR_SUCCESS;
    }

    uint32_t query_info_key(uint32_t& subkey_count) override {
        DWORD count = 0;
        const LONG error = RegQueryInfoKeyW(key_, nullptr, nullptr, nullptr, &count, nullptr, nullptr, nullptr,
                                            nullptr, nullptr, nullptr, nullptr);
        if (error == ERROR_SUCCESS) subkey_count = count;
        return static_cast<uint32_t>(error);
    }

    uint32_t enum_key(uint32_t index, std::u16string& name, uint32_t room) override {
        std::vector<wchar_t> buffer(room + 1, L'\0');
        DWORD size = room;
        const LONG error = RegEnumKeyExW(key_, index, buffer.data(), &size, nullptr, nullptr, nullptr, nullptr);
        if (error == ERROR_SUCCESS) name.assign(reinterpret_cast<const char16_t*>(buffer.data()), size);
        return static_cast<uint32_t>(error);
    }

    uint32_t create_subkey(const std::string& path, std::unique_ptr<RegKey>& out) override {
        return create_below(key_, path, out);
    }

    uint32_t set_value(const std::string& name, uint32_t type, const std::vector<uint8_t>& data) override {
        return static_cast<uint32_t>(RegSetValueExA(key_, name.c_str(), 0, type, data.empty() ? nullptr : data.data(),
                                                    static_cast<DWORD>(data.size())));
    }

    static uint32_t open_below(HKEY parent, const std::string& path, uint32_t access, std::unique_ptr<RegKey>& out) {
        HKEY key = nullptr;
        const LONG error = RegOpenKeyExA(parent, path.c_str(), 0, access, &key);
        if (error == ERROR_SUCCESS) out.reset(new Win32RegKey(key));
        return static_cast<uint32_t>(error);
    }

    static uint32_t create_below(HKEY parent, const std::string& path, std::unique_ptr<RegKey>& out) {
        HKEY key = nullptr;
        const LONG error = RegCreateKeyExA(parent, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                                           nullptr, &key, nullptr);
        if (error == ERROR_SUCCESS) out.reset(new Win32RegKey(key));
        return static_cast<uint32_t>(error);
    }

private:
    HKEY key_;
};

}  // namespace

uint32_t reg_open_key(const std::string& path, uint32_t access, std::unique_ptr<RegKey>& out) {
    return Win32RegKey::open_below(HKEY_LOCAL_MACHINE, path, access, out);
}

uint32_t reg_create_key(const std::string& path, std::unique_ptr<RegKey>& out) {
    return Win32RegKey::create_below(HKEY_LOCAL_MACHINE, path, out);
}

}  // namespace platform
