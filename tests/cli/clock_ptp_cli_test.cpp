// get_ptp_extended and set_ptp_extended through the binary: the capability test, every name and value rule,
// the 32-bit number reading, and the VF checks by the owning PF's position in the adapter.
#include <gtest/gtest.h>

#include "tests/cli/clock_cli.h"

namespace {

// Drives both PTP commands against the machine built by ClockCli. A test first changes the builder
// where it needs to, then calls write() to hand the machine to the runs, and then passes a table
// of at() cases to check(), which compares exit code, stdout and stderr. Accepted set commands
// still end in a failure here, so the exit code tells how far a command got: 15 for the form of
// the words, 16 for a value, 63 or 64 for a later lookup or query, -59 for the configuration
// itself. Where the streams say too little, the log gained by one more run is searched.
const std::string kSetFailed = "Failed to configure ptp extended params.\n";
const std::string kSyntax =
    "Invalid syntax. Please check the \"qrelnvm -dev=<interface name> set_ptp_extended -h\" for valid syntax.\n";
const std::string kInvalid = "Invalid configuration. Please check the qrelnvm.log file for more details.\n";
const std::string kQueryFailed =
    "Failed to query ptp extended params. Please check the qrelnvm.log file for more details.\n";
const std::string kSetQueryFailed =
    "Failed to configure ptp extended params. Please check the qrelnvm.log file for more details.\n";

// The upper bound is fixed at 1 because the cases using this text run on adapter A, whose two PFs
// have positions 0 and 1. A different PF count in SetUp would change the text.
std::string out_of_range(const std::string& name) {
    return "Value out of range for " + name + ". Valid range is from 0 to 1.\n";
}
std::string not_integer(const std::string& name) {
    return "Invalid input value for " + name + ". Value must be an integer\n";
}
// `last` is the VF count less one, so three VFs give 2 and a PF without VFs gives -1. `id` is the
// number as the command read it, which can differ from the word typed: 4294967296 is expected back
// as 4294967295.
std::string vf_not_configured(const std::string& name, const std::string& id, int last) {
    return "Invalid configuration. Given " + name + " id " + id + " not configured. Available vf's are from 0 to " +
           std::to_string(last) + ".\n";
}

class PtpCli : public ClockCli {};

}  // namespace

// Both PFs of adapter A have the capability and fail later with 64, while adapter B lacks it and
// stops at 2 with a text of its own.
TEST_F(PtpCli, GetEndsAtTheFirstVfQueryOrTheCapability) {
    write();
    check({
        at(A, {"get_ptp_extended"}, 64, "", kQueryFailed),
        at(A_SECOND, {"get_ptp_extended"}, 64, "", kQueryFailed),
        at(B, {"get_ptp_extended"}, 2, "", "Query ptp extended params does not support on this hardware.\n"),
    });
    // Stderr carries only the general failure text, so the log is what shows that the VF query,
    // with status -59, ended the command. logged_by runs the command once more and returns just
    // the text that run added.
    EXPECT_NE(logged_by(A, {"get_ptp_extended"}).find("Failed to get the starting vf_id and status -59\n"),
              std::string::npos);
}

TEST_F(PtpCli, FailingCapabilityQueryEndsBothCommandsWith64) {
    // The rule has no reply data, so the request itself fails. That must end in 64, apart from the
    // 2 that adapter B gets when the query works and the capability is absent.
    builder.add_fault("fmsg.request", "0x0015");
    write();
    check({
        at(A, {"get_ptp_extended"}, 64, "", kQueryFailed),
        at(A, {"set_ptp_extended", "primary_pf", "0"}, 64, "", kSetQueryFailed),
    });
}

