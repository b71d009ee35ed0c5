// set_sync_ethernet and get_sync_ethernet through the binary: argument forms, the round trip through the
// simulated firmware across runs, and failing queries and sets that change nothing.
#include <gtest/gtest.h>

#include "sim/hex.h"
#include "tests/cli/clock_cli.h"

namespace {

// Checks SyncE settings that the simulated firmware really stores, so a set can succeed here and
// be seen by a later run. Tests prepare profile and clock states in the builder, call write(), run
// the binary, and then look either at the text of a get or, through synce_after, at the machine as
// the runs left it. Fault rules serve two ends: one counts the configuration requests, the others
// replace or fail a single request to show that the stored settings survive.
const std::string kDone = "Configured synchronous ethernet parameters successfully.\n";
const std::string kSyntax =
    "Invalid syntax. Please check the \"qrelnvm -dev=<interface name> set_sync_ethernet -h\" for valid syntax.\n";
const std::string kInvalid = "Invalid configuration. Please check the qrelnvm.log file for more details.\n";
const std::string kNotSupported = "Synchronous ethernet does not support on this hardware.\n";
const std::string kSetFailed = "Failed to configure synchronous ethernet parameters.\n";

std::string state_text(const std::string& name) {
    return "Invalid input value for " + name + ". The valid values are \"Enable\" or \"Disable\".\n";
}
// Expected on function a0.f1, whose frequency profile is left at 0, for enabling and disabling
// alike.
std::string profile_needed(const std::string& name) {
    return "Invalid configuration. Please make sure SyncE frequency_profile is configured to valid profile before "
           "configuring " +
           name + "\n";
}
// The full output of a get. A stored profile of 1 is shown as 25MHz and 0 as N/A; in the clock
// states, bit 0 is the primary clock and bit 1 the secondary.
std::string shown(const std::string& profile, const std::string& primary, const std::string& secondary) {
    return "Frequency Profile         : " + profile + "\nPrimary clock state       : " + primary +
           "\nSecondary clock state     : " + secondary + "\n";
}

// A malformed hex text is reported as a test failure with the text itself, but the test goes on
// with whatever was converted.
std::vector<uint8_t> bytes_of(const std::string& hex) {
    std::vector<uint8_t> b;
    EXPECT_TRUE(sim::from_hex(hex, b)) << hex;
    return b;
}

class SynceCli : public ClockCli {
protected:
    // A rule that never fires but counts the configuration requests that reach the firmware.
    void count_configurations() { builder.add_fault("fmsg.request", "0x01ab").skip = 1000; }
    // The rule's skip count goes down by one for each matching request and is saved with the
    // machine, so 998 left means 2 sent. It is read as fault 0: count_configurations must run
    // before write() and before another fault is added.
    int configurations_sent() { return 1000 - machine_after().faults.at(0).skip; }
};

}  // namespace

TEST_F(SynceCli, GetShowsTheFunctionsSettings) {
    // Profile 0 with the secondary bit set: the get must show the stored state even where no valid
    // profile is configured.
    builder.machine().functions[1].firmware.synce = {0, 0x02};
    write();
    check({
        at(A, {"get_sync_ethernet"}, 0, shown("25MHz", "Disabled", "Disabled"), ""),
        at(A_SECOND, {"get_sync_ethernet"}, 0, shown("N/A", "Disabled", "Enabled"), ""),
        at(B, {"get_sync_ethernet"}, 2, "", kNotSupported),
        at(C, {"get_sync_ethernet"}, 2, "", kNotSupported),
    });
}

