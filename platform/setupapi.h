// Device enumeration: the SetupAPI calls that list the present network devices and read their properties.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// A 16-byte GUID in its binary form (Data1..Data3 little-endian, then Data4), as SetupAPI stores it.
struct Guid {
    uint8_t bytes[16];
    bool operator==(const Guid& other) const;
};
// Parses "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (any case); false for another form.
bool parse_guid(const std::string& text, Guid& out);
std::string guid_to_string(const Guid& guid);  // braced, upper case

inline constexpr const char* GUID_DEVCLASS_NET_TEXT = "{4D36E972-E325-11CE-BFC1-08002BE10318}";
inline constexpr const char* GUID_BUS_TYPE_PCI_TEXT = "{C8EBDFB0-B510-11D0-80E5-00A0C92542E3}";

constexpr uint32_t DIGCF_PRESENT = 0x2;

// SPDRP_* property codes.
constexpr uint32_t SPDRP_DEVICEDESC = 0x00;
constexpr uint32_t SPDRP_SERVICE = 0x04;
constexpr uint32_t SPDRP_DRIVER = 0x09;
constexpr uint32_t SPDRP_FRIENDLYNAME = 0x0C;
constexpr uint32_t SPDRP_BUSTYPEGUID = 0x13;
constexpr uint32_t SPDRP_LEGACYBUSTYPE = 0x14;
constexpr uint32_t SPDRP_BUSNUMBER = 0x15;
constexpr uint32_t SPDRP_ADDRESS = 0x1C;

constexpr uint32_t LEGACY_BUS_TYPE_PCI = 5;  // PCIBus
constexpr uint32_t SP_DEVINFO_DATA_SIZE = 32;

// SP_DEVINFO_DATA: which device of the list.
struct DeviceInfoData {
    uint32_t cb_size = SP_DEVINFO_DATA_SIZE;
    uint32_t index = 0;
};

// HDEVINFO: a device information list; SetupDiDestroyDeviceInfoList when the object goes.
class DeviceInfoList {
public:
    virtual ~DeviceInfoList() = default;
    // SetupDiEnumDeviceInfo: false with ERROR_NO_MORE_ITEMS past the end, or another last error.
    virtual bool enum_device_info(uint32_t index, DeviceInfoData& data) = 0;
    // SetupDiGetDeviceRegistryPropertyA: the property's bytes (texts with their NUL) into `value`, at most
    // `room` bytes; false with the last error set (ERROR_INVALID_DATA for a missing property,
    // ERROR_INSUFFICIENT_BUFFER when it does not fit).
    virtual bool get_device_registry_property(const DeviceInfoData& data, uint32_t property, uint32_t& type,
                                              std::vector<uint8_t>& value, uint32_t room) = 0;
    // SetupDiGetDeviceInstanceIdA: the instance id, at most `room` characters with its terminator.
    virtual bool get_device_instance_id(const DeviceInfoData& data, std::string& id, uint32_t room) = 0;
};

// SetupDiGetClassDevsA: null with the last error set when the list cannot be made.
std::unique_ptr<DeviceInfoList> setup_get_class_devs(const Guid& class_guid, uint32_t flags);

}  // namespace platform
