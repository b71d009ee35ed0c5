// The help pages: the main page and each command's page against their texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/command_table.h"
#include "frontend/help.h"

namespace {

std::string printed_page(int command_index) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(qrelnvm_print_help(command_index), 0);
    return testing::internal::GetCapturedStdout();
}

std::string spaces(size_t n) { return std::string(n, ' '); }

std::string padded(const std::string& text, size_t width) {
    return text.size() >= width ? text : text + spaces(width - text.size());
}

// An entry line of the main page: name in 25 columns after 16 spaces, further text lines under the first one.
std::string entry(const std::string& name, const std::vector<std::string>& lines) {
    std::string out = spaces(16) + padded(name, 25) + ": " + lines[0] + "\n";
    for (size_t i = 1; i < lines.size(); ++i) out += spaces(43) + lines[i] + "\n";
    return out;
}

std::string example(const std::string& task, const std::vector<std::string>& commands) {
    std::string out = spaces(8) + padded(task, 33) + ": " + commands[0] + "\n";
    for (size_t i = 1; i < commands.size(); ++i) out += spaces(43) + commands[i] + "\n";
    return out;
}

std::string expected_main_page() {
    std::string p = "NAME\n" + spaces(8) + "qrelnvm\n\n";
    p += "DESCRIPTION\n" + spaces(8) + "Halvorin Vantriska-P/Q/R firmware update and configuration utility\n\n";
    p += "SYNOPSIS\n" + spaces(9) + "qrelnvm [OPTIONS] <COMMAND> [Params]\n\n";
    p += "OPTIONS\n";
    p += entry("-h", {"Display help message"});
    p += entry("-v|V", {"Display the output with more information"});
    p += entry("-dev=<device>", {"Specify the physical device name"});
    p += entry("-live", {"Update the Firmware without the server reboot or power cycle"});
    p += entry("-online", {"Fetch FW image online from Halvorin server and perform upgrade"});
    p += entry("-type=<type>", {"Specify item type by name or number (?=list)"});
    p += entry("-savemac", {"Save MAC Address of all PF's of the device"});
    p += entry("-y|--yes", {"Specify this option to answer 'yes' in prompt"});
    p += entry("-force", {"Force installation or NVM options configuration"});
    p += "\nCOMMANDS\n\n";
    p += spaces(8) + "Firmware update commands\n";
    p += entry("install", {"Install firmware package file for Halvorin devices"});
    p += entry("verify", {"Verify if firmware package is installed correctly on the device"});
    p += entry("fw_sync", {"Synchronize SBI, SRT and CRT Primary and Secondary images",
                           "This command is supported only on Tolvane devices."});
    p += entry("livepatch", {"Query, Activate and Deactivate the patch from NVM.",
                             "Updates the patch file directly to the device i.e with out installing on NVM."});
    p += "\n" + spaces(8) + "Query commands\n";
    p += entry("version", {"Query qrelnvm version"});
    p += entry("list", {"Query package components and associated version details"});
    p += entry("view", {"Query package component details"});
    p += entry("listdev", {"Scan and display the supported Halvorin device information"});
    p += entry("saveoptions", {"Save NVM configuration options on the device to a file"});
    p += entry("devid", {"Query Halvorin device id's"});
    p += entry("device_info", {"Query Halvorin device information and default hardware resources profile version"});
    p += entry("getoption", {"Query current NVM configuration option settings of a device"});
    p += entry("pkgver", {"Query firmware package version installed on the device"});
    p += entry("get_txfir", {"Query the TX FIR settings"});
    p += entry("optionhelp", {"Query detailed help for each NVM configuration option"});
    p += entry("pci_eye_scope", {"Query the Horizontal, Vertical margin values along with PCIe link rating and "
                                 "displays eye diagram",
                                 "This command is supported only on Tolvane devices"});
    p += entry("cert_provision_state", {"Query the imported certificate chain on the device. This command is "
                                        "supported only on Tolvane devices"});
    p += entry("nvm_measurement", {"Query the hash value, where hash value measures based on active nvm configuration.",
                                   "This command is supported only on Tolvane devices"});
    p += entry("get_backup_power_config",
               {"Query backup power configuration of the device. This is applicable only for VT-R devices"});
    p += "\n" + spaces(8) + "Configure commands\n";
    p += entry("setoption", {"Configure NVM configuration option settings of a device"});
    p += entry("resmgmt", {"Resource Management to Get/Set Resources"});
    p += entry("set_txfir", {"Configures the TX FIR settings"});
    p += entry("reset", {"Reset the device."});
    p += entry("restore_factory_defaults", {"Restores NVM configuration to factory defaults. This command is "
                                            "supported only on Tolvane devices"});
    p += entry("set_backup_power_config",
               {"Configure backup power configuration of the device. This is applicable only for VT-R devices"});
    p += entry("mh_pf_alloc", {"Configure the number of PFs per PCIe endpoint. This command is supported only on "
                               "Tolvane devices"});
    p += entry("loopback", {"Configure different loopback modes i.e. phy loopback, mac loopback and external loopback"});
    p += "\n" + spaces(8) + "Debug commands\n";
    p += entry("coredump", {"Retrieves coredump data from the device and from the ddr (if available).",
                            "A .core file will be generated in the same directory"});
    p += entry("backup", {"Read NVM contents to a file"});
    p += entry("device_health_check", {"Checks the device health"});
    p += entry("dscdump", {"Retrieves DSC Dump from device. A .dmp file will be generated in the same directory"});
    p += "EXAMPLES\n";
    p += example("To display supported devices", {"qrelnvm listdev"});
    p += example("To install firmware", {"qrelnvm -dev=<ethX> install <package file>"});
    p += example("To verify firmware installed", {"qrelnvm -dev=<ethX> verify"});
    p += example("To get NVM config option",
                 {"qrelnvm -dev=<ethX> getoption=<NVM_option_name>:[function/port index]"});
    p += example("To set NVM config option",
                 {"qrelnvm -dev=<ethX> setoption=<NVM_option_name>:[function/port index]#<val>"});
    p += example("To get resources of PF", {"qrelnvm -dev=<ethX> resmgmt min", "qrelnvm -dev=<ethX> resmgmt max",
                                            "qrelnvm -dev=<ethX> resmgmt max_cmpl"});
    p += example("To retrieve coredump", {"qrelnvm -dev=<ethX> coredump"});
    p += example("To reset firmware", {"qrelnvm -dev=<ethX> reset"});
    return p;
}