TEST_F(SynceCli, SetArgumentForms) {
    count_configurations();
    write();
    using W = std::vector<std::string>;
    auto set = [](W words) {
        words.insert(words.begin(), "set_sync_ethernet");
        return words;
    };
    // All of these must stop before the firmware is asked to change anything. Names are
    // case-sensitive, while 25mhz gets past the value check. A last name without its value gives
    // 16 after a full pair, but 15 when it stands alone.
    check({
        at(A, set({"frequency_profile", "10MHz"}), 16, "",
           "Invalid input value for frequency_profile. The valid values are \"25MHz\".\n"),
        at(A, set({"frequency_profile", "25mhz"}), 74, "", kInvalid),  // needs the pin query this platform lacks
        at(A, set({"frequency_profile", "25MHz", "primary_clock_state", "Enable"}), 74, "", kInvalid),
        at(A, set({"primary_clock_state", "on"}), 16, "", state_text("primary_clock_state")),
        at(A, set({"primary_clock_state", "Enable", "secondary_clock_state"}), 16, "",
           state_text("secondary_clock_state")),
        at(A, set({"primary_clock_state", "enable", "primary_clock_state", "disable"}), 15, "", kSyntax),
        at(A, set({"primary_clock_state", "enable", "secondary_clock_state", "enable", "frequency_profile", "25MHz",
                   "primary_clock_state", "enable"}),
           15, "", kSyntax),  // ten words
        at(A, set({"primary_clock_state"}), 15, "", kSyntax),
        at(A, {"set_sync_ethernet"}, 15, "", kSyntax),
        at(A, set({"Primary_clock_state", "enable"}), 15, "", kSyntax),
        at(A, set({"foo", "enable"}), 15, "", kSyntax),
        at(A_SECOND, set({"primary_clock_state", "enable"}), 2, "", profile_needed("primary_clock_state")),
        at(A_SECOND, set({"secondary_clock_state", "Disable"}), 2, "", profile_needed("secondary_clock_state")),
        at(B, set({"primary_clock_state", "enable"}), 2, "", kNotSupported),
    });
    // Checked before the accepted commands run, because the counter keeps adding up over the whole
    // test.
    EXPECT_EQ(configurations_sent(), 0);
    EXPECT_EQ(synce_after("a0.f0").clock_states, 0);
    check({
        at(A, set({"primary_clock_state", "ENABLE"}), 0, kDone, ""),
        at(A, set({"secondary_clock_state", "Enable", "primary_clock_state", "disable"}), 0, kDone, ""),
    });
    // Two commands, two requests, although the second one names both clocks: the states of one
    // command travel in a single request.
    EXPECT_EQ(configurations_sent(), 2);
}

TEST_F(SynceCli, SettingsRoundTripAcrossRuns) {
    write();
    // The sets use ASSERT because each later step builds on the state before it. The stored bits
    // go 0x00, 0x01, 0x03, 0x02, so each set must leave the clock it does not name as it was.
    ASSERT_EQ(on(A, {"set_sync_ethernet", "primary_clock_state", "Enable"}).exit_code, 0);
    EXPECT_EQ(on(A, {"get_sync_ethernet"}).out, shown("25MHz", "Enabled", "Disabled"));
    ASSERT_EQ(on(A, {"set_sync_ethernet", "secondary_clock_state", "enable"}).exit_code, 0);
    EXPECT_EQ(on(A, {"get_sync_ethernet"}).out, shown("25MHz", "Enabled", "Enabled"));
    ASSERT_EQ(on(A, {"set_sync_ethernet", "primary_clock_state", "Disable"}).exit_code, 0);
    EXPECT_EQ(on(A, {"get_sync_ethernet"}).out, shown("25MHz", "Disabled", "Enabled"));
    // The reference points into the fixture's one machine copy, which the next synce_after call
    // overwrites. Both checks on f0 therefore have to come before the call for a0.f1.
    const sim::SynceSettings& f0 = synce_after("a0.f0");
    EXPECT_EQ(f0.frequency_profile, 1);
    EXPECT_EQ(f0.clock_states, 0x02);
    EXPECT_EQ(synce_after("a0.f1").clock_states, 0);  // the other function keeps its own
    EXPECT_EQ(on(A_SECOND, {"get_sync_ethernet"}).out, shown("N/A", "Disabled", "Disabled"));
}

