// The binary's start-up: the first run's configuration file, the directory type table, option outcomes and
// hostile input.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/log.h"
#include "tests/support/run_binary.h"
#include "tests/support/temp_dir.h"

namespace {

class StartupCli : public testing::Test {
protected:
    RunResult run(const std::vector<std::string>& args) {
        RunOptions options;
        options.cwd = dir_.path();
        options.env["QRELNVM_SIM_DIR"] = machine_.path();
        options.env["HOME"] = machine_.path();
        return run_qrelnvm(args, options);
    }
    TempDir dir_;
    TempDir machine_;
};

// Runs `command` in `dir` on the machine in `machine` under strace, its file calls (open, stat, exec, ...) written
// to `trace`; the exit code.
int traced(const std::string& dir, const std::string& machine, const std::string& trace, const std::string& command) {
    // LeakSanitizer does not run under a tracer; the untraced tests check for leaks.
    const std::string line = "cd '" + dir + "' && QRELNVM_SIM_DIR='" + machine + "' HOME='" + machine +
                             "' ASAN_OPTIONS=\"${ASAN_OPTIONS}:detect_leaks=0\" strace -f -qq -e trace=%file -o '" +
                             trace + "' " + command + " >/dev/null 2>&1";
    const int status = std::system(line.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

// The binaries copied out of the build folder and run elsewhere need nothing of the source tree (nor of the build
// folder inside it): the keys they sign and check with are built in. Seen in strace's list of the file calls.
TEST_F(StartupCli, CopiedBinariesOpenNothingOfTheSourceTree) {
    if (std::system("strace -f -qq -o /dev/null true >/dev/null 2>&1") != 0) GTEST_SKIP() << "strace cannot trace here";
    const std::string source = QRELNVM_SOURCE_DIR;
    ASSERT_NE(dir_.path().rfind(source + "/", 0), 0u) << "the test folder lies inside the source tree";
    const std::string tool = QRELNVM_BINARY;
    for (const std::string& binary : {tool, tool.substr(0, tool.rfind('/') + 1) + "qrelnvm_sim",
                                      std::string(QRELNVM_PKGBUILD)})
        std::filesystem::copy_file(binary, dir_.file(binary.substr(binary.rfind('/') + 1)));
    std::ifstream sample(source + "/tools/sample-package.json");
    std::stringstream sample_text;
    sample_text << sample.rdbuf();
    dir_.write("sample.json", sample_text.str());
    dir_.write("other-keys.json", R"({"package": {"items": [
      {"type": 4, "length": 2048, "data": {"bin": {"code_type": 5, "signer": "foreign"}}},
      {"type": 10, "length": 2048, "data": {"bin": {"code_type": 7, "signer": "short"}}}]}})");

    // The machine's images and the packages are signed with each built-in private key; the install checks them
    // against the simulated firmware's built-in public key.
    const std::vector<std::string> commands = {
        "./qrelnvm_sim create",
        "./qrelnvm_pkgbuild sample.json sample.pkg",
        "./qrelnvm_pkgbuild other-keys.json other-keys.pkg",
        "./qrelnvm -y install sample.pkg",
    };
    for (size_t i = 0; i < commands.size(); ++i) {
        const std::string trace = dir_.file("trace" + std::to_string(i));
        EXPECT_EQ(traced(dir_.path(), machine_.path(), trace, commands[i]), 0) << commands[i];
        std::ifstream in(trace);
        std::string call;
        size_t calls = 0;
        while (std::getline(in, call)) {
            ++calls;
            EXPECT_EQ(call.find('"' + source + '/'), std::string::npos) << commands[i] << ": " << call;
            EXPECT_EQ(call.find('"' + source + '"'), std::string::npos) << commands[i] << ": " << call;
        }
        EXPECT_GT(calls, 0u) << commands[i];
    }
}

