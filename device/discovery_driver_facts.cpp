// What discovery learns from the driver: NDIS facts through the device object, class key values, registers.
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "device/discovery.h"
#include "common/byte_order.h"
#include "device/wmi_helper.h"
#include "common/log.h"
#include "common/mac_text.h"
#include "common/win_numbers.h"
#include "platform/ndis.h"
#include "platform/system.h"
#include "platform/text_codec.h"

using platform::DeviceObject;

namespace {
constexpr uint32_t ANSWER_ROOM = 260;
constexpr uint32_t WIDE_VALUE_ROOM = 510;
constexpr uint32_t SUBKEY_NAME_ROOM = 255;
constexpr size_t SUBKEY_COPY_MAX = 260;
const char* const GEN_INFO = "qrel_nvm_read_driver_gen_info";
const char* const ISSUE_IOCTL = "qrel_nvm_issue_ioctl";

unsigned long last_error() { return platform::get_last_error(); }

bool query_oid(DeviceObject& device, uint32_t oid, uint32_t room, std::vector<uint8_t>& answer) {
    const std::vector<uint8_t> in = {static_cast<uint8_t>(oid), static_cast<uint8_t>(oid >> 8),
                                     static_cast<uint8_t>(oid >> 16), static_cast<uint8_t>(oid >> 24)};
    answer.clear();
    if (!device.device_io_control(platform::IOCTL_NDIS_QUERY_GLOBAL_STATS, in, answer, room)) return false;
    if (answer.size() > room) answer.resize(room);
    return true;
}

uint16_t link_speed_mbits(uint32_t units_of_100_bits) {
    switch (units_of_100_bits) {
        case 100000: return 10;
        case 1000000: return 100;
        case 10000000: return 1000;
        case 25000000: return 2500;
        case 100000000: return 10000;
        case 250000000: return 25000;
        case 400000000: return 40000;
        case 500000000: return 50000;
        default: return 0;
    }
}

std::unique_ptr<DeviceObject> open_device_object(const std::string& path) {
    return platform::create_file(path, platform::GENERIC_READ | platform::GENERIC_WRITE,
                                 platform::FILE_SHARE_READ | platform::FILE_SHARE_WRITE, platform::OPEN_EXISTING,
                                 platform::FILE_ATTRIBUTE_NORMAL);
}

// The link facts of an opened device object: 0, or 32 when a link query fails.
int32_t read_link_facts(DeviceObject& device, device_record& record) {
    std::vector<uint8_t> answer;
    uint32_t ndis_major = 0;

    if (!query_oid(device, platform::OID_802_3_CURRENT_ADDRESS, ANSWER_ROOM, answer))
        qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR, "%s: DeviceIoControl() OID_802_3_CURRENT_ADDRESS failed(%lu)\n",
                    GEN_INFO, last_error());
    else if (answer.size() == 6)
        format_mac_text(answer.data(), record.current_mac, sizeof record.current_mac);
    else
        qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR, "invalid MAC address length(%lu)\n",
                    static_cast<unsigned long>(answer.size()));

    if (!query_oid(device, platform::OID_802_3_PERMANENT_ADDRESS, ANSWER_ROOM, answer))
        qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR,
                    "%s: DeviceIoControl() OID_802_3_PERMANENT_ADDRESS failed(%lu)\n", GEN_INFO, last_error());
    else if (answer.size() == 6)
        format_mac_text(answer.data(), record.permanent_mac, sizeof record.permanent_mac);
    else
        qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR, "invalid permanent address length (%lu)\n",
                    static_cast<unsigned long>(answer.size()));

    char version[40] = {0};
    uint32_t type = 0, capacity = sizeof version;
    if (qrel_nvm_read_class_value(record.net_cfg_id, NET_CLASS_KEY_PATH, "DriverVersion", type, version, capacity) != 0)
        qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR, "%s: invalid driver version length(%lu)\n", GEN_INFO,
                    static_cast<unsigned long>(capacity));
    else
        std::snprintf(record.driver_version, sizeof record.driver_version, "%s", version);

    if (!query_oid(device, platform::OID_GEN_DRIVER_VERSION, ANSWER_ROOM, answer))
        qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR, "%s: DeviceIoControl() OID_GEN_DRIVER_VERSION failed(%lu)\n",
                    GEN_INFO, last_error());
    else if (answer.size() == 2)
        ndis_major = answer[1];
    else
        qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR, "invalid NDIS version length(%lu)\n",
                    static_cast<unsigned long>(answer.size()));

    if (!query_oid(device, platform::OID_GEN_MEDIA_CONNECT_STATUS, ANSWER_ROOM, answer)) {
        qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR, "%s: DeviceIoControl failed(%lu)\n", GEN_INFO, last_error());
        return DISCOVERY_LINK_QUERY_FAILED;
    }
    if (answer.size() == 4)
        record.link_up = le32_within(answer, 0) == platform::NDIS_MEDIA_STATE_CONNECTED ? 1 : 0;
    else
        qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR, "%s: invalid driver version length(%lu)\n", GEN_INFO,
                    static_cast<unsigned long>(answer.size()));

    if (!query_oid(device, platform::OID_GEN_PHYSICAL_MEDIUM_EX, ANSWER_ROOM, answer)) {
        qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR, "%s:DeviceIoControl failed(%lu)\n", GEN_INFO, last_error());
        return DISCOVERY_LINK_QUERY_FAILED;
    }
    if (answer.size() == 4) {
        const uint32_t medium = le32_within(answer, 0);
        record.medium = medium == platform::NDIS_PHYSICAL_MEDIUM_802_3           ? 1
                        : medium == platform::NDIS_PHYSICAL_MEDIUM_FIBRE_CHANNEL ? 4
                                                                                  : 0xFFFFFFFFu;
    } else {
        qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR, "%s: invalid driver version length(%lu)\n", GEN_INFO,
                    static_cast<unsigned long>(answer.size()));
    }

    record.link_speed = 0;
    if (record.link_up) {
        if (!query_oid(device, platform::OID_GEN_LINK_SPEED, ANSWER_ROOM, answer)) {
            qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR, "%s: DeviceIoControl failed(%lu)\n", GEN_INFO, last_error());
            return DISCOVERY_LINK_QUERY_FAILED;
        }
        if (answer.size() == 4)
            record.link_speed = link_speed_mbits(le32_within(answer, 0));
        else
            qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR, "%s: invalid link speed length(%lu)\n", GEN_INFO,
                        static_cast<unsigned long>(answer.size()));
    }

    record.duplex = 0;
    if (ndis_major >= 6) {
        if (!query_oid(device, platform::OID_GEN_LINK_STATE, platform::LINK_STATE_SIZE, answer)) {
            qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR, "DeviceIoControl failed(%lu)\n", last_error());
        } else {
            char flow[256] = {0};
            uint32_t flow_type = 0, flow_capacity = 255;
            if (qrel_nvm_read_class_value(record.net_cfg_id, NET_CLASS_KEY_PATH, "*FlowControl", flow_type, flow,
                                          flow_capacity) == 0)
                record.flow_control = static_cast<uint32_t>(win_atoi(flow));
            std::vector<uint8_t> pci;
            if (!query_oid(device, platform::OID_GEN_PCI_DEVICE_CUSTOM_PROPERTIES,
                           platform::PCI_CUSTOM_PROPERTIES_SIZE, pci)) {
                qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR, "%s: DeviceIoControl failed(%lu)\n", GEN_INFO,
                            last_error());
            } else {
                record.pcie_link_width = le32_within(pci, platform::PCI_CUSTOM_CURRENT_LINK_WIDTH_OFFSET);
                record.pcie_link_speed = le32_within(pci, platform::PCI_CUSTOM_CURRENT_LINK_SPEED_OFFSET);
            }
            const uint32_t duplex = le32_within(answer, platform::LINK_STATE_MEDIA_DUPLEX_STATE_OFFSET);
            record.duplex = duplex == 1 || duplex == 2 ? duplex : 0;
        }
    }
    return 0;
}
}  // namespace