TEST_F(PtpCli, SetArgumentForms) {
    write();
    const std::string mode_text =
        "Invalid input value for secondary_mode. The valid values are \"switch\", \"all\", \"pf_only\".\n";
    using W = std::vector<std::string>;
    // Puts the command name in front, so that a case lists only its names and values.
    auto set = [](W words) {
        words.insert(words.begin(), "set_ptp_extended");
        return words;
    };
    // A missing last value reads as empty when a full pair precedes it, but a lone name is a
    // syntax error. The order of names counts: primary_vf_pf followed by primary_pf is accepted,
    // the reverse gives 15. The large PF numbers guard against narrowing: 65536 cut to 16 bits, or
    // 4294967296 cut to 32, would become 0 and pass as a valid PF. The value -1 is taken for an
    // option before the integer check sees it, hence its different text.
    check({
        // Accepted forms end in the configuration operation this platform lacks.
        at(A, set({"primary_pf", "0"}), -59, "", kSetFailed),
        at(A, set({"primary_pf", "1"}), -59, "", kSetFailed),
        at(A, set({"primary_pf", "01"}), -59, "", kSetFailed),
        at(A, set({"primary_pf", "08"}), -59, "", kSetFailed),  // the digits pass, the octal reading stops at 8
        at(A, set({"primary_vf_pf", "0", "primary_pf", "1"}), -59, "", kSetFailed),
        at(A, set({"primary_pf", "1", "secondary_pf", "0", "secondary_mode", "pf_only", "failover_timer", "0"}), -59,
           "", kSetFailed),
        at(A, set({"secondary_mode", "switch", "secondary_pf"}), -59, "", kSetFailed),  // an empty value reads 0
        at(A, set({"secondary_mode", "all"}), -59, "", kSetFailed),
        at(A, set({"failover_timer", "010"}), -59, "", kSetFailed),
        at(A, set({"failover_timer", "4294967295"}), -59, "", kSetFailed),
        at(A, set({"failover_timer", "4294967296"}), -59, "", kSetFailed),  // saturates: never fail over
        // PF numbers: the whole value must be below the PF count.
        at(A, set({"primary_pf", "2"}), 16, "", out_of_range("primary_pf")),
        at(A, set({"secondary_pf", "65536"}), 16, "", out_of_range("secondary_pf")),
        at(A, set({"primary_vf_pf", "4294967295"}), 16, "", out_of_range("primary_vf_pf")),
        at(A, set({"secondary_vf_pf", "4294967296"}), 16, "", out_of_range("secondary_vf_pf")),
        at(A, set({"primary_pf", "x"}), 16, "", not_integer("primary_pf")),
        at(A, set({"primary_pf", "+1"}), 16, "", not_integer("primary_pf")),
        at(A, set({"primary_pf", "0x1"}), 16, "", not_integer("primary_pf")),
        at(A, set({"primary_pf", "-1"}), 16, "", "Option not supported: '1', use -h for help.\n"),
        at(A, set({"failover_timer", "1s"}), 16, "", not_integer("failover_timer")),
        at(A, set({"failover_timer", "+0"}), 16, "", not_integer("failover_timer")),
        at(A, set({"secondary_mode", "ALL"}), 16, "", mode_text),
        at(A, set({"primary_pf", "0", "secondary_mode", "none"}), 16, "", mode_text),
        // Names and word counts.
        at(A, {"set_ptp_extended"}, 15, "", kSyntax),
        at(A, set({"primary_pf"}), 15, "", kSyntax),
        at(A, set({"primary_vf", "1"}), 15, "", kSyntax),
        at(A, set({"primary_pf", "0", "primary_vf_pf", "0"}), 15, "", kSyntax),
        at(A, set({"primary_pf", "0", "primary_pf", "1"}), 15, "", kSyntax),
        at(A, set({"secondary_pf", "0", "secondary_vf", "1"}), 15, "", kSyntax),
        at(A, set({"foo", "1"}), 15, "", kSyntax),
        at(A, set({"Primary_pf", "1"}), 15, "", kSyntax),
        at(A, set({"primary_pf", "0", "secondary_pf", "1", "secondary_mode", "all", "failover_timer", "1",
                   "primary_vf_pf", "0", "secondary_vf_pf", "0", "failover_timer"}),
           15, "", kSyntax),  // sixteen words
        at(B, set({"primary_pf", "0"}), 2, "", "Configuring ptp extended params does not support on this hardware.\n"),
    });
}

TEST_F(PtpCli, VfNumbersAreCheckedAgainstTheOwningFunction) {
    write();
    using W = std::vector<std::string>;
    // Exit 63 means that the VF number passed the range check and the command stopped at the later
    // VF query; 16 means the number itself was refused. With three VFs, 2 passes and 3 does not.
    // 65538 would become 2 if cut to 16 bits, so its refusal shows that the whole number is
    // compared. PF 0 has no VFs while its neighbour has some, which gives the range ending in -1;
    // adapter C has none on its only PF and gets the separate Sriov text.
    check({
        // PF 1 is PCI function 4 with three VFs; PF 0 (function 0) has none.
        at(A, W{"set_ptp_extended", "primary_vf_pf", "1", "primary_vf", "0"}, 63, "", kInvalid),
        at(A, W{"set_ptp_extended", "primary_vf_pf", "1", "primary_vf", "2"}, 63, "", kInvalid),
        at(A, W{"set_ptp_extended", "primary_vf_pf", "1", "primary_vf", "002"}, 63, "", kInvalid),
        at(A, W{"set_ptp_extended", "secondary_vf_pf", "1", "secondary_vf", "1"}, 63, "", kInvalid),
        at(A, W{"set_ptp_extended", "primary_vf_pf", "1", "primary_vf", "3"}, 16, "",
           vf_not_configured("primary_vf", "3", 2)),
        at(A, W{"set_ptp_extended", "primary_vf_pf", "1", "primary_vf", "65538"}, 16, "",
           vf_not_configured("primary_vf", "65538", 2)),
        at(A, W{"set_ptp_extended", "primary_vf_pf", "1", "primary_vf", "4294967295"}, 16, "",
           vf_not_configured("primary_vf", "4294967295", 2)),
        at(A, W{"set_ptp_extended", "primary_vf_pf", "1", "primary_vf", "4294967296"}, 16, "",
           vf_not_configured("primary_vf", "4294967295", 2)),
        at(A, W{"set_ptp_extended", "primary_vf_pf", "0", "primary_vf", "0"}, 16, "",
           vf_not_configured("primary_vf", "0", -1)),
        at(A, W{"set_ptp_extended", "secondary_vf_pf", "1", "secondary_vf", "+1"}, 16, "",
           not_integer("secondary_vf")),
        at(A, W{"set_ptp_extended", "primary_pf", "0", "primary_vf_pf", "1"}, 15, "", kSyntax),
        at(C, W{"set_ptp_extended", "primary_vf_pf", "0", "primary_vf", "0"}, 16, "",
           "Invalid configuration. Sriov vf's are not configured.\n"),
    });
    // VF 2 is in range, so this run gets past the check. The log must show the count 3 stored at
    // position 1 although the PF is PCI function 4, and then the status that led to 63.
    const std::string log = logged_by(A, {"set_ptp_extended", "primary_vf_pf", "1", "primary_vf", "2"});
    EXPECT_NE(log.find("Failed to get the starting vf_id and status -59\n"), std::string::npos) << log;
    EXPECT_NE(log.find("FID 0x4 qrelnvm_reg_vfs[1] = 3\n"), std::string::npos) << log;
}

