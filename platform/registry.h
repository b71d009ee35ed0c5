// Registry: keys under HKEY_LOCAL_MACHINE, opened, enumerated, read and written. Every call returns a Windows
// error code (ERROR_SUCCESS on success). Key and value names compare without regard to case.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

constexpr uint32_t REG_NONE = 0;
constexpr uint32_t REG_SZ = 1;
constexpr uint32_t REG_EXPAND_SZ = 2;
constexpr uint32_t REG_BINARY = 3;
constexpr uint32_t REG_DWORD = 4;

constexpr uint32_t KEY_READ = 0x20019;
constexpr uint32_t KEY_ALL_ACCESS = 0xF003F;

// HKEY: an open key; RegCloseKey when the object goes.
class RegKey {
public:
    virtual ~RegKey() = default;
    // RegOpenKeyEx of a subkey of this key.
    virtual uint32_t open_subkey(const std::string& path, uint32_t access, std::unique_ptr<RegKey>& out) = 0;
    // RegQueryValueExA: the value's bytes (texts with their NUL), at most `room` bytes (ERROR_MORE_DATA beyond).
    virtual uint32_t query_value(const std::string& name, uint32_t& type, std::vector<uint8_t>& data,
                                 uint32_t room) = 0;
    // RegQueryValueExW for a text value: the UTF-16 text, whose bytes with the terminator must fit `room`.
    virtual uint32_t query_value_w(const std::u16string& name, uint32_t& type, std::u16string& text,
                                   uint32_t room) = 0;
    // RegQueryInfoKeyW: the number of subkeys.
    virtual uint32_t query_info_key(uint32_t& subkey_count) = 0;
    // RegEnumKeyExW: the name of the subkey at `index` (at most `room` characters), ERROR_NO_MORE_ITEMS past the end.
    virtual uint32_t enum_key(uint32_t index, std::u16string& name, uint32_t room) = 0;
    // RegCreateKeyExA (non-volatile) of a subkey.
    virtual uint32_t create_subkey(const std::string& path, std::unique_ptr<RegKey>& out) = 0;
    // RegSetValueExA.
    virtual uint32_t set_value(const std::string& name, uint32_t type, const std::vector<uint8_t>& data) = 0;
};

// RegOpenKeyExA / RegOpenKeyExW on HKEY_LOCAL_MACHINE.
uint32_t reg_open_key(const std::string& path, uint32_t access, std::unique_ptr<RegKey>& out);
// RegCreateKeyExA on HKEY_LOCAL_MACHINE.
uint32_t reg_create_key(const std::string& path, std::unique_ptr<RegKey>& out);

}  // namespace platform