int32_t qrel_nvm_read_driver_gen_info(device_record& record) {
    record.driver_reopened = 0;
    if (record.net_cfg_id[0] == '\0') {
        qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR, "%s: no service name\n", GEN_INFO);
        return 0;
    }
    char path[300];
    std::snprintf(path, sizeof path, "\\\\.\\%s%s", "Global\\", record.net_cfg_id);
    {
        std::unique_ptr<DeviceObject> device = open_device_object(path);
        if (!device) {
            qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR, "%s: CreateFile failed(%lu), driver not loaded(%s)\n",
                        GEN_INFO, last_error(), record.net_cfg_id);
            return 0;
        }
        record.driver_opened = 1;
        record.driver_reopened = 1;
        const int32_t status = read_link_facts(*device, record);
        if (status != 0) return status;
    }  // closed here

    if (std::strncmp(record.net_cfg_id, "\\\\?\\", 4) != 0)
        std::snprintf(path, sizeof path, "\\\\.\\%s%s", "Global\\", record.net_cfg_id);
    else
        std::snprintf(path, sizeof path, "\\\\?\\%s%s", "Global\\", record.net_cfg_id + 4);
    std::unique_ptr<DeviceObject> device = open_device_object(path);
    if (!device) {
        const unsigned long error = last_error();
        record.driver_reopened = 0;
        qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR, "%s: qrel_nvm_issue_ioctl(): CreateFile() failed (%lu)(%s)\n",
                    ISSUE_IOCTL, error, path);
        qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR, "%s: qrel_nvm_issue_ioctl() failed %lu\n", ISSUE_IOCTL, error);
        return DISCOVERY_DRIVER_NOT_OPENED;
    }
    record.driver_reopened = 1;
    std::vector<uint8_t> answer;
    if (!query_oid(*device, platform::OID_GEN_MAXIMUM_FRAME_SIZE, 4, answer)) {
        const unsigned long error = last_error();
        qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR, "%s: qrel_nvm_issue_ioctl(): DeviceIoControl() failed(%lu)\r\n",
                    ISSUE_IOCTL, error);
        qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR, "%s: qrel_nvm_issue_ioctl() failed %lu\n", ISSUE_IOCTL, error);
        return DISCOVERY_QUERY_FAILED;
    }
    record.max_frame_size = le32_within(answer, 0);
    return 0;
}

