// Discovery through the binary: its failures, a machine without adapters, faults set by the control program, the
// default machine, and a machine made from a description.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "sim/builder.h"
#include "tests/support/run_binary.h"
#include "tests/support/temp_dir.h"

namespace {

const char* const NO_DEVICES =
    "No supported devices found. Please make sure all the required drivers are loaded properly\n";

// The simulator's control program lies beside the tool.
std::string control_program() {
    const std::string tool = QRELNVM_BINARY;
    return tool.substr(0, tool.rfind('/') + 1) + "qrelnvm_sim";
}

int run_control(const std::string& args, const std::string& env) {
    return std::system((env + " " + control_program() + " " + args + " >/dev/null").c_str());
}

struct Machine {
    TempDir folder, work;
    RunResult run(const std::vector<std::string>& args = {}) {
        return run_qrelnvm(args, RunOptions{work.path(), {{"QRELNVM_SIM_DIR", folder.path()}}, ""});
    }
};

TEST(DiscoveryCli, EnumerationFailureEndsTheRunWithItsStatus) {
    const struct {
        const char* call;
        int status;
    } cases[] = {{"system.directory", 38}, {"system.load_library", 1}, {"setupapi.class_devs", 1}};
    for (const auto& c : cases) {
        Machine m;
        sim::MachineBuilder b;
        b.add_adapter_with_functions(sim::AdapterSetup(), 2);
        b.add_fault(c.call);
        b.write(m.folder.path());
        const RunResult r = m.run();
        EXPECT_EQ(r.exit_code, exit_status(c.status)) << c.call;
        EXPECT_EQ(r.out, NO_DEVICES) << c.call;
    }
}

TEST(DiscoveryCli, MachineWithoutAdaptersStillReachesTheDispatcher) {
    Machine m;
    sim::MachineBuilder().write(m.folder.path());
    const RunResult r = m.run();
    EXPECT_EQ(r.exit_code, 30);
    EXPECT_EQ(r.out.find("No supported devices"), std::string::npos);
}

TEST(DiscoveryCli, FaultsAddedByTheControlProgramReachTheTool) {
    Machine m;
    const std::string env = "QRELNVM_SIM_DIR='" + m.folder.path() + "'";
    ASSERT_EQ(run_control("create", env), 0);
    ASSERT_EQ(run_control("fault add call=system.directory times=1 error=3", env), 0);
    m.work.write("qrelnvm.conf", "QREL_NVM_LOG_LEVEL=7\n");
    RunResult r = m.run();
    EXPECT_EQ(r.exit_code, 38);
    EXPECT_NE(m.work.read("qrelnvm.log").find("GetSystemDirectory() failed with (3)\n"), std::string::npos);
    r = m.run();  // the fault was spent
    EXPECT_EQ(r.exit_code, 30);
    ASSERT_EQ(run_control("fault add '{\"call\":\"setupapi.class_devs\"}'", env), 0);
    EXPECT_EQ(m.run().exit_code, 1);
    ASSERT_EQ(run_control("fault clear", env), 0);
    EXPECT_EQ(m.run().exit_code, 30);
}

TEST(DiscoveryCli, DefaultMachineAppearsOnFirstUseAndStays) {
    TempDir state, work;
    const RunOptions options{work.path(), {{"QRELNVM_SIM_DIR", ""}, {"XDG_STATE_HOME", state.path()}}, ""};
    EXPECT_EQ(run_qrelnvm({}, options).exit_code, 30);
    ASSERT_TRUE(state.exists("qrelnvm/sim/machine.json"));
    const std::string description = state.read("qrelnvm/sim/machine.json");
    EXPECT_NE(description.find("\"a1\""), std::string::npos);
    EXPECT_EQ(run_qrelnvm({}, options).exit_code, 30);
    EXPECT_EQ(state.read("qrelnvm/sim/machine.json"), description);
    const std::string env = "QRELNVM_SIM_DIR= XDG_STATE_HOME='" + state.path() + "'";
    EXPECT_EQ(run_control("show", env), 0);
}

}  // namespace

namespace {

TEST(SimControlCli, CreatesAMachineFromADescription) {
    TempDir source, target, work;
    sim::MachineBuilder b;
    b.add_adapter_with_functions(sim::AdapterSetup(), 1);
    b.write(source.path());
    nlohmann::json description = nlohmann::json::parse(source.read("machine.json"));
    description["registry"] = nlohmann::json::parse(source.read("registry.json"));
    description["faults"] = nlohmann::json::array({{{"call", "setupapi.class_devs"}, {"times", 1}}});
    work.write("description.json", description.dump());
    const std::string env = "QRELNVM_SIM_DIR='" + target.path() + "'";
    ASSERT_EQ(run_control("create --from '" + work.file("description.json") + "'", env), 0);
    const RunOptions options{work.path(), {{"QRELNVM_SIM_DIR", target.path()}}, ""};
    EXPECT_EQ(run_qrelnvm({}, options).exit_code, 1);
    EXPECT_EQ(run_qrelnvm({}, options).exit_code, 30);
    EXPECT_NE(target.read("machine.json").find("\"a0.f0\""), std::string::npos);
    work.write("broken.json", "{\"functions\": [{\"adapter\": \"none\"}]}");
    EXPECT_NE(run_control("create --from '" + work.file("broken.json") + "' 2>/dev/null", env), 0);

    // The machine that sim/README.md writes out by hand is one the tool discovers.
    std::ifstream readme_file(std::string(QRELNVM_SOURCE_DIR) + "/sim/README.md");
    const std::string readme((std::istreambuf_iterator<char>(readme_file)), std::istreambuf_iterator<char>());
    const size_t example = readme.find("```json\n{\"adapters\"");
    ASSERT_NE(example, std::string::npos);
    const size_t start = readme.find('{', example), end = readme.find("\n```", start);
    work.write("readme.json", readme.substr(start, end - start));
    TempDir readme_machine;
    ASSERT_EQ(run_control("create --from '" + work.file("readme.json") + "'",
                          "QRELNVM_SIM_DIR='" + readme_machine.path() + "'"),
              0);
    const RunResult listed =
        run_qrelnvm({"listdev"}, RunOptions{work.path(), {{"QRELNVM_SIM_DIR", readme_machine.path()}}, ""});
    EXPECT_EQ(listed.exit_code, 0);
    EXPECT_NE(listed.out.find("Device #1\nDevice Interface Name       : Test Adapter\n"), std::string::npos)
        << listed.out;
    EXPECT_NE(listed.out.find("PCI Device Name             : 0000:03:00.0\n"), std::string::npos) << listed.out;
}

}  // namespace
