// The link test commands through the binary: pci_eye_scope, prbs_test, loopback and dscdump, each checking the
// adapter and its words before it ends in the platform's not-supported outcome.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/generations_cli.h"

namespace {

const int NOT_SUPPORTED = -59;
const std::string kEyeFailure = "Error: PCI Eye Scope test failed. Please review qrelnvm.log for more details.\n";
const std::string kEyeSyntax =
    "Invalid syntax. Please run \"qrelnvm -dev=<interface name> pci_eye_scope -h\" for valid syntax.\n";
const std::string kEyeOs = "PCI Eye scope test does not support on this operating system.\n";
const std::string kEyeLane = "Invalid PCIe lane provided. Valid range is from 0 to 7\n";
const std::string kEyeRate = "Invalid Target BER value provided. Valid values are \"1e-8\", \"1e-9\", \"1e-10\", "
                             "\"1e-11\", \"1e-12\"\n";
const std::string kEyeHardware = "Command not supported on this Hardware.\n";

const std::string kPrbsSyntax =
    "Invalid syntax. Please run \"qrelnvm -dev=<interface name> prbs_test -h\" for valid syntax.\n";
const std::string kPrbsRunning = "PRBS Test is running. Please wait....\n";
const std::string kPrbsEnableFailed = "Failed to enable PRBS Test. Please check the log for more details.\n";
const std::string kRxMask = "Invalid rx lane mask provided. Valid range is from 0 to 4294967295\n";
const std::string kTxMask = "Invalid tx lane mask provided. Valid range is from 0 to 4294967295\n";

const std::string kLoopbackSyntax =
    "Invalid syntax. Please run \"qrelnvm -dev=<interface name> loopback -h\" for valid syntax.\n";

const std::string kDscStart =
    "\nNote : While the dscdump operation is running, FW does not service other commands that operate on the PHY.\n"
    "       System logs may indicate command timeouts while the dscdump operation is in progress.\n"
    "\nRetrieving DSC Dump, please wait...";
const std::string kDscDone = kDscStart + "\n\nCommand not supported on this Platform.\n";
const std::string kDscLane = "Invalid lane provided. Valid range is from 0 to 65535\n";
const std::string kDscLevel =
    "Invalid diag level provided. Please run \"qrelnvm -dev=<interface name> dscdump -h\" for valid syntax.\n";

// "prbs_test enable" with the mode and mask words and then `extra`.
std::vector<std::string> prbs_enable(const std::string& mode, const std::string& rx, const std::string& tx,
                                     std::vector<std::string> extra = {}) {
    std::vector<std::string> words = {"prbs_test", "enable", "prbs_mode", mode, "rx_lane_mask", rx,
                                      "tx_lane_mask", tx};
    words.insert(words.end(), extra.begin(), extra.end());
    return words;
}

class LinkTestsCli : public GenerationsCli {};

}  // namespace

TEST_F(LinkTestsCli, PciEyeScopeForms) {
    add("Unknown Width Adapter", 0x1661);
    function("Unknown Width Adapter").ndis.pcie_link_width = 0;
    write();
    expect_on(GEN8, {
        {{"pci_eye_scope", "3"}, NOT_SUPPORTED, "", kEyeOs},
        {{"pci_eye_scope", "0"}, NOT_SUPPORTED, "", kEyeOs},
        {{"pci_eye_scope", "7"}, NOT_SUPPORTED, "", kEyeOs},
        {{"pci_eye_scope", "07"}, NOT_SUPPORTED, "", kEyeOs},  // decimal: a leading zero is no octal here
        {{"pci_eye_scope", "8"}, 15, "", kEyeLane + kEyeFailure},
        {{"pci_eye_scope", "08"}, 15, "", kEyeLane + kEyeFailure},
        {{"pci_eye_scope", "4294967295"}, 15, "", kEyeLane + kEyeFailure},
        {{"pci_eye_scope", "4294967296"}, 15, "", kEyeLane + kEyeFailure},
        {{"pci_eye_scope", "x"}, 15, "", kEyeLane + kEyeFailure},
        {{"pci_eye_scope", ""}, 15, "", kEyeLane + kEyeFailure},  // an empty word is no lane 0
        {{"pci_eye_scope", "full_eye", "", "1e-9"}, 15, "", kEyeLane + kEyeFailure},
        {{"pci_eye_scope", "3", "x"}, 15, "", kEyeSyntax + kEyeFailure},
        {{"pci_eye_scope", "3", "x", "y"}, NOT_SUPPORTED, "", kEyeOs},
        {{"pci_eye_scope", "full_eye"}, 15, "", kEyeSyntax + kEyeFailure},
        {{"pci_eye_scope", "full_eye", "0"}, NOT_SUPPORTED, "", kEyeOs},
        {{"pci_eye_scope", "full_eye", "7", "1e-12", "ignored"}, NOT_SUPPORTED, "", kEyeOs},
        {{"pci_eye_scope", "full_eye", "0", "1e-7"}, 15, "", kEyeRate + kEyeFailure},
        {{"pci_eye_scope", "full_eye", "0", "1E-8"}, 15, "", kEyeRate + kEyeFailure},
        {{"pci_eye_scope", "full_eye", "0", "xdebugx"}, NOT_SUPPORTED, "", kEyeOs},
        {{"pci_eye_scope", "full_eye", "8", "1e-9"}, 15, "", kEyeLane + kEyeFailure},
        {{"pci_eye_scope", "stop"}, NOT_SUPPORTED, "", kEyeOs},
        {{"pci_eye_scope", "stop", "x"}, 15, "", kEyeSyntax + kEyeFailure},
        {{"pci_eye_scope", "stop", "x", "y"}, NOT_SUPPORTED, "", kEyeOs},
        {{"pci_eye_scope"}, -1, "", "Error: Invalid syntax. Please run \"qrelnvm pci_eye_scope -h\" for help.\n"},
    });
    expect_on(GEN9, {{{"pci_eye_scope", "7"}, NOT_SUPPORTED, "", kEyeOs}});
    for (const char* older : {GEN6, UNLISTED})
        expect_on(older, {{{"pci_eye_scope", "3"}, 7, "", kEyeHardware + kEyeFailure}});
    // A link width of 0 accepts every lane.
    expect_on("Unknown Width Adapter", {{{"pci_eye_scope", "4294967295"}, NOT_SUPPORTED, "", kEyeOs}});
}

