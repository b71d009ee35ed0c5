// get_backup_power_config and set_backup_power_config: the adapter's six backup power words, read, shown, and
// changed by name=value words and written back whole.
#include <cstdio>
#include <string>

#include "common/command_ids.h"
#include "common/win_numbers.h"
#include "diag/service_commands.h"
#include "device/device_info.h"
#include "device/device_record.h"
#include "device/selection.h"
#include "image/status_codes.h"

namespace {

constexpr int FIRST_PARAMETER_SLOT = 3;
constexpr int32_t BACKUP_POWER_DEVICE_NOT_FOUND = 30;
constexpr int32_t DRIVER_FEATURE_MISSING = 65535;
constexpr int32_t DRIVER_INVALID_CONFIGURATION = 2;

// The six words in their order: parameter name (also the WMI parameter) and whether it may be set.
struct backup_power_parameter {
    const char* name;
    bool settable;
};
const backup_power_parameter BACKUP_POWER_PARAMETERS[BACKUP_POWER_WORDS] = {
    {"bkup_power_info_ver", true}, {"load_milli_watt", false},  {"bkup_time_milli_seconds", false},
    {"platform_bkup_power_count", true}, {"bkup_power_status", true}, {"bkup_power_charge_time", true}};

// The text of a read or write status; the status is the exit code.
int32_t report_status(int32_t status) {
    if (status == DRIVER_FEATURE_MISSING)
        std::fputs("Command not supported on this Hardware.\n", stdout);
    else if (status == DRIVER_INVALID_CONFIGURATION)
        std::fputs("Please make sure configuration is valid or specify valid parameter.\n", stdout);
    else if (status != 0)
        std::fputs("Error: Failed to Execute Command.\n", stdout);
    return status;
}

int32_t usage_error() {
    std::fputs("\nERROR: Invalid Syntax provided\n\nUsage: qrelnvm -dev=<interface_name> set_backup_power_config "
               "<param1>=<value> <param2>=<value>..........<paramN>=<value> \nParameters Supported:\n",
               stdout);
    for (const backup_power_parameter& p : BACKUP_POWER_PARAMETERS)
        if (p.settable) std::printf("\t%s\n", p.name);
    return HVCRETVAL_INVALID_SYNTAX;
}

// Splits a parameter word at its "=" characters (a run of them is one separator, leading ones are skipped): the
// first piece is the name, the second the value, further pieces are ignored. False when either is missing.
bool split_parameter(const char* text, std::string& name, std::string& value) {
    std::string pieces[2];
    int count = 0;
    for (const char* p = text; *p != '\0' && count < 2;) {
        while (*p == '=') ++p;
        const char* start = p;
        while (*p != '\0' && *p != '=') ++p;
        if (p > start) pieces[count++].assign(start, p);
    }
    name = pieces[0];
    value = pieces[1];
    return count == 2;
}

// Applies the parameter words to `words`; 0, or the exit code of the first refused word (nothing written yet).
int32_t apply_parameters(int argc, const argument_table& args, uint32_t* words) {
    for (int slot = FIRST_PARAMETER_SLOT; slot < argc && slot < QRELNVM_MAX_ARGS; ++slot) {
        std::string name, value;
        // A word without a name or a value changes nothing that could be written.
        if (!split_parameter(args[slot], name, value)) return usage_error();
        int index = -1;
        for (size_t i = 0; i < BACKUP_POWER_WORDS; ++i)
            if (name == BACKUP_POWER_PARAMETERS[i].name) index = static_cast<int>(i);
        if (index < 0 || !BACKUP_POWER_PARAMETERS[index].settable) return usage_error();
        words[index] = win_strtoul(value.c_str(), nullptr, 10);
        if (words[index] >= 0x80000000u) {
            std::printf("Invalid value provided for param '%s'\n", BACKUP_POWER_PARAMETERS[index].name);
            return HVCRETVAL_INVALID_PARAMETER_VALUE;
        }
    }
    return 0;
}

}  // namespace

int32_t qrelnvm_backup_power_command(const char* selector, int command_index, int argc, const argument_table& args) {
    uint32_t words[BACKUP_POWER_WORDS] = {};
    device_record record{};
    if (qrel_nvm_find_device(selector, selection_mode, record) != 0) {
        std::fputs("specified device not found\n", stderr);
        return BACKUP_POWER_DEVICE_NOT_FOUND;
    }
    // A failed read is never followed by a write: the words would not be the adapter's.
    const int32_t read_status = qrel_nvm_get_backup_power(selector, record.domain, record.bus, record.device,
                                                          record.function, words);
    if (read_status != 0) return report_status(read_status);
    if (command_index == CMD_GET_BACKUP_POWER_CONFIG) {
        std::printf("Backup power information version = %d\nLoad (mW) = %d\nBackup time (mS) = %d\n"
                    "Platform backup power count = %d\nBackup power status = %d\nBackup power charge time = %d\n",
                    static_cast<int32_t>(words[0]), static_cast<int32_t>(words[1]), static_cast<int32_t>(words[2]),
                    static_cast<int32_t>(words[3]), static_cast<int32_t>(words[4]), static_cast<int32_t>(words[5]));
        return 0;
    }
    const int32_t checked = apply_parameters(argc, args, words);
    if (checked != 0) return checked;
    const int32_t write_status = qrel_nvm_set_backup_power(selector, record.domain, record.bus, record.device,
                                                           record.function, words);
    if (write_status == 0) std::fputs("Command executed successfully\n", stdout);
    return report_status(write_status);
}
