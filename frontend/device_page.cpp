#include "frontend/device_page.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "common/byte_order.h"
#include "device/adapter_pfs.h"
#include "device/device_info.h"
#include "device/device_record.h"
#include "device/firmware_methods.h"
#include "device/fmsg_requests.h"
#include "device/nvm_methods.h"
#include "device/option_methods.h"
#include "device/platform_services.h"
#include "device/selection.h"
#include "frontend/command_check.h"
#include "frontend/command_table.h"
#include "common/log.h"
#include "common/version_fields.h"
#include "frontend/nvm_commands.h"
#include "image/installed_version.h"
#include "image/status_codes.h"
#include "update/install_log.h"
#include "update/mac_restore.h"

namespace {

constexpr int32_t ADAPTER_BUSY = 16;
constexpr uint32_t HEALTH_REPAIRABLE_BITS = 0x1E2A;
constexpr uint32_t HEALTH_FASTBOOTED = 0x80;

void line(const char* label, const char* value) { qrelnvm_log(LOG_DEST_BOTH, LOG_LEVEL_INFO, "%-27s : %s\n", label, value); }

const char* or_na(const std::string& text) { return text.empty() ? "N/A" : text.c_str(); }

// A text field of the FRU item: its bytes up to the first NUL, never beyond the data that was read.
std::string fru_field(const std::vector<uint8_t>& data, size_t offset, size_t width) {
    std::string text;
    for (size_t i = offset; i < offset + width && i < data.size() && data[i] != 0; ++i)
        text.push_back(static_cast<char>(data[i]));
    return text;
}

struct identity {
    std::string description, serial, part, revision;
};

void read_identity(const char* name, bool pci_only, const device_record& record, identity& id) {
    nvm_dir_entry fru;
    const int32_t index = qrel_nvm_find_dir_entry(name, NVM_TYPE_FRU, 0, 0, &fru);
    if (index >= 0) {
        if (fru.data_length == 0) {
            qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_INFO, "tFRU entry found, but directory length is empty.\n");
            return;
        }
        std::vector<uint8_t> data(fru.data_length, 0);
        if (pci_only) {
            (void)qrel_nvm_unsupported_op(name);  // called for its message; the answer is always unsupported
        } else {
            // The read's status is not examined; bytes that did not arrive stay zero.
            uint32_t received = fru.data_length;
            (void)qrelnvmGetItem(name, static_cast<uint32_t>(index), 0, data.data(), received);
        }
        id.description = fru_field(data, 19, 32);
        id.serial = fru_field(data, 52, 14);
        id.part = fru_field(data, 67, 6);
        id.revision = fru_field(data, 73, 3);
        return;
    }
    // The rooms of the page: 127 characters for the serial number, 32 for the part number.
    char serial[128] = "", part[33] = "";
    // A keyword that cannot be read leaves its text empty.
    (void)qrel_nvm_get_vpd_keyword(name, serial, sizeof serial, "SN");
    (void)qrel_nvm_get_vpd_keyword(name, part, sizeof part, "PN");
    if (part[0] == '\0') {
        const uint16_t ids[4] = {record.vendor_id, record.device_id, record.subsys_vendor_id, record.subsys_device_id};
        qrel_nvm_get_board_name(part, ids);
    }
    id.serial = serial;
    id.part = part;
}

nvm_option_request option_request(const char* name, uint16_t option, uint16_t bits) {
    nvm_option_request request;
    std::memset(&request, 0, sizeof request);
    (void)qrel_nvm_fill_option_target(name, selection_mode, request);  // the record was found just before
    request.option_num = option;
    request.operation = NVM_OPTION_GET;
    request.length_bits = bits;
    request.length_bytes = static_cast<uint16_t>((bits + 7) / 8);
    return request;
}

void print_config_version(const char* name) {
    nvm_option_request request = option_request(name, 602, 24);
    if (qrel_nvm_get_option(name, request) == 0)
        std::printf("%-27s : %d.%d.%d\n", "NVM config version", request.value[2], request.value[1], request.value[0]);
    else
        std::printf("%-27s : %s\n", "NVM config version", "N/A");  // busy included
}

// The resource-manager profile lines, when the NVM holds its configuration: 0, or 16 to end the page.
int32_t print_profile(const char* name) {
    nvm_dir_entry entry;
    if (qrel_nvm_find_dir_entry(name, NVM_TYPE_KORDARMCFG, 0, 0, &entry) < 0 || entry.data_length == 0) return 0;
    nvm_option_request version = option_request(name, 1200, 24);
    int32_t status = qrel_nvm_get_option(name, version);
    nvm_option_request id = option_request(name, 1199, 32);
    if (status == 0) status = qrel_nvm_get_option(name, id);
    if (status == ADAPTER_BUSY) return ADAPTER_BUSY;
    if (status != 0) {
        std::printf("%-27s : %s\n", "KDPX Profile ID", "N/A");
        std::printf("%-27s : %s\n", "KDPX Profile Version", "N/A");
        return 0;
    }
    const uint32_t profile = le32_at(id.value);
    std::printf("%-27s : %d\n", "KDPX Profile ID", static_cast<int>(profile));
    std::printf("%-27s : %d.%d.%d\n", "KDPX Profile Version", version.value[2], version.value[1], version.value[0]);
    return 0;
}