TEST(HelpPages, MainPageMatchesItsText) { EXPECT_EQ(printed_page(CMD_MAIN_HELP), expected_main_page()); }

TEST(HelpPages, CommandPagesMatchTheirText) {
    EXPECT_EQ(printed_page(CMD_RESET),
              "\nDESCRIPTION\n"
              "        Reset the device\n"
              "\nSYNTAX\n"
              "        qrelnvm -dev=<interface name> reset\n");
    EXPECT_EQ(printed_page(CMD_BACKUP),
              "\nDESCRIPTION\n"
              "        Read NVM contents to a file. If user specifies optional parameter\n"
              "        as \"cfg\", command only backups the NVM cfg.\n"
              "\nSYNTAX\n"
              "        qrelnvm -dev=<interface name> backup [cfg]\n");
    EXPECT_EQ(printed_page(CMD_NVM_MEASUREMENT),
              "\nDESCRIPTION\n"
              "        This command is used to determine whether the NVM configuration that\xE2\x80\x99"
              "s active in the system has been changed or not.\n"
              "        To facilitate this, a hash is generated based on nvm configuration. The hash represents the "
              "measurement of the configuration.\n"
              "        This command is supported only on Tolvane devices.\n"
              "\nSYNTAX\n"
              "        qrelnvm -dev=<device interface name> nvm_measureme\n");
}

// Every command page has the same frame: a description, then the syntax lines; no page beyond the table.
TEST(HelpPages, EveryIndexHasAPageAndNoneBeyond) {
    for (int index = 1; index < QRELNVM_COMMAND_COUNT; ++index) {
        SCOPED_TRACE(command_table[index]);
        const std::string page = printed_page(index);
        EXPECT_EQ(page.rfind("\nDESCRIPTION\n        ", 0), 0u);
        const size_t syntax = page.find("\n\nSYNTAX\n        ");
        ASSERT_NE(syntax, std::string::npos);
        EXPECT_NE(page.find("qrelnvm ", syntax), std::string::npos);
        EXPECT_EQ(page.back(), '\n');
        EXPECT_NE(page[page.size() - 2], '\n');
    }
    EXPECT_EQ(printed_page(QRELNVM_COMMAND_COUNT), "");
    EXPECT_EQ(printed_page(-1), "");
}

}  // namespace