TEST_F(PtpCli, VfCountsFollowThePfPositionWhateverItsFunctionNumber) {
    // A function number far from the PF's position 0. A count looked up by function number would
    // miss this PF; looked up by position, its five VFs make 4 the last valid number, and PF 1
    // keeps the three from SetUp.
    builder.machine().functions[0].properties["ADDRESS"] = 0xFFFF;
    builder.machine().functions[0].firmware.registered_vfs = 5;
    write();
    check({
        at(A, {"set_ptp_extended", "primary_vf_pf", "0", "primary_vf", "4"}, 63, "", kInvalid),
        at(A, {"set_ptp_extended", "primary_vf_pf", "0", "primary_vf", "5"}, 16, "",
           vf_not_configured("primary_vf", "5", 4)),
        at(A, {"set_ptp_extended", "primary_vf_pf", "1", "primary_vf", "2"}, 63, "", kInvalid),
    });
}

TEST_F(PtpCli, TwoPfsAtOneFunctionNumberKeepTheirOwnVfCounts) {
    // A multi-host layout: PF 1 sits on a bus of its own, at function 0 as PF 0 does.
    sim::Function& pf1 = builder.machine().functions[1];
    pf1.properties["BUSNUMBER"] = 0x3c;
    pf1.properties["ADDRESS"] = 0;
    // The two counts must differ, or a mix-up between the PFs would go unseen. With 5 and 2, VF 4
    // is valid on PF 0 and refused on PF 1, where the last one is 1.
    builder.machine().functions[0].firmware.registered_vfs = 5;
    pf1.firmware.registered_vfs = 2;
    write();
    using W = std::vector<std::string>;
    check({
        at(A, W{"set_ptp_extended", "primary_vf_pf", "0", "primary_vf", "4"}, 63, "", kInvalid),
        at(A, W{"set_ptp_extended", "primary_vf_pf", "1", "primary_vf", "4"}, 16, "",
           vf_not_configured("primary_vf", "4", 1)),
        at(A, W{"set_ptp_extended", "secondary_vf_pf", "1", "secondary_vf", "1"}, 63, "", kInvalid),
        at(A, W{"set_ptp_extended", "secondary_vf_pf", "0", "secondary_vf", "5"}, 16, "",
           vf_not_configured("secondary_vf", "5", 4)),
    });
}

TEST_F(PtpCli, MultiHostAdapterIsAnInvalidConfiguration) {
    // Set on adapter A, the first one added, and with OR so that its other flags stay. The same
    // primary_pf 0 that reaches -59 in SetArgumentForms must now stop at 63.
    builder.machine().adapters[0].firmware.config_flags |= 1u << 5;
    write();
    check({at(A, {"set_ptp_extended", "primary_pf", "0"}, 63, "", kInvalid)});
    EXPECT_NE(logged_by(A, {"set_ptp_extended", "primary_pf", "0"})
                  .find("qerlnvm_validate_ptp_ext_params_value: Failed to get the mf_pf_alloc.\n"),
              std::string::npos);
}

TEST_F(PtpCli, FailingConfigurationQueryCountsPfsFromTheAdapterTable) {
    // The third argument limits the failure to function a0.f0, the one the command runs on. PF 1
    // must still be accepted: a fallback count of 1 would refuse it with 16, so reaching -59 shows
    // that both PFs of the adapter were counted.
    builder.add_fault("fmsg.request", "0x0016", "a0.f0");
    write();
    check({at(A, {"set_ptp_extended", "primary_pf", "1"}, -59, "", kSetFailed)});
}
