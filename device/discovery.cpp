#include "device/discovery.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "common/byte_order.h"
#include "device/option_request.h"
#include "device/option_methods.h"
#include "common/log.h"
#include "common/win_numbers.h"
#include "platform/system.h"

using platform::DeviceInfoData;
using platform::DeviceInfoList;

const char* const NET_CLASS_KEY_PATH =
    "SYSTEM\\CurrentControlSet\\Control\\Class\\{4d36e972-e325-11ce-bfc1-08002be10318}";
const char* const DRIVER_IMAGE_NAME = "qrelnd.sys";

namespace {
const char* const NIC_INFO = "qrel_nvm_get_nic_info";
const char* const LOCATION_INFO = "qrel_nvm_get_location_info";
const char* const CHIP_INFO = "qrel_nvm_get_chip_info";
const char* const CLASS_KEY_ROOT = "SYSTEM\\CurrentControlSet\\Control\\Class";
const char* const SERVICES_KEY_ROOT = "SYSTEM\\CurrentControlSet\\Services";

unsigned long last_error() { return platform::get_last_error(); }

// A text property: the bytes up to the first NUL.
bool text_property(DeviceInfoList& set, const DeviceInfoData& data, uint32_t property, uint32_t room,
                   std::string& text) {
    uint32_t type = 0;
    std::vector<uint8_t> bytes;
    if (!set.get_device_registry_property(data, property, type, bytes, room)) return false;
    text.assign(bytes.begin(), bytes.end());
    text = text.c_str();
    return true;
}

bool dword_property(DeviceInfoList& set, const DeviceInfoData& data, uint32_t property, uint32_t& value) {
    uint32_t type = 0;
    std::vector<uint8_t> bytes;
    if (!set.get_device_registry_property(data, property, type, bytes, 4) || bytes.size() < 4) return false;
    value = le32_at(bytes.data());
    return true;
}

void copy_text(char* out, size_t room, const std::string& text) { std::snprintf(out, room, "%s", text.c_str()); }

// A registry text value of at most `room` bytes.
uint32_t query_text(platform::RegKey& key, const char* name, uint32_t room, std::string& text) {
    uint32_t type = 0;
    std::vector<uint8_t> bytes;
    const uint32_t error = key.query_value(name, type, bytes, room);
    if (error != platform::ERROR_SUCCESS) return error;
    text.assign(bytes.begin(), bytes.end());
    text = text.c_str();
    return platform::ERROR_SUCCESS;
}

uint16_t hex_field(const std::string& text, size_t at, size_t digits) {
    uint16_t value = 0;
    for (size_t i = 0; i < digits; ++i) value = static_cast<uint16_t>(value << 4 | hex_digit_value(text[at + i]));
    return value;
}

// The part after the enumerator must have the form VEN_vvvv&DEV_dddd&SUBSYS_ssssuuuu&REV_rr.
bool pci_ids_well_formed(const std::string& rest) {
    return rest.size() >= 40 && rest.compare(0, 4, "VEN_") == 0 && rest.compare(8, 5, "&DEV_") == 0 &&
           rest.compare(17, 8, "&SUBSYS_") == 0 && rest.compare(33, 5, "&REV_") == 0;
}

void read_chip_id(device_record& record) {
    uint32_t number = 0, revision = 0, metal = 0;
    if (qrel_nvm_read_reg32(record.adapter_name, CHIP_NUMBER_REGISTER, number) != 0) {
        qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR, "%s: Reading Chip number info failed\n", CHIP_INFO);
        return;
    }
    if (qrel_nvm_read_reg32(record.adapter_name, CHIP_REVISION_REGISTER, revision) != 0) {
        qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR, "%s: Reading Chip Revision info failed\n", CHIP_INFO);
        return;
    }
    if (qrel_nvm_read_reg32(record.adapter_name, CHIP_METAL_REGISTER, metal) != 0) {
        qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR, "%s: Reading Chip Metal info failed\n", CHIP_INFO);
        return;
    }
    record.chip_id = number << 16 | revision << 8 | metal;
}

