#include "update/health_check.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "common/command_ids.h"
#include "common/log.h"
#include "device/firmware_methods.h"
#include "device/nvm_methods.h"
#include "device/platform_services.h"
#include "device/selection.h"
#include "image/status_codes.h"

namespace {

const char* const HEALTH_CHECK = "qrelnvm_invoke_device_health_check";

constexpr uint32_t HEALTH_GENERATION = 8;
constexpr uint32_t IMAGE_SYNC_REPAIRS = 0x1E2A;  // the mismatch bits image synchronisation repairs
constexpr uint32_t SECOND_RT_BIT = 0x40;          // which second-stage image runs: no warning either way
constexpr uint32_t SYNC_TRANSITION_STATE = 0xC0000003;
constexpr uint32_t SYNC_FAILURE_BITS = 0x40000003;

constexpr int32_t RESULT_NO_MEMORY = 6;
constexpr int32_t RESULT_READ_FAILED = 65;
constexpr int32_t RESULT_WRITE_FAILED = 66;
constexpr int32_t RESULT_NOT_SUPPORTED = 2;
constexpr int32_t RESULT_HEALTH_UNREAD = 1;
constexpr int32_t RESULT_SYNC_FAILED = 1;
constexpr int32_t RESULT_ALREADY_SYNCHRONISED = 43;

struct health_check {
    uint32_t bit;
    const char* name;       // the check's name on its warning line
    const char* ok_name;    // the check's name on its OK line
    const char* lines[4];   // the warning's lines (null after the last)
};

const health_check HEALTH_CHECKS[] = {
    {0x1, "SBI Booted Check", "SBI Booted Check",
     {"Secondary SBI was used to boot. As long as SBI Mismatch field is \"0K\", the system can run as is with",
      "full SBI redundancy. Please reset the system to clear this parameter."}},
    {0x2, "SBI Mismatch Check", "SBI Mismatch Check",
     {"The primary and secondary SBI images differ. If the firmware was just upgraded, a mismatch is expected.",
      "Executing fw_sync command will synchronize the two SBI partitions. If there was no firmware upgrade done",
      "this means one of the partition is corrupted. Reinstalling the firmware package is recommended."}},
    {0x4, "SRT Booted Check", "SRT Booted Check",
     {"Secondary SRT was used to boot. As long as SRT Mismatch is \"OK\", the system can run as is with full",
      "SRT redundancy. Please reset the system to clear this parameter."}},
    {0x8, "SRT Mismatch Check", "SRT Mismatch Check",
     {"The primary and secondary SRT images differ. If the firmware was just upgraded, a mismatch is expected.",
      "Executing fw_sync command will synchronize the two SRT partitions. If there was no firmware upgrade done",
      "this means one of the partition is corrupted. Reinstalling the firmware package is recommended."}},
    {0x10, "CRT Booted Check", "CRT Booted Check",
     {"Secondary CRT was used to boot. As long as CRT Mismatch is \"OK\", the system can run as is with full",
      "CRT redundancy. Please reset the system to clear this parameter."}},
    {0x20, "CRT Mismatch Check", "CRT Mismatch Check",
     {"Primary and secondary CRT images differ. If the firmware was just upgraded, a mismatch is expected.",
      "Executing fw_sync command will synchronize the two CRT partitions.",
      "If there was no firmware upgrade done, this means one of the partition is corrupted.",
      "Reinstalling the firmware package is recommended."}},
    {SECOND_RT_BIT, "Second RT Check", "Second RT Check", {"No impact to image redundancy."}},
    {0x80, "Image Fastbooted Check", "Image Fastbooted Check",
     {"This device has not booted from flash. Make sure a valid firmware package is installed in the flash and",
      "reboot to system."}},
    {0x100, "Directory Header Booted Check", "Directory Header Booted Check",
     {"Secondary directory header is currently used. Use the \"qrelnvm -dev=<interface name> fw_sync\" command to "
      "synchronize",
      "the two directory header partitions, and revert back to using the primary directory header."}},
    {0x200, "Directory Header Mismatch Check", "Directory Header Mismatch Check",
     {"NVRAM directory structure redundancy is compromised. Use the \"qrelnvm -dev=<interface name> fw_sync\" "
      "command to",
      "regain redundancy is recommended."}},
    {0x400, "MBR Corrupt Check", "MBR Corrupt check",
     {"Master Boot Record is corrupted. Master boot record is compromised.",
      "Use the \"qrelnvm -dev=<interface name> fw_sync\" command to fix the corruption immediately is "
      "recommended."}},
    {0x800, "NVM Configuration", "NVM Configuration",
     {"NVM configuration mismatched.",
      "Use the \"qrelnvm -dev=<interface name> fw_sync\" command to fix the configuration mismatch immediately is "
      "recommended."}},
    {0x1000, "FRU Configuration", "FRU Configuration",
     {"FRU configuration mismatched.",
      "Use the \"qrelnvm -dev=<interface name> fw_sync\" command to fix the fru configuration mismatch immediately "
      "is recommended."}},
};

void print_lines(const char* const* lines) {
    for (size_t i = 0; i < 4 && lines[i] != nullptr; ++i)
        qrelnvm_log(LOG_DEST_BOTH, LOG_LEVEL_INFO, "%-33s %s\n", "", lines[i]);
}

// The read-and-write test of the VPD item: the entry first, a cleared buffer, the whole data length read, and
// exactly the bytes read written back; nothing is written after a short, long or failed read. An entry that
// claims more data than its room holds is not believed.
int32_t vpd_read_write_test(const char* device) {
    nvm_dir_entry entry{};
    const int32_t index = qrel_nvm_find_dir_entry(device, NVM_TYPE_VPD, 0, 0, &entry);
    if (index < 0 || entry.data_length == 0 || entry.data_length > entry.length) {
        qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR, "%s: Invalid VPD data\n", HEALTH_CHECK);
        return RESULT_READ_FAILED;
    }
    uint8_t* data = static_cast<uint8_t*>(std::calloc(entry.data_length, 1));
    if (data == nullptr) {
        qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR, "%s: Failed to allocate Memory\n", HEALTH_CHECK);
        return RESULT_NO_MEMORY;
    }
    uint32_t length = entry.data_length;
    int32_t status = is_pci_only_adapter(device) ? qrel_nvm_unsupported_op(device)
                                                 : qrelnvmGetItem(device, static_cast<uint32_t>(index), 0, data, length);
    if (status == 0 && length != entry.data_length) status = HVCRETVAL_INVALID_DATA_LENGTH;
    if (status != 0) {
        qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR, "%s: Failed to get VPD data at index %d and rc = %d\n",
                    HEALTH_CHECK, index, status);
        std::free(data);
        return RESULT_READ_FAILED;
    }
    status = is_pci_only_adapter(device) ? qrel_nvm_unsupported_op(device)
                                         : qrel_nvm_write_item(device, NVM_TYPE_VPD, 0, 0, 0, data, length);
    std::free(data);
    return status != 0 ? RESULT_WRITE_FAILED : 0;
}

