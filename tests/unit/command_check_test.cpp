// The per-command argument check and the failure texts and exit codes of command statuses.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "frontend/command_check.h"
#include "frontend/command_table.h"

namespace {

struct TableFixture {
    argument_table args = {};
    int count = 0;
    explicit TableFixture(const std::vector<std::string>& words) {
        for (const std::string& word : words) {
            std::strncpy(args[count], word.c_str(), QRELNVM_ARG_SIZE - 1);
            ++count;
        }
    }
};

std::string syntax_text(const char* word) {
    return std::string("Error: Invalid syntax. Please run \"qrelnvm ") + word + " -h\" for help.\n";
}

struct SyntaxCase {
    int command_index;
    std::vector<std::string> words;  // the whole command line, program name first
    bool accepted;
};

const SyntaxCase kSyntaxCases[] = {
    {CMD_VERSION, {"qrelnvm", "version"}, true},
    {CMD_VERSION, {"qrelnvm", "version", "-v"}, false},
    {CMD_LISTDEV, {"qrelnvm", "listdev"}, true},
    {CMD_LISTDEV, {"qrelnvm", "-dev=eth0", "listdev"}, true},
    {CMD_LISTDEV, {"qrelnvm", "listdev", "-v"}, false},
    {CMD_DEVICE_TEMPERATURE, {"qrelnvm", "-dev=eth0", "device_temperature", "-v"}, false},
    {CMD_DEVICE_INFO, {"qrelnvm", "-dev=eth0"}, false},
    {CMD_GETOPTION, {"qrelnvm", "-dev=eth0", "getoption=mtu"}, true},
    {CMD_GETOPTION, {"qrelnvm", "-dev=eth0", "getoption"}, false},
    {CMD_SETOPTION, {"qrelnvm", "-dev=eth0", "setoption=mtu#1", "-force"}, true},
    {CMD_SETOPTION, {"qrelnvm", "-dev=eth0", "setoption=mtu#1", "-v"}, false},
    {CMD_OPTIONHELP, {"qrelnvm", "-dev=eth0", "optionhelp=mtu", "-force", "-v"}, false},
    {CMD_RESMGMT, {"qrelnvm", "-dev=eth0", "resmgmt"}, false},
    {CMD_RESMGMT, {"qrelnvm", "-dev=eth0", "resmgmt", "min"}, true},
    {CMD_DSCDUMP, {"qrelnvm", "-dev=eth0", "dscdump", "0", "diag_eye", "x"}, true},
    {CMD_COREDUMP, {"qrelnvm", "-dev=eth0", "coredump"}, true},
    {CMD_COREDUMP, {"qrelnvm", "-dev=eth0", "coredump", "ddr"}, true},
    {CMD_COREDUMP, {"qrelnvm", "-dev=eth0", "coredump", "ddr", "-v"}, false},
    {CMD_SAVEOPTIONS, {"qrelnvm", "-dev=eth0", "saveoptions"}, false},
    {CMD_FREE_NTUPLE_FILTER, {"qrelnvm", "-dev=eth1", "free_ntuple_filter", "1A"}, true},
    {CMD_FREE_NTUPLE_FILTER, {"qrelnvm", "-dev=eth1", "free_ntuple_filter", "1A", "-v"}, false},
    {CMD_SET_BACKUP_POWER_CONFIG, {"qrelnvm", "-dev=eth0", "set_backup_power_config"}, false},
    {CMD_SET_BACKUP_POWER_CONFIG, {"qrelnvm", "-dev=eth0", "set_backup_power_config", "a=1", "b=2", "c=3", "d=4"}, true},
    {CMD_SET_BACKUP_POWER_CONFIG,
     {"qrelnvm", "-dev=eth0", "set_backup_power_config", "a=1", "b=2", "c=3", "d=4", "e=5"}, false},
    {CMD_ADD_NTUPLE_FILTER, {"qrelnvm", "-dev=eth1", "add_ntuple_filter", "00-01-02-03-04-a3", "1023"}, false},
    {CMD_ADD_NTUPLE_FILTER, {"qrelnvm", "-dev=eth1", "add_ntuple_filter", "00-01-02-03-04-a3", "1023", "0xFFFF", "0", "-v"},
     true},
    {CMD_RESTORE_FACTORY_DEFAULTS, {"qrelnvm", "-dev=x", "restore_factory_defaults"}, true},
    {CMD_RESTORE_FACTORY_DEFAULTS, {"qrelnvm", "-dev=x", "restore_factory_defaults", "--yes"}, true},
    {CMD_RESTORE_FACTORY_DEFAULTS, {"qrelnvm", "-dev=x", "restore_factory_defaults", "-v"}, false},
    {CMD_RESTORE_FACTORY_DEFAULTS, {"qrelnvm", "-dev=x", "restore_factory_defaults", "-y", "-v"}, false},
    {CMD_FW_SYNC, {"qrelnvm", "-dev=x", "fw_sync", "now"}, false},
    {CMD_DEVICE_HEALTH_CHECK, {"qrelnvm", "-dev=x", "device_health_check", "a", "b"}, true},
    {CMD_DEVICE_HEALTH_CHECK, {"qrelnvm", "-dev=x", "device_health_check", "a", "b", "c"}, false},
    {CMD_SET_TXFIR, {"qrelnvm", "-dev=x", "set_txfir", "NRZ", "1", "1", "2", "3", "4"}, true},
    {CMD_SET_TXFIR, {"qrelnvm", "-dev=x", "set_txfir", "NRZ", "1", "1", "2", "3"}, false},
    {CMD_GET_TXFIR, {"qrelnvm", "-dev=x", "get_txfir", "NRZ", "0"}, true},
    {CMD_GET_TXFIR, {"qrelnvm", "-dev=x", "get_txfir", "NRZ"}, false},
    {CMD_TSIO_FUNCTION_PIN, {"qrelnvm", "tsio_function_pin"}, false},
    {CMD_DUTY_CYCLE, {"qrelnvm", "-dev=x", "duty_cycle", "period", "100", "up"}, false},
    {CMD_DLL_SOURCE, {"qrelnvm", "-dev=x", "dll_source", "source", "4", "frequency", "3"}, true},
    // Commands without a rule accept any shape.
    {CMD_BACKUP, {"qrelnvm", "-dev=x", "backup", "cfg", "-v", "-all"}, true},
    {CMD_CERT_PROVISION_STATE, {"qrelnvm", "-dev=x", "cert_provision_state", "1", "2", "3"}, true},
    {CMD_GET_SYNC_ETHERNET, {"qrelnvm"}, true},
    // install: its own words only, one of each, and a package file unless the package is looked up online.
    {CMD_INSTALL, {"qrelnvm", "-dev=x", "install", "a.pkg", "b.pkg"}, false},
    {CMD_INSTALL, {"qrelnvm", "-dev=x", "install", "a.pkg", "-y", "-force"}, true},
    {CMD_INSTALL, {"qrelnvm", "install", "-online"}, true},
    {CMD_INSTALL, {"qrelnvm", "install"}, false},
    {CMD_INSTALL, {"qrelnvm", "-dev=x", "install", "a.bin"}, false},
    {CMD_INSTALL, {"qrelnvm", "-dev=x", "install", "a.pkg", "-v"}, false},
    {CMD_INSTALL, {"qrelnvm", "-dev=x", "install=fw/A.PKG", "-live", "-recovery", "--yes", "-noidcheck"}, true},
    {CMD_INSTALL, {"qrelnvm", "-dev=x", "install", "a.pkg", "-noidcheck", "-noidcheck"}, false},
    {CMD_INSTALL, {"qrelnvm", "-dev=x", "install", "a.pkg", "-y", "--yes"}, false},
    {CMD_INSTALL, {"qrelnvm", "-dev=x", "install", "a.pkg", "-yes"}, false},
    {CMD_INSTALL, {"qrelnvm", "-dev=x", "-dev=y", "install", "a.pkg"}, false},
    {CMD_INSTALL, {"qrelnvm", "-dev=x", "install", "-a.pkg"}, false},
};

TEST(CommandSyntaxCheck, AcceptsAndRefusesCommandLineShapes) {
    for (const SyntaxCase& c : kSyntaxCases) {
        TableFixture table(c.words);
        cli_option_block block;
        testing::internal::CaptureStderr();
        const int32_t status = qrelnvm_check_command_syntax(c.command_index, table.count, table.args, block);
        const std::string err = testing::internal::GetCapturedStderr();
        std::string line;
        for (const std::string& w : c.words) line += w + " ";
        SCOPED_TRACE(line);
        if (c.accepted) {
            EXPECT_EQ(status, 0);
            EXPECT_EQ(err, "");
        } else {
            EXPECT_EQ(status, -30);
            EXPECT_EQ(err, syntax_text(command_table[c.command_index]));
        }
    }
}

TEST(CommandSyntaxCheck, FourArgumentOptionCommandsSetForceEvenWhenRefused) {
    for (const char* last : {"-force", "-v"}) {
        TableFixture table({"qrelnvm", "-dev=x", "getoption=mtu", last});
        cli_option_block block;
        testing::internal::CaptureStderr();
        qrelnvm_check_command_syntax(CMD_GETOPTION, table.count, table.args, block);
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(block.force, 1) << last;
    }
    TableFixture three({"qrelnvm", "-dev=x", "getoption=mtu"});
    cli_option_block block;
    qrelnvm_check_command_syntax(CMD_GETOPTION, three.count, three.args, block);
    EXPECT_EQ(block.force, 0);
}

struct FailureCase {
    int command_index;
    int32_t status;
    std::string out;
    std::string err;
    int32_t exit_code;
};

TEST(CommandFailureText, MapsStatusToTextAndExitCode) {
    const std::string busy = "Error: Adapter is busy. Please try again after some time\n";
    const FailureCase cases[] = {
        {CMD_LIST, -16, busy, "", 21},
        {CMD_INSTALL, 16, busy, "", 21},
        {CMD_LIST, -30, "", syntax_text("list"), 15},
        {CMD_LIST, -5, "", "Error: Unknown\n", -5},
        {CMD_RESET, 7, "", "Error: Unknown\n", 7},
        {CMD_DEVID, -1, "", "Error: Failed to display device ID's.\n", -1},
        {CMD_BACKUP, 15, "", "Error: Failed to backup NVM contents.\n", 15},
        {CMD_INSTALL, -4, "",
         "Error: Package installation failed. Please review debug log file for more information.\n", -4},
        {CMD_VERIFY, -2, "",
         "Error: NVM components verification failed. Please review debug log file for more information.\n", -2},
        {CMD_COREDUMP, 30, "", "Error: CoreDump command failed. Please review qrelnvm.log for more details.\n", 30},
        {CMD_SAVEOPTIONS, -1, "",
         "Error: Failed to save NVM configuration options. Please review qrelnvm.log for more details.\n", -1},
        {CMD_DEVICE_TEMPERATURE, -41, "", "Error: Failed to query the device information.\n", -41},
        {CMD_DEVICE_INFO, 5, "",
         "Error: Device information command failed. Please review qrelnvm.log for more details.\n", 5},
        {CMD_PCI_EYE_SCOPE, 15, "",
         "Error: PCI Eye Scope test failed. Please review qrelnvm.log for more details.\n", 15},
        {CMD_FW_SYNC, 1, "", "Error: FW sync command failed.\n", 1},
        {CMD_DEVICE_HEALTH_CHECK, -59, "",
         "Error: Device health Check command failed. Please review qrelnvm.log for more details.\n", -59},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.command_index) + " / " + std::to_string(c.status));
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const int32_t code = qrelnvm_print_command_error(c.command_index, c.status);
        const std::string err = testing::internal::GetCapturedStderr();
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(code, c.exit_code);
        EXPECT_EQ(out, c.out);
        EXPECT_EQ(err, c.err);
    }
}

}  // namespace