int32_t read_adapter_key(device_record& record) {
    nvm_option_request request;
    std::memset(&request, 0, sizeof request);
    request.option_num = 1;
    request.length_bits = 64;
    request.length_bytes = 8;
    request.dimensions = 1;
    request.pci_domain = static_cast<uint16_t>(record.domain);
    request.pci_bus = static_cast<uint16_t>(record.bus);
    request.pci_device = static_cast<uint16_t>(record.device);
    request.pci_function = static_cast<uint16_t>(record.function);
    if (qrel_nvm_get_option(record.adapter_name, request) != 0) return DISCOVERY_ADAPTER_KEY_FAILED;
    const uint8_t* v = request.value;
    // Sixteen digits written into the 16-byte key keep the first 15.
    char digits[17];
    std::snprintf(digits, sizeof digits, "%02x%02x%02x%02x%02x%02x%02x%02x", v[0], v[1], v[2], v[3], v[4], v[5], v[6],
                  v[7]);
    std::memcpy(record.adapter_key, digits, sizeof record.adapter_key - 1);
    record.adapter_key[sizeof record.adapter_key - 1] = '\0';
    return 0;
}
}  // namespace

uint8_t hex_digit_value(char c) {
    const int value = digit_value(c);
    return value < 16 ? static_cast<uint8_t>(value) : 0;
}

void qrel_nvm_get_location_info(device_record& record, DeviceInfoList& set, const DeviceInfoData& data) {
    record.bus = record.device = record.function = 0xFFFFFFFFu;
    uint32_t legacy = 0;
    if (dword_property(set, data, platform::SPDRP_LEGACYBUSTYPE, legacy) && legacy == platform::LEGACY_BUS_TYPE_PCI) {
        record.bus_type = BUS_TYPE_PCI;
    } else {
        uint32_t type = 0;
        std::vector<uint8_t> bytes;
        if (!set.get_device_registry_property(data, platform::SPDRP_BUSTYPEGUID, type, bytes, 260) ||
            bytes.size() < 16) {
            record.bus_type = BUS_TYPE_UNDETERMINED;
            return;
        }
        platform::Guid guid, pci;
        std::memcpy(guid.bytes, bytes.data(), 16);
        platform::parse_guid(platform::GUID_BUS_TYPE_PCI_TEXT, pci);
        if (!(guid == pci)) {
            record.bus_type = BUS_TYPE_NOT_PCI;
            return;
        }
        record.bus_type = BUS_TYPE_PCI;
    }
    uint32_t address = 0, bus = 0;
    if (dword_property(set, data, platform::SPDRP_ADDRESS, address)) {
        record.device = address >> 16;
        record.function = address & 0xFFFF;
    } else {
        qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR, "%s: SPDRP_ADDRESS failed 0x%08lX\n", LOCATION_INFO, last_error());
    }
    if (dword_property(set, data, platform::SPDRP_BUSNUMBER, bus))
        record.bus = bus;
    else
        qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR, "%s: SPDRP_BUSNUMBER failed 0x%08lX\n", LOCATION_INFO, last_error());
}

