// The driver's device object: opened by path, queried with NDIS statistics requests.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

constexpr uint32_t GENERIC_READ = 0x80000000u;
constexpr uint32_t GENERIC_WRITE = 0x40000000u;
constexpr uint32_t FILE_SHARE_READ = 1;
constexpr uint32_t FILE_SHARE_WRITE = 2;
constexpr uint32_t OPEN_EXISTING = 3;
constexpr uint32_t FILE_ATTRIBUTE_NORMAL = 0x80;

constexpr uint32_t IOCTL_NDIS_QUERY_GLOBAL_STATS = 0x170002;

constexpr uint32_t OID_802_3_PERMANENT_ADDRESS = 0x01010101;
constexpr uint32_t OID_802_3_CURRENT_ADDRESS = 0x01010102;
constexpr uint32_t OID_GEN_MAXIMUM_FRAME_SIZE = 0x00010106;
constexpr uint32_t OID_GEN_LINK_SPEED = 0x00010107;
constexpr uint32_t OID_GEN_DRIVER_VERSION = 0x00010110;
constexpr uint32_t OID_GEN_MEDIA_CONNECT_STATUS = 0x00010114;
constexpr uint32_t OID_GEN_LINK_STATE = 0x00010207;
constexpr uint32_t OID_GEN_PCI_DEVICE_CUSTOM_PROPERTIES = 0x00010211;
constexpr uint32_t OID_GEN_PHYSICAL_MEDIUM_EX = 0x00010213;

constexpr uint32_t NDIS_MEDIA_STATE_CONNECTED = 0;
constexpr uint32_t NDIS_MEDIA_STATE_DISCONNECTED = 1;
constexpr uint32_t NDIS_PHYSICAL_MEDIUM_FIBRE_CHANNEL = 6;
constexpr uint32_t NDIS_PHYSICAL_MEDIUM_802_3 = 14;

// NDIS_LINK_STATE answer (40 bytes), little-endian fields.
constexpr uint32_t LINK_STATE_SIZE = 40;
constexpr uint32_t LINK_STATE_MEDIA_CONNECT_STATE_OFFSET = 4;
constexpr uint32_t LINK_STATE_MEDIA_DUPLEX_STATE_OFFSET = 8;
constexpr uint32_t LINK_STATE_XMIT_LINK_SPEED_OFFSET = 16;
constexpr uint32_t LINK_STATE_RCV_LINK_SPEED_OFFSET = 24;
// NDIS_PCI_DEVICE_CUSTOM_PROPERTIES answer (52 bytes), little-endian u32 fields.
constexpr uint32_t PCI_CUSTOM_PROPERTIES_SIZE = 52;
constexpr uint32_t PCI_CUSTOM_CURRENT_LINK_SPEED_OFFSET = 24;
constexpr uint32_t PCI_CUSTOM_CURRENT_LINK_WIDTH_OFFSET = 28;

// HANDLE of an opened device object; CloseHandle when the object goes.
class DeviceObject {
public:
    virtual ~DeviceObject() = default;
    // DeviceIoControl: `out` receives at most `out_room` bytes; false with the last error set.
    virtual bool device_io_control(uint32_t code, const std::vector<uint8_t>& in, std::vector<uint8_t>& out,
                                   uint32_t out_room) = 0;
};

// CreateFileA of a device path: null with the last error set (ERROR_FILE_NOT_FOUND when no driver serves it).
std::unique_ptr<DeviceObject> create_file(const std::string& path, uint32_t access, uint32_t share,
                                          uint32_t disposition, uint32_t attributes);

}  // namespace platform