int32_t qrel_nvm_find_class_subkey(platform::RegKey& class_key, const char* net_cfg_id, std::string& subkey) {
    uint32_t count = 0;
    if (class_key.query_info_key(count) != platform::ERROR_SUCCESS || count == 0) return DISCOVERY_REGISTRY_NOT_FOUND;
    const size_t id_length = std::strlen(net_cfg_id);
    for (uint32_t i = 0; i < count; ++i) {
        std::u16string name;
        if (class_key.enum_key(i, name, SUBKEY_NAME_ROOM) != platform::ERROR_SUCCESS) break;
        std::unique_ptr<platform::RegKey> sub;
        const std::string name_text = platform::wide_to_ansi(name);
        if (class_key.open_subkey(name_text, platform::KEY_ALL_ACCESS, sub) != platform::ERROR_SUCCESS)
            return DISCOVERY_REGISTRY_NOT_FOUND;
        uint32_t type = 0;
        std::u16string value;
        // A subkey without the value (such as "Properties") is not a function's key.
        if (sub->query_value_w(u"NetCfgInstanceId", type, value, WIDE_VALUE_ROOM) != platform::ERROR_SUCCESS)
            continue;
        if (std::strncmp(platform::wide_to_ansi(value).c_str(), net_cfg_id, id_length) == 0) {
            subkey = name_text.substr(0, SUBKEY_COPY_MAX);
            return 0;
        }
    }
    return DISCOVERY_REGISTRY_NOT_FOUND;
}

int32_t qrel_nvm_read_class_value(const char* net_cfg_id, const char* class_key_path, const char* value_name,
                                  uint32_t& type, char* text, uint32_t& capacity) {
    std::unique_ptr<platform::RegKey> class_key;
    if (platform::reg_open_key(class_key_path, platform::KEY_ALL_ACCESS, class_key) != platform::ERROR_SUCCESS)
        return DISCOVERY_REGISTRY_NOT_FOUND;
    std::string subkey_name;
    if (qrel_nvm_find_class_subkey(*class_key, net_cfg_id, subkey_name) != 0) return DISCOVERY_REGISTRY_NOT_FOUND;
    std::unique_ptr<platform::RegKey> subkey;
    if (class_key->open_subkey(subkey_name, platform::KEY_ALL_ACCESS, subkey) != platform::ERROR_SUCCESS)
        return DISCOVERY_REGISTRY_NOT_FOUND;
    std::u16string wide;
    if (subkey->query_value_w(platform::ansi_to_wide(value_name), type, wide, WIDE_VALUE_ROOM) !=
        platform::ERROR_SUCCESS)
        return DISCOVERY_REGISTRY_NOT_FOUND;
    const std::string value = platform::wide_to_ansi(wide);
    // The text and its terminator must fit the room.
    if (capacity <= value.size()) return DISCOVERY_TEXT_TOO_LONG;
    capacity = static_cast<uint32_t>(value.size() + 1);
    std::memcpy(text, value.c_str(), value.size() + 1);
    return 0;
}

int32_t qrel_nvm_read_reg32(const char* adapter, uint32_t address, uint32_t& value) {
    WmiMethodCall call(adapter, u"HLVN_HwDeviceAccess", u"ReadReg32");
    if (call.begin() != 0 || !wmi_put_u32(call.in(), u"offset", address) ||
        call.execute(WMI_ERROR_UNCHANGED) != 0)
        return DISCOVERY_REGISTER_READ_FAILED;
    uint32_t read = 0;
    if (!wmi_get_u32(call.out(), u"value", read)) return DISCOVERY_REGISTER_READ_FAILED;
    value = read;
    return 0;
}