int32_t qrel_nvm_get_nic_info(DeviceInfoList& set, const DeviceInfoData& data, device_record& record) {
    std::string description, friendly, driver;
    if (!text_property(set, data, platform::SPDRP_DEVICEDESC, 256, description)) {
        qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR,
                    "%s: SetupDiGetDeviceRegistryProperty() SPDRP_DEVICEDESC failed(0x%08lX)\n", NIC_INFO,
                    last_error());
        return DISCOVERY_PROPERTY_FAILED;
    }
    const char* desc = description.c_str();
    if (!text_property(set, data, platform::SPDRP_FRIENDLYNAME, 256, friendly)) friendly.clear();
    if (!text_property(set, data, platform::SPDRP_DRIVER, 260, driver)) {
        qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR,
                    "%s: SetupDiGetDeviceRegistryProperty() SPDRP_DRIVER failed(0x%08lX),%s\n", NIC_INFO, last_error(),
                    desc);
        return DISCOVERY_PROPERTY_FAILED;
    }

    std::unique_ptr<platform::RegKey> class_key;  // closed on every path
    const std::string class_path = std::string(CLASS_KEY_ROOT) + "\\" + driver;
    uint32_t error = platform::reg_open_key(class_path, platform::KEY_READ, class_key);
    if (error != platform::ERROR_SUCCESS) {
        qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR, "%s: RegOpenKeyEx() failed(%lu) %s\n", NIC_INFO,
                    static_cast<unsigned long>(error), desc);
        return DISCOVERY_CLASS_KEY_FAILED;
    }
    uint32_t type = 0;
    std::vector<uint8_t> bytes;
    error = class_key->query_value("Characteristics", type, bytes, 4);
    if (error == platform::ERROR_SUCCESS && bytes.size() < 4) error = platform::ERROR_INVALID_DATA;
    if (error != platform::ERROR_SUCCESS) {
        qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR, "%s: RegQueryValueEx() 'Characteristics' failed(%lu),%s\n",
                    NIC_INFO, static_cast<unsigned long>(error), desc);
        return DISCOVERY_CLASS_VALUE_FAILED;
    }
    const uint32_t characteristics = le32_at(bytes.data());
    if ((characteristics & 0x5) == 0) {
        qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR, "%s: adapter characteristics(0x%08lX) %s\n", NIC_INFO,
                    static_cast<unsigned long>(characteristics), desc);
        return DISCOVERY_NOT_PHYSICAL_OR_VIRTUAL;
    }

    std::string instance_id;
    if (!set.get_device_instance_id(data, instance_id, 200)) {
        qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR, "%s: SetupDiGetDeviceInstanceId() failed(0x%08lX)%s\n", NIC_INFO,
                    last_error(), desc);
        return DISCOVERY_PROPERTY_FAILED;
    }
    copy_text(record.device_description, sizeof record.device_description, description);

    std::string service;
    if (!text_property(set, data, platform::SPDRP_SERVICE, 256, service)) {
        qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR,
                    "%s: SetupDiGetDeviceRegistryProperty() SPDRP_SERVICE failed(0x%08lX) %s\n", NIC_INFO,
                    last_error(), desc);
        return DISCOVERY_NOT_DRIVER_FUNCTION;
    }
    copy_text(record.service_name, sizeof record.service_name, service);

    std::unique_ptr<platform::RegKey> service_key;
    std::string image_path;
    if (platform::reg_open_key(std::string(SERVICES_KEY_ROOT) + "\\" + service, platform::KEY_READ, service_key) ==
            platform::ERROR_SUCCESS &&
        query_text(*service_key, "ImagePath", 260, image_path) == platform::ERROR_SUCCESS) {
        const std::string::size_type slash = image_path.rfind('\\');
        copy_text(record.driver_image, sizeof record.driver_image,
                  slash == std::string::npos ? image_path : image_path.substr(slash + 1));
    }
    service_key.reset();
    if (std::strcmp(record.driver_image, DRIVER_IMAGE_NAME) != 0) return DISCOVERY_NOT_DRIVER_FUNCTION;

    copy_text(record.adapter_name, sizeof record.adapter_name, friendly.empty() ? description : friendly);

    std::string net_cfg_id;
    error = query_text(*class_key, "NetCfgInstanceId", 256, net_cfg_id);
    if (error != platform::ERROR_SUCCESS) {
        qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR, "%s: RegQueryValueEx() 'NetCfgInstanceId' failed(%lu)%s\n",
                    NIC_INFO, static_cast<unsigned long>(error), desc);
        return DISCOVERY_CLASS_VALUE_FAILED;
    }
    copy_text(record.net_cfg_id, sizeof record.net_cfg_id, net_cfg_id);

    const std::string::size_type slash = instance_id.find('\\');
    const std::string enumerator = instance_id.substr(0, slash);
    if (strcasecmp(enumerator.c_str(), "PCI") != 0) {
        record.bus_type = BUS_TYPE_NOT_PCI;
        return DISCOVERY_NOT_DRIVER_FUNCTION;
    }
    const std::string rest = slash == std::string::npos ? std::string() : instance_id.substr(slash + 1);
    if (!pci_ids_well_formed(rest)) return DISCOVERY_NOT_DRIVER_FUNCTION;
    record.vendor_id = hex_field(rest, 4, 4);
    record.device_id = hex_field(rest, 13, 4);
    record.subsys_device_id = hex_field(rest, 25, 4);
    record.subsys_vendor_id = hex_field(rest, 29, 4);
    record.revision = static_cast<int8_t>(hex_field(rest, 38, 2));

    qrel_nvm_get_location_info(record, set, data);
    (void)qrel_nvm_read_driver_gen_info(record);  // a driver that does not answer leaves the generation fields 0
    read_chip_id(record);

    class_key.reset();
    if (!record.driver_opened && !record.driver_reopened) return DISCOVERY_DRIVER_NOT_OPENED;
    return read_adapter_key(record);
}

