// Device enumeration on Windows: the SetupAPI class device list, its members, their registry properties and
// instance ids.
#include "platform/setupapi.h"

#include <windows.h>
#include <objbase.h>
#include <setupapi.h>

#include <cstring>

namespace platform {

bool Guid::operator==(const Guid& other) const { return std::memcmp(bytes, other.bytes, 16) == 0; }

// GUIDs in memory are Data1..Data3 little-endian then Data4, the same bytes SetupAPI stores; the conversions are
// the system's own.
bool parse_guid(const std::string& text, Guid& out) {
    if (text.size() != 38) return false;
    wchar_t wide[39];
    for (size_t i = 0; i < 38; ++i) wide[i] = static_cast<unsigned char>(text[i]);
    wide[38] = L'\0';
    GUID guid;
    if (CLSIDFromString(wide, &guid) != NOERROR) return false;
    std::memcpy(out.bytes, &guid, 16);
    return true;
}

std::string guid_to_string(const Guid& value) {
    GUID guid;
    std::memcpy(&guid, value.bytes, 16);
    wchar_t wide[40] = {};
    const int n = StringFromGUID2(guid, wide, 40);
    std::string text;
    for (int i = 0; i + 1 < n; ++i) text.push_back(static_cast<char>(wide[i]));
    return text;
}

namespace {

class Win32DeviceInfoList : public DeviceInfoList {
public:
    explicit Win32DeviceInfoList(HDEVINFO set) : set_(set) {}
    ~Win32DeviceInfoList() override { SetupDiDestroyDeviceInfoList(set_); }
    Win32DeviceInfoList(const Win32DeviceInfoList&) = delete;
    Win32DeviceInfoList& operator=(const Win32DeviceInfoList&) = delete;

    bool enum_device_info(uint32_t index, DeviceInfoData& data) override {
        SP_DEVINFO_DATA info;
        if (!member(index, info)) return false;
        data.index = index;
        return true;
    }

    bool get_device_registry_property(const DeviceInfoData& data, uint32_t property, uint32_t& type,
                                      std::vector<uint8_t>& value, uint32_t room) override {
        SP_DEVINFO_DATA info;
        if (!member(data.index, info)) return false;
        value.assign(room, 0);
        DWORD kind = 0;
        DWORD required = 0;
        if (!SetupDiGetDeviceRegistryPropertyA(set_, &info, property, &kind, room ? value.data() : nullptr, room,
                                               &required)) {
            value.clear();
            return false;
        }
        value.resize(required < room ? required : room);
        type = kind;
        return true;
    }

    bool get_device_instance_id(const DeviceInfoData& data, std::string& id, uint32_t room) override {
        SP_DEVINFO_DATA info;
        if (!member(data.index, info)) return false;
        std::vector<char> buffer(room + 1, '\0');
        DWORD required = 0;
        if (!SetupDiGetDeviceInstanceIdA(set_, &info, buffer.data(), room, &required)) return false;
        id = buffer.data();
        return true;
    }

private:
    bool member(uint32_t index, SP_DEVINFO_DATA& info) {
        std::memset(&info, 0, sizeof info);
        info.cbSize = sizeof info;
        return SetupDiEnumDeviceInfo(set_, index, &info) != 0;
    }

    HDEVINFO set_;
};

}  // namespace

std::unique_ptr<DeviceInfoList> setup_get_class_devs(const Guid& class_guid, uint32_t flags) {
    GUID guid;
    std::memcpy(&guid, class_guid.bytes, 16);
    HDEVINFO set = SetupDiGetClassDevsA(&guid, nullptr, nullptr, flags);
    if (set == INVALID_HANDLE_VALUE) return nullptr;
    return std::unique_ptr<DeviceInfoList>(new Win32DeviceInfoList(set));
}

}  // namespace platform
