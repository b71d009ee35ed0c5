// Runs the real qrelnvm binary in a folder and collects what it printed and its exit code.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

struct RunResult {
    int exit_code = -1;  // the process status, 0..255 (a negative code shows as code & 0xFF)
    std::string out;
    std::string err;
};

struct RunOptions {
    std::string cwd;                           // folder to run in
    std::map<std::string, std::string> env;    // added to (or replacing) the test's environment
    std::string input;                         // fed to standard input
    int signal_when_stopped = 0;               // sent each time the process stops itself, before it is continued
    int ignored_signal = 0;                    // ignored from the start, as nohup starts a program
};

// Runs the binary. `while_stopped`, when given, is called each time the process stops itself (a simulator
// `process.pause` rule); the process is continued when it returns. A process ended by a signal shows 128 + its
// number.
RunResult run_qrelnvm(const std::vector<std::string>& args, const RunOptions& options,
                      const std::function<void()>& while_stopped = {});

// The exit code a signed result shows as on Linux.
constexpr int exit_status(int code) { return code != 0 && (code & 0xFF) == 0 ? 1 : code & 0xFF; }

// One command line and what it must give: exit code (signed, compared as the process shows it) and both streams.
struct CliCase {
    std::vector<std::string> args;
    int exit_code;
    std::string out;
    std::string err;
};

// Checks every case with `run` (which runs the binary on the test's machine), labelling failures by the line.
template <typename Run>
void expect_cli_cases(const std::vector<CliCase>& cases, Run run) {
    for (const CliCase& c : cases) {
        const RunResult r = run(c.args);
        std::string label;
        for (const std::string& a : c.args) label += a + " ";
        EXPECT_EQ(r.exit_code, exit_status(c.exit_code)) << label;
        EXPECT_EQ(r.out, c.out) << label;
        EXPECT_EQ(r.err, c.err) << label;
    }
}