TEST_F(StartupCli, FirstRunWritesTheDefaultConfigurationAndNoLog) {
    RunResult first = run({"-type=1"});
    EXPECT_EQ(dir_.read("qrelnvm.conf"), QRELNVM_DEFAULT_CONF_TEXT);
    EXPECT_EQ(dir_.read("qrelnvm.conf").size(), 250u);
    EXPECT_FALSE(dir_.exists("qrelnvm.log"));

    RunResult second = run({"-type=1"});
    EXPECT_EQ(second.out.find("Halvorin Management Utility Version"), std::string::npos);
    EXPECT_EQ(second.err.find("Halvorin Management Utility Version"), std::string::npos);
    const std::string log = dir_.read("qrelnvm.log");
    EXPECT_NE(log.find("   DEBUG:Halvorin Management Utility Version v225.0.130.0\n"), std::string::npos) << log;
    run({"-type=1"});
    const std::string log3 = dir_.read("qrelnvm.log");
    EXPECT_EQ(log3.size(), 2 * log.size());  // appended, never truncated
}

TEST_F(StartupCli, DirectoryTypeTable) {
    RunResult r = run({"-type=?"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out.rfind("num   name          description\n"
                          "---   ------------  -----------\n"
                          "1     pkgLog        Package Installation Log\n",
                          0),
              0u);
    EXPECT_NE(r.out.find("\n85    CertCust      Customer Certificates provisioned after mfg\n"), std::string::npos);
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 2 + 70);
    EXPECT_EQ(run({"-type="}).out, r.out);
}

TEST_F(StartupCli, OptionOutcomesThroughTheBinary) {
    const std::vector<CliCase> cases = {
        {{}, 30, "No command specified, use \"qrelnvm -h\" for help.\n", ""},
        {{"-y"}, 30, "No command specified, use \"qrelnvm -h\" for help.\n", ""},
        {{"-yess"}, 16, "", "Option not supported: 'yess', use -h for help.\n"},
        {{"-xh"}, 16, "", "Option not supported: 'xh', use -h for help.\n"},
        {{"-type=5", "-all"}, 30, "", "!Only one -type or -all option may be used at a time."},
        {{"-type=0"}, 13, "", "!unrecognized directory type: '0'\n"},
        {{"-type=65535"}, 13, "", "!unrecognized directory type: '65535'\n"},
        {{"-savemac"}, 30, "", "device information missing \n"},
        {{"-qq", "-xyz"}, 16, "", ""},
        {{"-q", "-xyz"}, 16, "", "Option not supported: 'xyz', use -h for help.\n"},
        {{"-qq", "-type=?"}, 0, "", ""},
    };
    expect_cli_cases(cases, [this](const std::vector<std::string>& args) { return run(args); });
}

TEST_F(StartupCli, HostileInputDoesNotOverrun) {
    dir_.write("qrelnvm.conf", std::string(1000, 'Q') + "\nQREL_NVM_LOG_LEVEL=" + std::string(990, '7') + "\n");
    // An argument longer than its slot is refused whole, never acted on in a cut form.
    RunResult long_arg = run({"-" + std::string(10000, 'v') + "z"});
    EXPECT_EQ(long_arg.exit_code, exit_status(-1));
    EXPECT_EQ(long_arg.err, "!Argument too long (at most 255 characters): '-" + std::string(39, 'v') + "...'\n");

    std::vector<std::string> many(300, "-tab");
    RunResult many_args = run(many);
    EXPECT_EQ(many_args.exit_code, exit_status(-1));
    EXPECT_EQ(many_args.err, "!Too many arguments: 300 (at most 255)\n");

    // The saturated mask enabled the log; a file without the key turns it off again.
    const std::string log = dir_.read("qrelnvm.log");
    EXPECT_NE(log.find("DEBUG:Halvorin Management Utility Version"), std::string::npos);
    dir_.write("qrelnvm.conf", "# no key here\n");
    EXPECT_EQ(run({"-type=1"}).exit_code, 30);
    EXPECT_EQ(dir_.read("qrelnvm.log"), log);
}
