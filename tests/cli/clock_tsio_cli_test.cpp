// tsio_function_pin, duty_cycle and dll_source through the binary: the generation gate, every argument check
// with the 32-bit number reading, and the not-supported outcomes after the checks.
#include <gtest/gtest.h>

#include "tests/cli/clock_cli.h"

namespace {

// Runs the three timing-pin commands with good and bad arguments and compares exit code and both
// streams. No configuration succeeds here, so the codes separate the stages: 2 for the generation
// gate, 16 for a refused argument, and 60, 61 or 62 once the checks are passed. The helpers pin(),
// duty() and dll() build complete word lists, and incomplete ones are written out in the cases.
// Many numbers are chosen to pass if they were cut to 16 or 32 bits, or to depend on octal
// reading.
const std::string kPinFailed = "Failed to configure tsio function pin.\n";
const std::string kPinIndex = "Invalid pin index value. Valid values are from 0 to 3.\n";
const std::string kPinState = "Invalid pin state value. Valid values are enable/disable.\n";
const std::string kPinUsage =
    "Invalid pin usage strings. Valid values are \"none\", \"pps_in\", \"pps_out\", \"sync_in\", \"sync_out\", "
    "\"synce_primary_clock_out\"and \"synce_secondary_clock_out\"\n";
const std::string kDutyFailed = "Failed to configure duty cycle on tsio outgoing signal.\n";
const std::string kPeriod = "Invalid period value. Value must be an integer and units should be in nanoseconds.\n";
const std::string kUp = "Invalid \"up\" value. Value must be an integer and units should be in nanoseconds.\n";
// Expected only when up is larger than period; equal values pass.
const std::string kUpAbovePeriod = "Invalid configuration. \"Period\" value will be larger than \"Up\" value.\n";
const std::string kDllFailed = "Failed to configure dll source for PHC.\n";
const std::string kSource = "Invalid source value. Value must be an integer and the valid range is from 0 to 4.\n";
const std::string kFrequency =
    "Invalid frequence value. Value must be an integer and the valid range is from 0 to 3.\n";

// Used for pins 0 and 1, the ones on which the SyncE clock outputs are refused.
std::string synce_on_low_pin(const std::string& usage, int pin) {
    return "Invalid pin usage string for pin index " + std::to_string(pin) + ". \"" + usage +
           "\" is supported for pin index 2 and 3.\n";
}

using W = std::vector<std::string>;
W pin(const std::string& index, const std::string& state, const std::string& usage) {
    return {"tsio_function_pin", index, state, usage};
}
// The words period and up are just place holders for their positions, as the command reads the
// values by position.
W duty(const std::string& period, const std::string& up) { return {"duty_cycle", "period", period, "up", up}; }
W dll(const std::string& source, const std::string& frequency) {
    return {"dll_source", "source", source, "frequency", frequency};
}

// Adds nothing to ClockCli; it gives these tests a suite name of their own.
class TsioCli : public ClockCli {};

}  // namespace

TEST_F(TsioCli, GenerationBelowEightIsRefusedWhateverTheArguments) {
    write();
    // Pin 9 with a bad state and usage would give 16 on adapter A, so the 2 shows that the gate
    // comes before the argument checks. Its message goes to stdout, not stderr. The last case
    // shows what comes earlier still: a duty_cycle with too few words is a syntax error even on
    // this adapter.
    check({
        at(B, {"tsio_function_pin"}, 2, "Command \"tsio_function_pin\" doesn't support on this hardware\n", ""),
        at(B, pin("9", "on", "bogus"), 2, "Command \"tsio_function_pin\" doesn't support on this hardware\n", ""),
        at(B, duty("1", "2"), 2, "Command \"duty_cycle\" doesn't support on this hardware\n", ""),
        at(B, dll("9", "9"), 2, "Command \"dll_source\" doesn't support on this hardware\n", ""),
        at(B, {"duty_cycle", "period", "1", "up"}, -1, "",
           "Error: Invalid syntax. Please run \"qrelnvm duty_cycle -h\" for help.\n"),
    });
}

