#include "frontend/device_command.h"

#include <cstdio>
#include <cstring>

#include "config/option_commands.h"
#include "device/device_info.h"
#include "device/selection.h"
#include "frontend/command_check.h"
#include "frontend/command_table.h"
#include "frontend/nvm_backup.h"
#include "frontend/nvm_commands.h"
#include "image/status_codes.h"

namespace {

constexpr size_t TEMPERATURE_RECORD_SIZE = 16;
constexpr size_t TEMPERATURE_FLAGS_AT = 11;         // after the three plain values at 8, 9 and 10
constexpr size_t TEMPERATURE_OFFSET_FORM_END = 15;  // the offset forms at 12, 13 and 14
constexpr size_t PCIE_COUNTER_ROOM = 256;

const char* const PCIE_COUNTER_NAMES[PCIE_COUNTER_COUNT] = {
    "Physical Layer Receiver Errors",
    "DLLP CRC Errors",
    "TLP LCRC Sequence Number Errors",
    "No of times LTSSM Entered Recovery State",
    "No of TLP Bytes Transmitted",
    "No of TLP Bytes Received",
    "No of DLLP Bytes Transmitted",
    "No of DLLP Bytes Received",
    "Equalization Time",
    "LTSSM Histogram (Low 64 Bytes)",
    "LTSSM Histogram (High 64 Bytes)",
    "Recovery Histogram",
};

int32_t show_device_ids(const char* adapter) {
    device_record record;
    const int32_t status = qrel_nvm_find_device(adapter, selection_mode, record);
    if (status != 0) return status;
    std::printf("%-20s : %04x\n", "PCI VendorID", record.vendor_id);
    std::printf("%-20s : %04x\n", "PCI DeviceID", record.device_id);
    std::printf("%-20s : %04x\n", "PCI Subsys VendorID", record.subsys_vendor_id);
    std::printf("%-20s : %04x\n", "PCI Subsys DeviceID", record.subsys_device_id);
    std::printf("%-20s : %04x:%02x:%02x.%x\n", "PCI Device Name", record.domain, record.bus, record.device,
                record.function);
    std::printf("\n");
    return 0;
}

// The device's PCI location for the commands that name it to the driver; prints the failure itself.
bool fill_target(const char* adapter, nvm_option_request& request) {
    std::memset(&request, 0, sizeof request);
    if (qrel_nvm_fill_option_target(adapter, selection_mode, request) == 0) return true;
    std::fputs("Can't set device properties on option\n", stderr);
    return false;
}

void print_temperature(const char* label, bool available, int value) {
    if (available)
        std::printf("%-26s : %d Celsius\n", label, value);
    else
        std::printf("%-26s : N/A\n", label);
}

int32_t show_device_temperature(const char* adapter) {
    nvm_option_request target;
    if (!fill_target(adapter, target)) return -1;
    uint8_t raw[TEMPERATURE_RECORD_SIZE] = {};
    size_t received = 0;
    const int32_t status = qrel_nvm_get_device_temperature(adapter, target.pci_domain, target.pci_bus,
                                                           target.pci_device, target.pci_function, raw, sizeof raw,
                                                           &received);
    if (status != 0) return status;
    // The three values and their flags (byte 11), in the form the flags choose: an answer that does not hold
    // them all is refused, not shown as zero.
    if (received < TEMPERATURE_FLAGS_AT + 1) return HVCRETVAL_INVALID_DATA_LENGTH;
    const uint8_t flags = raw[TEMPERATURE_FLAGS_AT];
    const bool offset_form = (flags & 0x10) != 0;
    if (offset_form && received < TEMPERATURE_OFFSET_FORM_END) return HVCRETVAL_INVALID_DATA_LENGTH;
    // The offset forms carry the temperature plus 64, so they can show temperatures below zero.
    auto value = [&](int plain, int offset) { return offset_form ? static_cast<int>(raw[offset]) - 64 : raw[plain]; };
    print_temperature("Device Temperature", !(flags & 0x01), value(8, 12));
    print_temperature("PHY Temperature", !(flags & 0x02), value(9, 13));
    print_temperature("Optical Module Temperature", !(flags & 0x0C), value(10, 14));
    return 0;
}

int32_t show_pcie_counters(const char* adapter) {
    nvm_option_request target;
    if (!fill_target(adapter, target)) return -1;
    uint64_t counters[PCIE_COUNTER_ROOM] = {};
    uint32_t count = 0;
    const int32_t status = qrel_nvm_query_pcie_stats(adapter, target.pci_domain, target.pci_bus, target.pci_device,
                                                     target.pci_function, count, counters);
    if (status != 0) {
        std::fputs("Error: Failed to query pcie counters\n", stderr);
        return status;
    }
    std::printf("PCIe Counters:\n");
    for (uint32_t i = 0; i < count && i < PCIE_COUNTER_COUNT; ++i)
        std::printf("%-40s : %llu\n", PCIE_COUNTER_NAMES[i], static_cast<unsigned long long>(counters[i]));
    return 0;
}

}  // namespace

int32_t qrelnvm_exec_device_command(const char* adapter, int command_index, const package_file_list& files,
                                    cli_option_block& block, int argc, const argument_table& args) {
    switch (command_index) {
        case CMD_DEVID: return show_device_ids(adapter);
        case CMD_PKGVER: return qrelnvm_show_package_versions(adapter);
        case CMD_BACKUP: return qrelnvm_backup_nvm(adapter, block, argc, args);
        case CMD_VERIFY:
        case CMD_LIST:
        case CMD_VIEW: return qrelnvm_walk_nvm_directory(adapter, command_index, block);
        case CMD_SAVEOPTIONS:
            return qrelnvm_save_options_step(adapter, files, block, qrelnvm_print_command_error);
        case CMD_DEVICE_TEMPERATURE: return show_device_temperature(adapter);
        case CMD_PCIE_COUNTERS: return show_pcie_counters(adapter);
        default:
            std::fprintf(stderr, "command not supported: %d\n", command_index);
            return -1;
    }
}