TEST_F(LinkTestsCli, PrbsTestForms) {
    write();
    const std::string ok = kPrbsRunning + kPrbsEnableFailed;
    expect_on(GEN8, {
        {{"prbs_test", "enable"}, NOT_SUPPORTED, ok, ""},
        {{"prbs_test", "disable"}, NOT_SUPPORTED,
         "Stopping PRBS Test....\nFailed to disable PRBS Test. Please check the log for more details.\n", ""},
        {{"prbs_test", "disable", "x"}, 30, kPrbsSyntax, ""},
        {{"prbs_test", "Enable"}, 30, kPrbsSyntax, ""},
        {{"prbs_test", "foo"}, 30, kPrbsSyntax, ""},
        {prbs_enable("prbs9", "0x3", "3"), NOT_SUPPORTED, ok, ""},
        {prbs_enable("PRBS58", "0", "0"), NOT_SUPPORTED, ok, ""},
        {prbs_enable("PrBs7", "4294967295", "0xFFFFFFFF"), NOT_SUPPORTED, ok, ""},
        {prbs_enable("prbs31", "010", "07"), NOT_SUPPORTED, ok, ""},  // octal
        {prbs_enable("prbs31", "3", "3", {"duration", "5"}), NOT_SUPPORTED, ok, ""},
        {prbs_enable("prbs31", "3", "3", {"duration", "99999999999"}), NOT_SUPPORTED, ok, ""},
        {prbs_enable("prbs31", "3", "3", {"duration"}), 30, kPrbsSyntax, ""},
        {prbs_enable("prbs31", "3", "3", {"duration", "5", "x"}), 30, kPrbsSyntax, ""},
        {prbs_enable("prbs31", "3", "3", {"seconds", "5"}), 30, kPrbsSyntax, ""},
        {prbs_enable("bogus", "3", "3", {"duration"}), 30, kPrbsSyntax, ""},  // the shape is checked first
        {{"prbs_test", "enable", "prbs_mode", "prbs9"}, 30, kPrbsSyntax, ""},
        {{"prbs_test", "enable", "Prbs_mode", "prbs9", "rx_lane_mask", "3", "tx_lane_mask", "3"}, 30, kPrbsSyntax,
         ""},
        {prbs_enable("prbs31", "3", "3", {"duration", "5x"}), -8,
         "Invalid duration provided. The duration value should be in seconds\n", ""},
        {prbs_enable("prbs31", "3", "3", {"duration", ""}), -8,
         "Invalid duration provided. The duration value should be in seconds\n", ""},
        {prbs_enable("PRBS8", "3", "3"), -8, "Invalid prbs mode. Please run help for valid PRBS modes.\n", ""},
        {prbs_enable("prbs9", "4294967296", "3"), -8, kRxMask, ""},
        {prbs_enable("prbs9", "0x100000000", "3"), -8, kRxMask, ""},
        {prbs_enable("prbs9", "3z", "3"), -8, kRxMask, ""},
        {prbs_enable("prbs9", "08", "3"), -8, kRxMask, ""},
        {prbs_enable("prbs9", "", "3"), -8, kRxMask, ""},
        {prbs_enable("prbs9", "3", "4294967296"), -8, kTxMask, ""},
        {prbs_enable("prbs9", "3", " 3"), -8, kTxMask, ""},
        {{"prbs_test"}, -1, "", "Error: Invalid syntax. Please run \"qrelnvm prbs_test -h\" for help.\n"},
    });
}