int32_t explain_health_word(const char* device, int32_t verbose, bool& healthy) {
    uint32_t word = 0;
    const int32_t status = qrel_nvm_get_fw_health_status(device, word);
    if (status != 0) {
        qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR, "%s: Fw health check failed with status = %d\n", HEALTH_CHECK,
                    status);
        return status == 3 && is_pci_only_adapter(device) ? RESULT_READ_FAILED : status;
    }
    qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_DEBUG, "%s: fw_status = 0x%x\n", HEALTH_CHECK, word);
    for (const health_check& check : HEALTH_CHECKS) {
        const bool set = (word & check.bit) != 0;
        if (check.bit == SECOND_RT_BIT) {
            if (verbose == 0) continue;
            qrelnvm_log(LOG_DEST_BOTH, LOG_LEVEL_INFO, "%-31s : %s\n", check.name,
                        set ? "Second stage RT image is an SRT." : "Second stage RT image is an CRT.");
            print_lines(check.lines);
            continue;
        }
        if (set) healthy = false;
        if (verbose == 0) continue;
        qrelnvm_log(LOG_DEST_BOTH, LOG_LEVEL_INFO, "%-31s : %s\n", set ? check.name : check.ok_name,
                    set ? "Warning Message:" : "OK");
        if (set) print_lines(check.lines);
    }
    return 0;
}

}  // namespace