// A counter line: 0 when printed, 16 to end the page.
int32_t print_counter(const char* label, int32_t status, uint32_t counter) {
    if (status == ADAPTER_BUSY) return ADAPTER_BUSY;
    if (status == 0)
        qrelnvm_log(LOG_DEST_BOTH, LOG_LEVEL_INFO, "%-27s : %d\n", label, static_cast<int>(counter));
    else
        line(label, "N/A");
    return 0;
}

int32_t print_crash_dump_time(const char* name, const device_record& r) {
    uint32_t value = 0;
    const int32_t status = qrel_nvm_query_fw_word(name, r.domain, r.bus, r.device, r.function, value);
    if (status == ADAPTER_BUSY) return ADAPTER_BUSY;
    char text[80] = "";
    if (status == 0 && value != 0) {
        const time_t when = static_cast<time_t>(value);
        struct tm local;
        if (localtime_r(&when, &local) == nullptr ||
            std::strftime(text, sizeof text, "%a %Y-%m-%d %H:%M:%S %Z", &local) == 0)
            text[0] = '\0';
    }
    line("Crash Dump Timestamp", text[0] != '\0' ? text : "N/A");
    return 0;
}

// The security lines: the status of the version-flags read.
int32_t print_security(const char* name, const std::string& firmware) {
    uint8_t secure_boot = 0, secure_update = 0;
    const int32_t status = qrel_nvm_get_ver_flags(name, secure_boot, secure_update);
    if (status == ADAPTER_BUSY) return ADAPTER_BUSY;
    if (status != 0) {
        line("Secure Boot", "N/A");
        line("Secure Firmware Update", "N/A");
        return status;
    }
    int version[4];
    read_version_fields(firmware.c_str(), version);
    // Firmware before 220 always boots securely, whatever the flag says.
    line("Secure Boot", version[0] < 220 || secure_boot ? "Enabled" : "Disabled");
    line("Secure Firmware Update", secure_update ? "Enabled" : "Disabled");
    return 0;
}

int32_t print_health(const char* name) {
    uint32_t word = 0;
    const int32_t status = qrel_nvm_get_fw_health_status(name, word);
    if (status == ADAPTER_BUSY) return ADAPTER_BUSY;
    if (status != 0)
        line("FW Image Status", "N/A");
    else if (word & HEALTH_REPAIRABLE_BITS)
        line("FW Image Status", "Degraded(Please run \"qrelnvm -dev=<interface_name> fw_sync\" command)");
    else
        line("FW Image Status", word & HEALTH_FASTBOOTED ? "Fastbooted" : "Operational");
    line("Crash Dump Available in DDR", qrel_nvm_unsupported_query(name) ? "True" : "False");
    return status;
}

}  // namespace