TEST_F(TsioCli, FunctionPinForms) {
    write();
    // With only the index given, the state is reported although the usage is missing too, so state
    // is checked before usage. 65539 cut to 16 bits would be pin 3, and 4294967296 cut to 32 bits
    // would be pin 0; both must be refused. States and usages are case-sensitive, unlike the SyncE
    // clock states. For a SyncE output on pin 0 or 1, adapter A, which has the clock capability,
    // ends with 16 and the pin text, while adapter C, without it, ends with 60 and the firmware
    // text.
    check({
        at(A, {"tsio_function_pin"}, 61, "", "Failed to query tsio function pin.\n"),
        at(C, {"tsio_function_pin"}, 61, "", "Failed to query tsio function pin.\n"),
        at(A, pin("0", "enable", "none"), 60, "", kPinFailed),
        at(A, pin("3", "disable", "sync_out"), 60, "", kPinFailed),
        at(A, pin("03", "enable", "pps_in"), 60, "", kPinFailed),
        at(A, pin("2", "enable", "pps_out"), 60, "", kPinFailed),
        at(C, pin("1", "enable", "sync_in"), 60, "", kPinFailed),
        at(A, pin("", "enable", "none"), 60, "", kPinFailed),  // an empty index reads as pin 0
        at(A, pin("4", "enable", "none"), 16, "", kPinIndex),
        at(A, pin("65539", "enable", "none"), 16, "", kPinIndex),
        at(A, pin("4294967295", "enable", "none"), 16, "", kPinIndex),
        at(A, pin("4294967296", "enable", "none"), 16, "", kPinIndex),
        at(A, pin("x", "enable", "none"), 16, "", kPinIndex),
        at(A, pin("+1", "enable", "none"), 16, "", kPinIndex),
        at(A, pin("0x1", "enable", "none"), 16, "", kPinIndex),
        at(A, pin("2", "Enable", "none"), 16, "", kPinState),
        at(A, pin("2", "enable", "bogus"), 16, "", kPinUsage),
        at(A, pin("2", "enable", "PPS_IN"), 16, "", kPinUsage),
        at(A, {"tsio_function_pin", "2", "enable"}, 16, "", kPinUsage),
        at(A, {"tsio_function_pin", "2"}, 16, "", kPinState),
        // The SyncE clock outputs: pins 2 and 3 without a question, pins 0 and 1 by the firmware's capability.
        at(A, pin("3", "enable", "synce_secondary_clock_out"), 60, "", kPinFailed),
        at(A, pin("2", "enable", "synce_primary_clock_out"), 60, "", kPinFailed),
        at(A, pin("1", "enable", "synce_primary_clock_out"), 16, "", synce_on_low_pin("synce_primary_clock_out", 1)),
        at(A, pin("0", "disable", "synce_secondary_clock_out"), 16, "",
           synce_on_low_pin("synce_secondary_clock_out", 0)),
        at(C, pin("1", "enable", "synce_primary_clock_out"), 60, "",
           "Configuring \"synce_primary_clock_out\" is not supported by the firmware.\n" + kPinFailed),
        at(C, pin("0", "enable", "synce_secondary_clock_out"), 60, "",
           "Configuring \"synce_secondary_clock_out\" is not supported by the firmware.\n" + kPinFailed),
    });
}

TEST_F(TsioCli, FailingCapabilityQueryRefusesTheLowPins) {
    // With a working query adapter C gets 60 and the firmware text for this same command. When the
    // query fails, the answer must be the 16 that adapter A gets.
    builder.add_fault("fmsg.request", "0x0015");
    write();
    check({at(C, pin("1", "enable", "synce_primary_clock_out"), 16, "",
              synce_on_low_pin("synce_primary_clock_out", 1))});
}

TEST_F(TsioCli, DutyCycleForms) {
    write();
    // Both numbers are compared after reading, not as typed. 010 is 8, so up 8 passes and 9 is
    // refused; 09 is read as 0, which passes with up 0. A period of 4294967296 becomes 4294967295
    // and equals the up value next to it; had it wrapped to 0, up would be larger and the case
    // would give 16. Two empty values read as 0 and pass as well.
    check({
        at(A, duty("100", "100"), 62, "", kDutyFailed),
        at(A, duty("100", "0"), 62, "", kDutyFailed),
        at(A, duty("0", "0"), 62, "", kDutyFailed),
        at(A, duty("010", "8"), 62, "", kDutyFailed),  // octal: the period is 8
        at(A, duty("4294967295", "4294967295"), 62, "", kDutyFailed),
        at(A, duty("4294967296", "4294967295"), 62, "", kDutyFailed),  // saturates to 4294967295
        at(A, duty("09", "0"), 62, "", kDutyFailed),                    // the octal reading stops at 9
        at(C, {"duty_cycle", "x", "100", "y", "1"}, 62, "", kDutyFailed),  // words 3 and 5 are not examined
        at(A, duty("100", "101"), 16, "", kUpAbovePeriod),
        at(A, duty("010", "9"), 16, "", kUpAbovePeriod),
        at(A, duty("4294967295", "4294967296"), 62, "", kDutyFailed),
        at(A, duty("x", "1"), 16, "", kPeriod),
        at(A, duty("+5", "1"), 16, "", kPeriod),
        at(A, duty("0x10", "1"), 16, "", kPeriod),
        at(A, duty("100", "1.5"), 16, "", kUp),
        at(A, duty("100", "+1"), 16, "", kUp),
        at(A, duty("", ""), 62, "", kDutyFailed),
    });
}

TEST_F(TsioCli, DllSourceForms) {
    write();
    // Source 4 and frequency 3 are the highest accepted values, with or without a leading zero.
    // 4294967296 must be refused in both places, as wrapping to 0 would make it valid. The
    // frequency cases use the valid source 0, so that the only possible complaint is about the
    // frequency. Exit code 62 is shared with duty_cycle; the text tells the two apart.
    check({
        at(A, dll("4", "3"), 62, "", kDllFailed),
        at(A, dll("0", "0"), 62, "", kDllFailed),
        at(A, dll("04", "03"), 62, "", kDllFailed),
        at(C, dll("2", "1"), 62, "", kDllFailed),
        at(A, dll("5", "0"), 16, "", kSource),
        at(A, dll("4294967295", "0"), 16, "", kSource),
        at(A, dll("4294967296", "0"), 16, "", kSource),
        at(A, dll("x", "0"), 16, "", kSource),
        at(A, dll("+1", "0"), 16, "", kSource),
        at(A, dll("0", "4"), 16, "", kFrequency),
        at(A, dll("0", "4294967295"), 16, "", kFrequency),
        at(A, dll("0", "4294967296"), 16, "", kFrequency),
        at(A, dll("0", "+3"), 16, "", kFrequency),
        at(A, dll("0", "3Hz"), 16, "", kFrequency),
    });
}
