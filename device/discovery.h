// Adapter discovery: walks the present network functions once per run and fills the device records and the
// adapter table.
#pragma once

#include <cstdint>
#include <string>

#include "device/device_record.h"
#include "platform/registry.h"
#include "platform/setupapi.h"

enum discovery_status : int32_t {
    DISCOVERY_OK = 0,
    DISCOVERY_SETUPAPI_UNAVAILABLE = 1,
    DISCOVERY_TEXT_TOO_LONG = 3,
    DISCOVERY_NOT_DRIVER_FUNCTION = 17,
    DISCOVERY_DRIVER_NOT_OPENED = 29,
    DISCOVERY_QUERY_FAILED = 30,       // a driver query on the reopened device object failed
    DISCOVERY_LINK_QUERY_FAILED = 32,  // a link query failed
    DISCOVERY_PROPERTY_FAILED = 33,
    DISCOVERY_CLASS_KEY_FAILED = 34,
    DISCOVERY_CLASS_VALUE_FAILED = 35,
    DISCOVERY_NOT_PHYSICAL_OR_VIRTUAL = 36,
    DISCOVERY_NO_SYSTEM_DIRECTORY = 38,
    DISCOVERY_ADAPTER_KEY_FAILED = 39,
    DISCOVERY_REGISTER_READ_FAILED = 43,
    DISCOVERY_REGISTRY_NOT_FOUND = 56,
};

// Chip registers read at discovery.
constexpr uint32_t CHIP_NUMBER_REGISTER = 0x260048;
constexpr uint32_t CHIP_REVISION_REGISTER = 0x26004C;
constexpr uint32_t CHIP_METAL_REGISTER = 0x260050;

extern const char* const NET_CLASS_KEY_PATH;  // the network class key under HKEY_LOCAL_MACHINE
extern const char* const DRIVER_IMAGE_NAME;   // "qrelnd.sys"

// Returns 0 when the enumeration completed (also when it found no adapter), else a discovery status.
[[nodiscard]] int32_t qrel_nvm_discover_devices();
// Fills records from index `count` on, incrementing `count` for each kept function (at most 255 in all).
[[nodiscard]] int32_t qrel_nvm_enum_devices(uint8_t& count);
[[nodiscard]] int32_t qrel_nvm_get_nic_info(platform::DeviceInfoList& set, const platform::DeviceInfoData& data,
                              device_record& record);
void qrel_nvm_get_location_info(device_record& record, platform::DeviceInfoList& set,
                                const platform::DeviceInfoData& data);
[[nodiscard]] int32_t qrel_nvm_read_driver_gen_info(device_record& record);
[[nodiscard]]
int32_t qrel_nvm_find_class_subkey(platform::RegKey& class_key, const char* net_cfg_id, std::string& subkey);
// Reads a text value of the function's subkey of the class key; `capacity` is the room of `text` in characters
// and becomes the text's length + 1 on success. 0, 3 (text too long) or 56.
[[nodiscard]]
int32_t qrel_nvm_read_class_value(const char* net_cfg_id, const char* class_key_path, const char* value_name,
                                  uint32_t& type, char* text, uint32_t& capacity);
// HLVN_HwDeviceAccess.ReadReg32: 0 or 43.
[[nodiscard]] int32_t qrel_nvm_read_reg32(const char* adapter, uint32_t address, uint32_t& value);
// The value of a hexadecimal digit, 0-15 in either case; any other character gives 0.
uint8_t hex_digit_value(char c);