int32_t qrelnvm_show_device_info(const char* name, cli_option_block& block) {
    const bool pci_only = is_pci_only_adapter(name);
    uint32_t generation = 0;
    qrel_nvm_get_device_kind(name, generation);  // first: for a PCI-only name it also sets the PCI selector
    char firmware_text[32] = "";
    if (qrel_nvm_get_fw_version_str(name, firmware_text) != 0) firmware_text[0] = '\0';
    const std::string firmware = firmware_text;
    char active[ACTIVE_PKG_VERSION_SIZE];
    qrelnvm_read_active_pkg_version(name, active);
    char description[256] = "";
    if (qrelnvmReadItemVersion(name, NVM_TYPE_PKGLOG, 0, 0, 3, description, sizeof description) != 0)
        description[0] = '\0';
    qrel_nvm_select_mode_for_name(name);
    device_record record;
    const int32_t found = qrel_nvm_find_device(name, selection_mode, record);
    if (found != 0) return found;

    const bool full = block.device_list_mode == 0;
    line("Device Interface Name", pci_only ? "N/A" : name);
    line("MACAddress", record.current_mac);
    if (full) {
        line("Base MACAddress", "N/A");
        identity id;
        read_identity(name, pci_only, record, id);
        line("Device Serial Number", or_na(id.serial));
        char chip[33] = "";
        const uint16_t ids[4] = {record.vendor_id, record.device_id, record.subsys_vendor_id, record.subsys_device_id};
        qrel_nvm_get_chip_name(chip, ids);
        line("Chip Number", chip[0] != '\0' ? chip : "N/A");
        line("Part Number", or_na(id.part));
        line("Description", !id.description.empty() ? id.description.c_str() : (description[0] ? description : "N/A"));
        qrelnvm_log(LOG_DEST_BOTH, LOG_LEVEL_INFO, "%-27s : %04x\n%-27s : %04x\n%-27s : %04x\n%-27s : %04x\n",
                    "PCI Vendor Id", record.vendor_id, "PCI Device Id", record.device_id, "PCI Subsys Vendor Id",
                    record.subsys_vendor_id, "PCI Subsys Device Id", record.subsys_device_id);
        qrelnvm_log(LOG_DEST_BOTH, LOG_LEVEL_INFO, "%-27s : %04x:%02x:%02x.%x\n", "PCI Device Name", record.domain,
                    record.bus, record.device, record.function);
        if (!id.revision.empty())
            line("Adapter Rev", id.revision.c_str());
        else
            qrelnvm_log(LOG_DEST_BOTH, LOG_LEVEL_INFO, "%-27s : %02x\n", "Adapter Rev",
                        static_cast<unsigned>(static_cast<uint8_t>(record.revision)));
    } else {
        qrelnvm_log(LOG_DEST_BOTH, LOG_LEVEL_INFO, "%-27s : %04x:%02x:%02x.%x\n", "PCI Device Name", record.domain,
                    record.bus, record.device, record.function);
        std::printf("\n");
        return 0;
    }
    line("Active Package version", active[0] != '\0' ? active : "N/A");
    char installed[INSTALL_LOG_SLOT_SIZE] = "";
    qrel_nvm_get_installed_pkg_version(name, installed);
    line("Package version on NVM", installed[0] != '\0' ? installed : "N/A");
    line("Firmware version", or_na(firmware));
    (void)qrel_nvm_unsupported_op(name);  // the active configuration version is not offered here
    std::printf("%-27s : %s\n", "Active NVM config version", "N/A");
    print_config_version(name);
    if (print_profile(name) == ADAPTER_BUSY) return ADAPTER_BUSY;

    uint32_t counter = 0;
    int32_t read = qrel_nvm_get_fw_reset_count(name, record.domain, record.bus, record.device, record.function, counter);
    if (print_counter("Firmware Reset Counter", read, counter) == ADAPTER_BUSY) return ADAPTER_BUSY;
    counter = 0;
    read = qrel_nvm_read_fw_reg_by_ptr(name, record.domain, record.bus, record.device, record.function, counter);
    if (print_counter("Error Recovery Counter", read, counter) == ADAPTER_BUSY) return ADAPTER_BUSY;
    if (print_crash_dump_time(name, record) == ADAPTER_BUSY) return ADAPTER_BUSY;
    line("Reboot Required", std::strcmp(active, installed) != 0 ? "Yes" : "No");
    int32_t status = print_security(name, firmware);
    if (status == ADAPTER_BUSY) return ADAPTER_BUSY;
    if (generation >= 8) {
        status = print_health(name);
        if (status == ADAPTER_BUSY) return ADAPTER_BUSY;
    }
    std::printf("\n");
    return status;
}

int32_t qrelnvm_list_devices(cli_option_block& block) {
    int32_t status = 0;
    for (int n = 0; n < adapter_table.count; ++n) {
        device_record record;
        if (qrel_nvm_find_device_record(adapter_table.rows[n].key, record) != 0) continue;
        char title[256] = "";
        if (qrelnvmReadItemVersion(record.adapter_name, NVM_TYPE_PKGLOG, 0, 0, 3, title, sizeof title) != 0)
            title[0] = '\0';
        if (title[0] != '\0')
            qrelnvm_log(LOG_DEST_BOTH, LOG_LEVEL_INFO, "\n%s #%d\n", title, n + 1);
        else
            qrelnvm_log(LOG_DEST_BOTH, LOG_LEVEL_INFO, "\nDevice #%d\n", n + 1);
        status = qrelnvm_show_device_info(record.adapter_name, block);
        if (status != 0)
            qrelnvm_log(LOG_DEST_CONSOLE, LOG_LEVEL_INFO, "Hardware not responding to list the device properties\n");
    }
    return status;
}

int32_t qrelnvm_device_info_command(const char* selector, cli_option_block& block) {
    std::printf("\n");
    block.device_list_mode = 0;
    const int32_t status = qrelnvm_show_device_info(selector, block);
    if (status == ADAPTER_BUSY) return qrelnvm_print_command_error(CMD_DEVICE_INFO, ADAPTER_BUSY);
    return status;
}
