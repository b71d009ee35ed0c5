// The help pages of the commands 1 to 24.
#include "frontend/help_pages.h"

namespace {

// version
const char* const help_page_1 =
    "\n"
    "DESCRIPTION\n"
    "        Displays qrelnvm version details\n"
    "\n"
    "SYNTAX\n"
    "        qrelnvm version";

// devid
const char* const help_page_2 =
    "\n"
    "DESCRIPTION\n"
    "        Display Halvorin device id information\n"
    "\n"
    "SYNTAX\n"
    "        qrelnvm -dev=<interface name> devid";

// pkgver
const char* const help_page_3 =
    "\n"
    "DESCRIPTION\n"
    "        Display firmware package version installed on the device\n"
    "\n"
    "SYNTAX\n"
    "        qrelnvm -dev=<interface name> pkgver";

// backup
const char* const help_page_4 =
    "\n"
    "DESCRIPTION\n"
    "        Read NVM contents to a file. If user specifies optional parameter\n"
    "        as \"cfg\", command only backups the NVM cfg.\n"
    "\n"
    "SYNTAX\n"
    "        qrelnvm -dev=<interface name> backup [cfg]";

// install
const char* const help_page_5 =
    "\n"
    "DESCRIPTION\n"
    "        Install firmware package file for Halvorin devices\n"
    "\n"
    "SYNTAX\n"
    "        qrelnvm -dev=<interface name> install <package_file>";

// verify
const char* const help_page_6 =
    "\n"
    "DESCRIPTION\n"
    "        Verify if firmware package is installed correctly on the device\n"
    "\n"
    "SYNTAX\n"
    "        qrelnvm -dev=<interface name> verify";

// listdev
const char* const help_page_7 =
    "\n"
    "DESCRIPTION\n"
    "        Scan and display the supported Halvorin device information\n"
    "\n"
    "SYNTAX\n"
    "        qrelnvm -dev=<interface name> listdev";

// setoption
const char* const help_page_8 =
    "\n"
    "DESCRIPTION\n"
    "        Set NVM configuration option of a device\n"
    "\n"
    "SYNTAX\n"
    "        qrelnvm -dev=<interface name> setoption=<option name>:[function/port index]#<val>";

// getoption
const char* const help_page_9 =
    "\n"
    "DESCRIPTION\n"
    "        Get NVM configuration option of a device\n"
    "\n"
    "SYNTAX\n"
    "        qrelnvm -dev=<interface name> getoption=<option name>:[function/port index]";

// coredump
const char* const help_page_12 =
    "\n"
    "DESCRIPTION\n"
    "        Retrieves coredump from the device and from the ddr (if available). A <>.core file will be generated in the same directory.\n"
    "\n"
    "SYNTAX\n"
    "        qrelnvm -dev=<interface name> coredump [ddr]";

// optionhelp
const char* const help_page_13 =
    "\n"
    "DESCRIPTION\n"
    "        Detailed help for each NVM configuration option\n"
    "\n"
    "SYNTAX\n"
    "        qrelnvm -dev=<interface name> optionhelp=<NVM_config_option_name>";

// reset
const char* const help_page_15 =
    "\n"
    "DESCRIPTION\n"
    "        Reset the device\n"
    "\n"
    "SYNTAX\n"
    "        qrelnvm -dev=<interface name> reset";

// resmgmt
const char* const help_page_17 =
    "\n"
    "DESCRIPTION\n"
    "        Query and Configure resources of the device\n"
    "\n"
    "SYNTAX\n"
    "        Query:     qrelnvm -dev=<interface name> resmgmt [profile | min | max | roce_max | max_cmpl | strategy]\n"
    "        Configure: qrelnvm -dev=<interface name> resmgmt [profile | min | max | roce_max | max_cmpl | strategy]\n"
    "            profile   : Query whether the resources are shared symmetrically among the PFs,\n"
    "                        or \"profile symmetric\" to share them equally among all PFs.\n"
    "            min       : Minimum bandwidth share of each PF in percent, one value per PF.\n"
    "            max       : Maximum bandwidth share of each PF in percent, one value per PF.\n"
    "            roce_max  : Maximum bandwidth share of each RDMA capable PF in percent, one value per PF.\n"
    "            max_cmpl  : Maximum number of completion rings (MSI-X vectors) of each PF, one value per PF.\n"
    "            strategy  : Reservation strategy of each PF: \"minimal\", \"maximal\" or \"minimal-static\".\n"
    "            save      : Save the current resource settings to the given file as command lines.\n"
    "            Without values the current settings of all PFs are displayed.\n"
    "            With values, the number of values must match the number of PFs of the device.\n"
    "            The min, roce_max and max (with maximal strategy) totals must not exceed 100.\n"
    "            Example: qrelnvm -dev=<interface name> resmgmt min 25 25 25 25\n"
    "            A device reset or reboot may be needed for the settings to take effect.";

// saveoptions
const char* const help_page_18 =
    "\n"
    "DESCRIPTION\n"
    "        Save NVM configuration options on the device to a file\n"
    "\n"
    "SYNTAX\n"
    "        qrelnvm -dev=<interface name> saveoptions <input_file>";

// device_temperature
const char* const help_page_19 =
    "\n"
    "DESCRIPTION\n"
    "        Display the device temperature in Celsius\n"
    "\n"
    "SYNTAX\n"
    "        qrelnvm -dev=<interface name> device_temperature";

// pcie_counters
const char* const help_page_20 =
    "\n"
    "DESCRIPTION\n"
    "        Display the pcie counters of the device\n"
    "\n"
    "SYNTAX\n"
    "        qrelnvm -dev=<interface name> pcie_counters";

// device_info
const char* const help_page_22 =
    "\n"
    "DESCRIPTION\n"
    "        Query Halvorin device(s) information and default hardware resources profile version\n"
    "\n"
    "SYNTAX\n"
    "        qrelnvm -dev=<interface name> device_info";

// get_backup_power_config
const char* const help_page_23 =
    "\n"
    "DESCRIPTION\n"
    "        Get backup power configuration parameters of the device. This is applicable only for VT-R devices\n"
    "\n"
    "SYNTAX\n"
    "        qrelnvm -dev=<device_interface name> get_backup_power_config";

// set_backup_power_config
const char* const help_page_24 =
    "\n"
    "DESCRIPTION\n"
    "        Set backup power configuration parameters of the device. This is applicable only for VT-R devices\n"
    "\n"
    "SYNTAX\n"
    "        qrelnvm -dev=<device_interface name> set_backup_power_config <param1>=<value>... <paramN>=<value>\n"
    "            Parameters that can be configured:\n"
    "            bkup_power_info_ver       : Backup power information version\n"
    "            platform_bkup_power_count : Platform backup power count\n"
    "            bkup_power_status         : Backup power status\n"
    "            bkup_power_charge_time    : Backup power charge time";

}  // namespace

const char* help_page_commands_1_to_24(int command_index) {
    switch (command_index) {
        case 1: return help_page_1;
        case 2: return help_page_2;
        case 3: return help_page_3;
        case 4: return help_page_4;
        case 5: return help_page_5;
        case 6: return help_page_6;
        case 7: return help_page_7;
        case 8: return help_page_8;
        case 9: return help_page_9;
        case 12: return help_page_12;
        case 13: return help_page_13;
        case 15: return help_page_15;
        case 17: return help_page_17;
        case 18: return help_page_18;
        case 19: return help_page_19;
        case 20: return help_page_20;
        case 22: return help_page_22;
        case 23: return help_page_23;
        case 24: return help_page_24;
        default: return nullptr;
    }
}
