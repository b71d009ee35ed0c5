// resmgmt through the binary, on a generation-8 adapter with two functions (A) and a generation-5 adapter with
// three (B): the values as the option store holds them afterwards, the texts, the refusals and the failures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/option_store_setup.h"
#include "tests/support/sim_cli.h"

namespace {

const std::string A = "-dev=Test Adapter A";
const std::string B = "-dev=Test Adapter B";
const std::string APPLIED = "Resource management settings are applied Successfully\n";

class ResmgmtCli : public SimCliTest {
protected:
    template <typename Tweak>
    void build(Tweak tweak) {
        sim::MachineBuilder b;
        for (int a = 0; a < 2; ++a) {
            sim::AdapterSetup desc;
            desc.mac = {0x00, 0x0a, 0xf7, static_cast<uint8_t>(0x11 + a), 0x20, 0x30};
            desc.bus = static_cast<uint32_t>(0x3b + a);
            desc.device_id = a == 0 ? 0x1661 : 0x1641;
            desc.description = std::string("Test Adapter ") + static_cast<char>('A' + a);
            OptionStoreSetup setup;
            setup.functions = 2 + a;
            const std::string id = b.add_adapter_with_functions(desc, setup.functions);
            add_table_options(b, id, setup);
        }
        tweak(b);
        use_machine(b);
    }
    void build() {
        build([](sim::MachineBuilder&) {});
    }
    // A function-scope option of one function, as a number.
    uint32_t stored(const std::string& adapter, uint16_t num, uint16_t pf) {
        const std::vector<uint8_t> v = stored_option(machine_after(), adapter, num, 1, {pf});
        uint32_t n = 0;
        for (size_t i = v.size(); i-- > 0;) n = n << 8 | v[i];
        return n;
    }
    // Every resource option of an adapter's functions, to see that nothing changed.
    std::vector<uint32_t> resource_options(const std::string& adapter, int functions) {
        std::vector<uint32_t> all;
        for (uint16_t pf = 0; pf < functions; ++pf)
            for (uint16_t num = 801; num <= 815; ++num)
                if (num != 814) all.push_back(stored(adapter, num, pf));
        return all;
    }
    static void set_function_option(sim::MachineBuilder& b, const std::string& adapter, uint16_t num, uint16_t pf,
                                    uint32_t value, size_t width) {
        std::vector<uint8_t> bytes;
        for (size_t i = 0; i < width; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
        b.set_option(adapter, num, 1, {pf}, bytes);
    }
    template <typename Run = int>
    void expect(const std::vector<CliCase>& cases) {
        expect_cli_cases(cases, [&](const std::vector<std::string>& args) { return run(args); });
    }
};

TEST_F(ResmgmtCli, ProfileSymmetricOnTwoAndThreeFunctions) {
    build();
    expect({{{B, "resmgmt", "profile"}, 0, "Profile Type : Asymmetric\n", ""},
            {{B, "resmgmt", "profile", "symmetric"}, 0, APPLIED, ""},
            {{B, "resmgmt", "profile"}, 0, "Profile Type : Symmetric\n", ""},
            {{A, "resmgmt", "profile", "symmetric"}, 0, APPLIED, ""},
            {{A, "resmgmt", "profile"}, 0, "Profile Type : Symmetric\n", ""}});
    for (uint16_t pf = 0; pf < 3; ++pf) {
        for (uint16_t num : {804, 807, 810}) EXPECT_EQ(stored("a1", num, pf), 3300u) << num << " " << pf;
        for (uint16_t num : {806, 809, 812, 805, 808, 811, 815}) EXPECT_EQ(stored("a1", num, pf), 1u) << num;
        EXPECT_EQ(stored("a1", 813, pf), 0u);
    }
    EXPECT_EQ(stored("a0", 804, 1), 5000u);
    // A function that leaves the maximal strategy, or whose share is another, makes the profile asymmetric.
    expect({{{B, "resmgmt", "strategy", "maximal", "minimal-static", "maximal"}, 0, APPLIED, ""},
            {{B, "resmgmt", "profile"}, 0, "Profile Type : Asymmetric\n", ""},
            {{A, "resmgmt", "min", "18", "50"}, 0, APPLIED, ""},
            {{A, "resmgmt", "profile"}, 0, "Profile Type : Asymmetric\n", ""}});
}

TEST_F(ResmgmtCli, SetThenGetReadsBackAsStored) {
    build([](sim::MachineBuilder& b) { b.machine().adapters[0].firmware.pending_reset_type = 2; });
    const std::string reboot = APPLIED + "Please reboot the system to apply the configuration\n";
    expect({{{A, "resmgmt", "min"}, 0, "PF 0 = Not Configured\nPF 1 = Not Configured\n", ""},
            {{A, "resmgmt", "strategy", "minimal", "minimal-static"}, 0, reboot, ""},
            {{A, "resmgmt", "strategy"}, 0, "strategy :\nPF 0 : minimal\nPF 1 : minimal-static\n", ""},
            // without a maximal strategy the maximum shares may add up to more than 100
            {{A, "resmgmt", "max", "100", "100"}, 0, reboot, ""},
            {{A, "resmgmt", "min", "25.5", "74.5"}, 0, reboot, ""},
            {{A, "resmgmt", "min"}, 0, "PF 0 = 25.5\nPF 1 = 74.5\n", ""},
            {{A, "resmgmt", "max"}, 0, "PF 0 = 100\nPF 1 = 100\n", ""},
            {{A, "resmgmt", "max_cmpl", "300", "980"}, 0, reboot, ""},
            {{A, "resmgmt", "max_cmpl"}, 0, "PF 0 = 300\nPF 1 = 980\n", ""}});
    EXPECT_EQ(stored("a0", 804, 0), 2505u);
    EXPECT_EQ(stored("a0", 804, 1), 7405u);
    EXPECT_EQ(stored("a0", 805, 0), 1u);
    EXPECT_EQ(stored("a0", 801, 1), 980u);
    EXPECT_EQ(stored("a0", 802, 1), 0u);  // a count, not a percentage
    EXPECT_EQ(stored("a0", 803, 1), 1u);
    EXPECT_EQ(stored("a0", 813, 1), 2u);
    // A minimum above the maximum raises the maximum; a maximum below the minimum lowers the minimum.
    expect({{{A, "resmgmt", "max", "40", "40"},
             0,
             "Warning : Maximum value is lesser than Minimum for instance 1, Min value will be changed to Max\n" + reboot,
             ""},
            {{A, "resmgmt", "min", "30", "50"},
             0,
             "Warning : Minimum value is greater than Maximum for instance 1, Max value will be changed to Min\n" + reboot,
             ""},
            {{A, "resmgmt", "max"}, 0, "PF 0 = 40\nPF 1 = 50\n", ""},
            {{A, "resmgmt", "min"}, 0, "PF 0 = 30\nPF 1 = 50\n", ""}});
    // A fraction of two digits is refused before any function is written, also when it is not the first value.
    expect({{{A, "resmgmt", "min", "10", "20.55"}, 0, "Error : Fraction is limited to 1 digit!\n", ""},
            {{A, "resmgmt", "min"}, 0, "PF 0 = 30\nPF 1 = 50\n", ""}});
}

TEST_F(ResmgmtCli, EveryReadStartsFromClearedValueBytes) {
    // The firmware answers each maximum in one byte (136, 1.36 %), after a minimum of four bytes (5000): no byte of
    // the minimum may show in the maximum, which would read 5000 and make the profile symmetric.
    build([](sim::MachineBuilder& b) {
        for (uint16_t pf = 0; pf < 2; ++pf) {
            set_function_option(b, "a0", 804, pf, 5000, 4);
            set_function_option(b, "a0", 807, pf, 0x88, 1);
        }
    });
    expect({{{A, "resmgmt", "profile"}, 0, "Profile Type : Asymmetric\n", ""},
            {{A, "resmgmt", "max"}, 0, "PF 0 = 1.36\nPF 1 = 1.36\n", ""}});
}

TEST_F(ResmgmtCli, RefusedValuesWriteNothing) {
    build([](sim::MachineBuilder& b) {
        for (uint16_t pf = 0; pf < 2; ++pf) {
            set_function_option(b, "a0", 807, pf, 6000, 4);  // max 60 and 60: 120 together
            set_function_option(b, "a0", 813, pf, 1, 1);     // minimal
        }
    });
    const std::vector<uint32_t> before = resource_options("a0", 2);
    const std::string count = "Error : Number of values do not match number of PFs\n";
    const std::string total = "Error : Total value provided should not exceed 100, please provide the correct values\n";
    expect({
        {{A, "resmgmt", "foo"}, 7, "Command not supported\n", ""},
        {{A, "resmgmt", "symmetric"}, 7, "Command not supported\n", ""},
        {{A, "resmgmt", "profile", "x"}, 0, "Error : Please specify the correct profile type\n", ""},
        {{A, "resmgmt", "profile", "symmetric", "x"}, 0, "Error : Invalid syntax. Please provide the correct syntax\n", ""},
        {{A, "resmgmt", "save"}, 0, "Error : Please specify the file name!\n", ""},
        {{A, "resmgmt", "min", "0", "50"}, 0, "Error : Invalid input for instance 0, Please enter values from 1 to 100\n", ""},
        {{A, "resmgmt", "min", "101", "1"}, 0, "Error : value provided is greater than 100 for instance 0\n" + total, ""},
        {{A, "resmgmt", "min", "x", "5."}, 0,
         "Error : please enter valid number for instance 0\nError : please enter valid number for instance 1\n", ""},
        {{A, "resmgmt", "min", ".5", "5"}, 0, "Error : please enter valid number for instance 0\n", ""},
        // the per-value errors come first, the count error once
        {{A, "resmgmt", "min", "10", "0", "10"}, 0,
         "Error : Invalid input for instance 1, Please enter values from 1 to 100\n" + count, ""},
        // fractions add up in tenths: 50.9 + 49.9 is more than 100
        {{A, "resmgmt", "min", "50.9", "49.9"}, 0, total, ""},
        // every fraction digit counts: 50 + 49 + 99 tenths
        {{A, "resmgmt", "min", "50", "49.99"}, 0, total, ""},
        {{A, "resmgmt", "min", "25.55", "10"}, 0, "Error : Fraction is limited to 1 digit!\n", ""},
        {{A, "resmgmt", "max", "10", "20.55"}, 0, "Error : Fraction is limited to 1 digit!\n", ""},
        {{A, "resmgmt", "max_cmpl", "1.5", "2"}, 0, "Error : Decimal values not allowed for max_cmpl\n", ""},
        {{A, "resmgmt", "max_cmpl", "1281", "1"}, 0,
         "Error : value provided is greater than 1280 for instance 0\n"
         "Error : Total value exceeds 1280, please provide the correct values\n", ""},
        {{B, "resmgmt", "max_cmpl", "200", "200", "200"}, 0,
         "Error : Total value exceeds 512, please provide the correct values\n", ""},
        {{B, "resmgmt", "max_cmpl", "513", "1", "1"}, 0,
         "Error : value provided is greater than 512 for instance 0\n"
         "Error : Total value exceeds 512, please provide the correct values\n", ""},
        {{A, "resmgmt", "strategy", "maximal"}, 0, count, ""},
        {{A, "resmgmt", "strategy", "minimal", "Minimal"}, 0, "Error : Please specify the correct strategy\n", ""},
        // the words are checked in order: the maximal sum at the first maximal, then the next word
        {{A, "resmgmt", "strategy", "maximal", "Minimal"}, 0,
         "Error : Cannot set Maximal Strategy as sum of MAX exceeds 100\nError : Please specify the correct strategy\n",
         ""},
        {{A, "resmgmt", "strategy", "maximal", "maximal"}, 0,
         "Error : Cannot set Maximal Strategy as sum of MAX exceeds 100\n", ""},
    });
    EXPECT_EQ(resource_options("a0", 2), before);
}

TEST_F(ResmgmtCli, RoceMaxOnlyOnRdmaFunctions) {
    build();
    expect({{{A, "resmgmt", "roce_max"}, 0, "Error : Please set rdma_capable option (161)\n", ""}});
    build([](sim::MachineBuilder& b) {
        b.set_option("a0", 161, 0, {}, {1});
        b.set_option("a0", 506, 1, {1}, {1});
    });
    expect({{{A, "resmgmt", "roce_max", "40", "40"}, 0,
             "Error : Number of values do not match number of RDMA supported PFs\n", ""},
            {{A, "resmgmt", "roce_max", "40"}, 0, APPLIED, ""},
            {{A, "resmgmt", "roce_max"}, 0, "PF 1 = 40\n", ""}});
    EXPECT_EQ(stored("a0", 810, 1), 4000u);
    EXPECT_EQ(stored("a0", 810, 0), 0u);
}

TEST_F(ResmgmtCli, SaveWritesFiveCommandLines) {
    build([](sim::MachineBuilder& b) {
        b.machine().adapters[1].firmware.pending_reset_type = 1;
        set_function_option(b, "a1", 804, 0, 1800, 4);  // 18 %
        set_function_option(b, "a1", 804, 1, 2505, 4);  // 25.5 %: the fraction is not saved
        set_function_option(b, "a1", 801, 2, 64, 4);
        set_function_option(b, "a1", 813, 1, 2, 1);
        set_function_option(b, "a1", 813, 2, 9, 1);
    });
    expect({{{B, "resmgmt", "save", "out.txt"}, 0,
             APPLIED + "Please do the device reset to apply the configuration\n", ""}});
    const std::string prefix = "qrelnvm -dev=Test Adapter B resmgmt ";
    EXPECT_EQ(work_.read("out.txt"), prefix + "min 18 25 0 \n" + prefix + "max 0 0 0 \n" + prefix +
                                         "roce_max 0 0 0 \n" + prefix + "max_cmpl 0 0 64 \n" + prefix +
                                         "strategy maximal minimal-static unknown \n");
    // A file that cannot be written whole is not reported as applied.
    expect({{{B, "resmgmt", "save", "/dev/full"}, -104, "Error : Unable to write the file /dev/full\n", ""},
            {{B, "resmgmt", "save", "no/such/dir/out.txt"}, -101, "Error : Unable to create the file no/such/dir/out.txt\n",
             ""}});
}

TEST_F(ResmgmtCli, FailingOptionAccessEndsWithTheStatus) {
    struct Case {
        const char* name;
        std::string target;
        int skip;
        uint32_t error;
        std::vector<std::string> args;
        int exit_code;
        std::string out;
    };
    // An unconfigured maximum reads 0, so every new minimum raises it.
    const std::string raised =
        "Warning : Minimum value is greater than Maximum for instance 0, Max value will be changed to Min\n";
    // Discovery reads one option of the function first.
    const int discovery = 1;
    const std::vector<Case> cases = {
        // PF 0: three reads of max, three writes and a commit, three more of max; the first write of PF 1 fails
        {"write of the second function", "HLVN_NVRAMAccess.SetNvmOpt", 6, 5, {A, "resmgmt", "min", "20", "30"}, 0,
         raised + "Resource management Set operation failed with error :5\n"},
        {"commit", "HLVN_NVRAMAccess.FlushNvm", 1, 5, {A, "resmgmt", "min", "20", "30"}, 0,
         raised + "NVM Flush failed with status: Unknown: 5\nResource management Set operation failed with error :5\n"},
        {"option unknown to the firmware", "HLVN_NVRAMAccess.GetNvmOpt", discovery, 0xFFFF, {A, "resmgmt", "max_cmpl"},
         0, "Getting roce_max value does not support on this hardware\n"},
        {"read", "HLVN_NVRAMAccess.GetNvmOpt", discovery + 2, 5, {A, "resmgmt", "max"}, 0,
         "Resource management Get operation failed with error :5\n"},
        {"strategy read before a write", "HLVN_NVRAMAccess.GetNvmOpt", discovery, 5, {A, "resmgmt", "min", "20", "30"},
         0, "Error: Failed to get Strategy value!\nResource management Set operation failed with error :5\n"},
        {"firmware status", "HLVN_NVRAMAccess.QueryFwStatus", 0, 7, {A, "resmgmt", "min", "20", "30"}, -7,
         raised + "Warning : Minimum value is greater than Maximum for instance 1, Max value will be changed to Min\n" +
             APPLIED},
        // -256: a failure whose low 8 bits are 0 still ends the process with a failing status
        {"firmware status of a multiple of 256", "HLVN_NVRAMAccess.QueryFwStatus", 0, 256,
         {A, "resmgmt", "min", "20", "30"}, -256,
         raised + "Warning : Minimum value is greater than Maximum for instance 1, Max value will be changed to Min\n" +
             APPLIED},
    };
    for (const Case& c : cases) {
        build([&](sim::MachineBuilder& b) {
            sim::FaultRule& r = b.add_fault("wmi.method", c.target, "a0.f0");
            r.skip = c.skip;
            r.times = 1;
            r.error = c.error;
        });
        const RunResult r = run(c.args);
        EXPECT_EQ(r.exit_code, exit_status(c.exit_code)) << c.name;
        EXPECT_EQ(r.out, c.out) << c.name;
        if (std::string(c.name) == "write of the second function") {
            EXPECT_EQ(stored("a0", 804, 0), 2000u);
            EXPECT_EQ(stored("a0", 804, 1), 0u) << "the failing function keeps its value";
            EXPECT_EQ(stored("a0", 806, 1), 0u);
        }
    }
}

}  // namespace