int32_t qrel_nvm_enum_devices(uint8_t& count) {
    std::string system_directory;
    if (!platform::get_system_directory(system_directory, 260)) {
        qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR, "GetSystemDirectory() failed with (%lu)\n", last_error());
        return DISCOVERY_NO_SYSTEM_DIRECTORY;
    }
    platform::Library* library = platform::load_library_ex(system_directory + "\\Setupapi.dll");
    if (library == nullptr) {
        qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR, "LoadLibraryEx() failed(%lu)\n", last_error());
        return DISCOVERY_SETUPAPI_UNAVAILABLE;
    }
    if (!library->has_proc_address("SetupDiEnumDeviceInterfaces")) {
        qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR, "GetProcAddress() SetupDiEnumDeviceInterfaces failed(%lu)\n",
                    last_error());
        platform::free_library(library);
        return DISCOVERY_SETUPAPI_UNAVAILABLE;
    }
    platform::Guid net_class;
    platform::parse_guid(platform::GUID_DEVCLASS_NET_TEXT, net_class);
    std::unique_ptr<DeviceInfoList> set = platform::setup_get_class_devs(net_class, platform::DIGCF_PRESENT);
    if (!set) {
        qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR, "SetupDiGetClassDevs() failed(%lu)\n", last_error());
        platform::free_library(library);
        return DISCOVERY_SETUPAPI_UNAVAILABLE;
    }
    bool full_reported = false;
    for (uint32_t index = 0;; ++index) {
        DeviceInfoData data;
        data.cb_size = platform::SP_DEVINFO_DATA_SIZE;
        if (!set->enum_device_info(index, data)) {
            if (platform::get_last_error() != platform::ERROR_NO_MORE_ITEMS)
                qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR, "SetupDiEnumDeviceInfo() failed(%lu)\n", last_error());
            break;
        }
        if (count >= DEVICE_RECORD_MAX_COUNT) {
            // The count is one byte: further functions are not taken.
            if (!full_reported)
                qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR, "too many devices, only %d are used\n",
                            DEVICE_RECORD_MAX_COUNT);
            full_reported = true;
            continue;
        }
        // Each function starts from a clear slot, so that nothing of a rejected one remains.
        device_record& record = g_device_records[count];
        std::memset(&record, 0, sizeof record);
        if (qrel_nvm_get_nic_info(*set, data, record) == 0) ++count;
    }
    // The count stops at DEVICE_RECORD_MAX_COUNT, so the slot after the last record is always in the array.
    static_assert(DEVICE_RECORD_MAX_COUNT < DEVICE_RECORD_SLOTS, "a slot follows the last record");
    std::memset(&g_device_records[count], 0, sizeof(device_record));
    set.reset();
    platform::free_library(library);
    return 0;
}

int32_t qrel_nvm_discover_devices() {
    qrel_nvm_clear_device_records();
    uint8_t count = 0;
    const int32_t status = qrel_nvm_enum_devices(count);
    if (status != 0) return status;
    g_device_count = count;
    qrel_nvm_build_adapter_table();
    qrel_nvm_count_adapter_functions();
    return 0;
}