TEST_F(SynceCli, FailingQueriesAndSetsChangeNothing) {
    // Starts with only the primary clock on. Had the command enabling the secondary one taken
    // effect, the states would read 0x03 instead of 0x01.
    builder.machine().functions[0].firmware.synce = {1, 0x01};
    write();
    const std::vector<std::string> enable_secondary = {"set_sync_ethernet", "secondary_clock_state", "enable"};
    // Eight bytes and 176 zero digits make 96 bytes, the full length, so the refusal must come
    // from the error code and not from the size. The next reply has two digits fewer, 95 bytes,
    // and fails on length alone.
    const std::vector<uint8_t> caps_refused = bytes_of("0100150000006000" + std::string(176, '0'));
    const std::vector<uint8_t> caps_short = bytes_of("0000150000006000" + std::string(174, '0'));
    const std::string fmsg = "ERROR:" + std::string(A) + ": fmsg req_type ";
    // A get never sends the configuration request 0x01ab, hence its exit code 0 in those rows. The
    // set's code tells the kinds of failure apart: -1 for a refusal, -9 for a wrong reply length,
    // -41 for a failed request.
    const struct {
        const char* request;
        std::vector<uint8_t> answer;  // empty: the request fails
        int get_exit, set_exit;
        std::string set_err, logged;
    } cases[] = {
        // Replies the firmware refuses (error code 1), and replies too short for what is read of them.
        {"0x0015", caps_refused, 75, 74, "", fmsg + "0x15 refused by the firmware, error_code=0x1\n"},
        {"0x0015", caps_short, 75, 74, "", fmsg + "0x15 reply of 95 bytes is shorter than the 96 bytes"},
        {"0x01ac", bytes_of("0100ac01000010000103000000000000"), 75, 74, kInvalid,
         fmsg + "0x1ac refused by the firmware, error_code=0x1\n"},
        {"0x01ac", bytes_of("0000ac01000010000103"), 75, 74, kInvalid,
         fmsg + "0x1ac reply of 10 bytes is shorter than the 16 bytes"},
        {"0x01ab", bytes_of("0100ab01000010000000000000000000"), 0, -1, kSetFailed,
         fmsg + "0x1ab refused by the firmware, error_code=0x1\n"},
        {"0x01ab", bytes_of("00"), 0, -9, kSetFailed, fmsg + "0x1ab reply of 1 bytes is shorter than the 2 bytes"},
        // Requests that fail in the driver.
        {"0x0015", {}, 75, 74, "", "ERROR:Failed to query synchronous ethernet parameters.\n"},
        {"0x01ac", {}, 75, 74, kInvalid,
         "ERROR:qerlnvm_validate_synce_param_values: Failed to query the SyncE configuration.\n"},
        {"0x01ab", {}, 0, -41, kSetFailed, "fmsg req_type 0x1ab failed using FmsgPt method\n"},
        {"0x01ab", std::vector<uint8_t>(20, 0), 0, -9, kSetFailed,
         "Driver returned invalid FMSG response length for req_type 0x1ab\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request);
        // Removes the rule of the previous case. Writing the builder's machine again then gives
        // each case the same starting settings.
        builder.machine().faults.clear();
        builder.add_fault("fmsg.request", c.request).data = c.answer;
        write();
        const RunResult got = on(A, {"get_sync_ethernet"});
        EXPECT_EQ(got.exit_code, c.get_exit);
        EXPECT_EQ(got.out.empty(), c.get_exit != 0) << got.out;  // nothing shown from a failed query
        EXPECT_EQ(got.err, "");
        // The log grows with every run, so its length is taken after the get. Otherwise a line
        // written by the get could satisfy the search meant for the set.
        const std::string before = work_.read("qrelnvm.log");
        const RunResult set = on(A, enable_secondary);
        // A process hands its parent only the low eight bits of its exit code, -41 arriving as
        // 215, so the negative codes in the table go through exit_status first.
        EXPECT_EQ(set.exit_code, exit_status(c.set_exit));
        EXPECT_EQ(set.out, "");
        EXPECT_EQ(set.err, c.set_err);
        EXPECT_NE(work_.read("qrelnvm.log").substr(before.size()).find(c.logged), std::string::npos);
        const sim::SynceSettings& after = synce_after("a0.f0");
        EXPECT_EQ(after.frequency_profile, 1);
        EXPECT_EQ(after.clock_states, 0x01);
    }
}