int32_t qrelnvm_invoke_device_health_check(const char* device, int32_t verbose, bool& healthy) {
    uint32_t generation = 0;
    qrel_nvm_get_device_kind(device, generation);
    if (generation != HEALTH_GENERATION) return vpd_read_write_test(device);
    return explain_health_word(device, verbose, healthy);
}

int32_t qrelnvm_invoke_fw_sync(const char* device, uint32_t& sync_status) {
    uint32_t generation = 0;
    qrel_nvm_get_device_kind(device, generation);
    if (generation < HEALTH_GENERATION) return RESULT_NOT_SUPPORTED;
    uint32_t word = 0;
    if (qrel_nvm_get_fw_health_status(device, word) != 0) return RESULT_HEALTH_UNREAD;
    if ((word & IMAGE_SYNC_REPAIRS) == 0) return RESULT_ALREADY_SYNCHRONISED;
    return qrel_nvm_sync_fw_images(device, sync_status);
}

int32_t qrelnvm_device_health_check_command(const char* selector, const cli_option_block& block,
                                            command_error_printer print_error) {
    device_record record{};
    const char* device = qrel_nvm_adapter_name_of(selector, record);
    bool healthy = true;
    const int32_t result = qrelnvm_invoke_device_health_check(device, block.verbosity, healthy);
    if (result == RESULT_READ_FAILED) {
        qrelnvm_log(LOG_DEST_CONSOLE, LOG_LEVEL_INFO,
                    "Error: Device nvm read failed. Might be device is not in healthy state.\n");
        return result;
    }
    if (result == RESULT_WRITE_FAILED) {
        qrelnvm_log(LOG_DEST_CONSOLE, LOG_LEVEL_INFO,
                    "Error: Device nvm write failed. Might be device is not in healthy state.\n");
        return result;
    }
    if (result != 0) return print_error(CMD_DEVICE_HEALTH_CHECK, result);
    std::printf("\n");
    qrelnvm_log(LOG_DEST_CONSOLE, LOG_LEVEL_INFO,
                healthy ? "Device is in healthy state.\n" : "Device is not in healthy state.\n");
    return 0;
}

int32_t qrelnvm_fw_sync_command(const char* selector, command_error_printer print_error) {
    device_record record{};
    const char* device = qrel_nvm_adapter_name_of(selector, record);
    uint8_t reset_type = 0;
    if (qrel_nvm_query_fw_status(device, 0, 0, reset_type) != 0) {
        qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR, "Failed to query fw reboot status.\n");
        return 1;
    }
    static const char* const PENDING[] = {
        nullptr,
        "Device reset is pending. Please reset the device before executing fw_sync command.\n",
        "System reboot is pending. Please reboot the system before executing fw_sync command.\n",
        "System cold boot is pending. Please cold boot the system before executing fw_sync command.\n",
    };
    if (reset_type >= 1 && reset_type <= 3) {
        qrelnvm_log(LOG_DEST_CONSOLE, LOG_LEVEL_INFO, "%s", PENDING[reset_type]);
        return 0;
    }
    uint32_t sync_status = 0;
    const int32_t result = qrelnvm_invoke_fw_sync(device, sync_status);
    if (result == RESULT_NOT_SUPPORTED) {
        qrelnvm_log(LOG_DEST_CONSOLE, LOG_LEVEL_INFO, "fw_sync is not supported on this hardware\n");
        return result;
    }
    if (result == RESULT_ALREADY_SYNCHRONISED) {
        qrelnvm_log(LOG_DEST_CONSOLE, LOG_LEVEL_INFO, "FW images are already synchronized\n");
        return result;
    }
    if (result != 0) return print_error(CMD_FW_SYNC, result);
    if (sync_status == SYNC_TRANSITION_STATE) {
        qrelnvm_log(LOG_DEST_CONSOLE, LOG_LEVEL_INFO,
                    "Error: System is in transition state. Please reset/reboot before performing a fw_sync\n");
        return 0;
    }
    // A status word that reports a failed synchronisation is not a success.
    if (sync_status & SYNC_FAILURE_BITS) return print_error(CMD_FW_SYNC, RESULT_SYNC_FAILED);
    qrelnvm_log(LOG_DEST_CONSOLE, LOG_LEVEL_INFO, "Command executed successfully.\n");
    return 0;
}