TEST_F(LinkTestsCli, PrbsTestLogsItsRequest) {
    write();
    work_.write("qrelnvm.conf", "QREL_NVM_LOG_LEVEL=7\n");
    on(GEN8, prbs_enable("prbs9", "0x3", "3"));
    on(GEN8, prbs_enable("prbs58", "0", "0xFFFFFFFF", {"duration", "70000"}));
    on(GEN8, {"prbs_test", "enable"});
    on(GEN8, {"prbs_test", "disable"});
    const std::string log = work_.read("qrelnvm.log");
    for (const char* line :
         {"poly = 1 timeout = 10 prbs_config = 0x7 rx_lane_map = 0x3 tx_lane_map = 0x3 prbs_test.prbs_mode_enable = 1\n",
          // the duration is kept to 16 bits
          "poly = 6 timeout = 4464 prbs_config = 0x7 rx_lane_map = 0x0 tx_lane_map = 0xffffffff "
          "prbs_test.prbs_mode_enable = 1\n",
          "poly = 5 timeout = 6 prbs_config = 0x1 rx_lane_map = 0xffff tx_lane_map = 0xffff "
          "prbs_test.prbs_mode_enable = 1\n",
          "poly = 0 timeout = 0 prbs_config = 0x0 rx_lane_map = 0x0 tx_lane_map = 0x0 prbs_test.prbs_mode_enable = 0\n",
          "PRBS Test Failed with status = -59\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line << log;
}

TEST_F(LinkTestsCli, PrbsTestAsksThePortFirst) {
    function(GEN9).firmware.prbs_refused = true;
    sim::FaultRule& fault = builder.add_fault("fmsg.request", "0x0027", function(GEN6).id);
    fault.times = -1;
    fault.error = 5;
    write();
    // The port is asked before the words are looked at.
    expect_on(GEN9, {{{"prbs_test", "foo"}, 7, "Command not support on this Hardware.\n", ""}});
    expect_on(GEN6, {{{"prbs_test", "enable"}, 1, "PRBS Test failed. Please check the log for more details.\n", ""}});
    expect_on(UNLISTED, {{{"prbs_test", "enable"}, NOT_SUPPORTED, kPrbsRunning + kPrbsEnableFailed, ""}});
    EXPECT_NE(work_.read("qrelnvm.log").find("PRBS Test Failed to get the phy_qcfg = -41\n"), std::string::npos);
}

TEST_F(LinkTestsCli, LoopbackForms) {
    write();
    std::vector<CliCase> cases = {
        {{"loopback"}, 0, "Configured LoopBack Mode : N/A\n", ""},
        {{"loopback", "PHY_LOCAL"}, 15, kLoopbackSyntax, ""},
        {{"loopback", "mac_local", "x"}, 15, kLoopbackSyntax, ""},
        {{"loopback", "bogus"}, 15, kLoopbackSyntax, ""},
    };
    for (const char* mode : {"mac_local", "phy_local", "phy_remote", "external", "disable"})
        cases.push_back({{"loopback", mode}, NOT_SUPPORTED, std::string("Failed to execute ") + mode + " loopback mode\n",
                         ""});
    expect_on(GEN8, cases);
    expect_on(GEN6, {{{"loopback"}, 0, "Configured LoopBack Mode : N/A\n", ""}});
}

TEST_F(LinkTestsCli, DscDumpForms) {
    write();
    expect_on(GEN8, {
        {{"dscdump", "0x10", "DIAG_EYE"}, NOT_SUPPORTED, kDscDone, ""},
        {{"dscdump", "0"}, NOT_SUPPORTED, kDscDone, ""},
        {{"dscdump", "65535", "diag_timestamp", "ignored"}, NOT_SUPPORTED, kDscDone, ""},
        {{"dscdump", "0xFFFF", "Diag_Lane"}, NOT_SUPPORTED, kDscDone, ""},
        {{"dscdump", "010"}, NOT_SUPPORTED, kDscDone, ""},  // octal 8
        {{"dscdump", "65536"}, 16, kDscLane, ""},
        {{"dscdump", "70000"}, 16, kDscLane, ""},
        {{"dscdump", "4294967295"}, 16, kDscLane, ""},
        {{"dscdump", "4294967296"}, 16, kDscLane, ""},
        {{"dscdump", "08"}, 16, kDscLane, ""},
        {{"dscdump", "x"}, 16, kDscLane, ""},
        {{"dscdump", ""}, 16, kDscLane, ""},
        {{"dscdump", "0", "bogus"}, -8, kDscLevel, ""},
        {{"dscdump", "0", ""}, -8, kDscLevel, ""},
        {{"dscdump"}, -1, "", "Error: Invalid syntax. Please run \"qrelnvm dscdump -h\" for help.\n"},
    });
    // No generation check and no adapter lookup.
    expect_on(GEN6, {{{"dscdump", "1"}, NOT_SUPPORTED, kDscDone, ""}});
}
