// Runs the real qrelnvm binary in a folder and collects what it printed and its exit code.
#pragma once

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
};

RunResult run_qrelnvm(const std::vector<std::string>& args, const RunOptions& options);

// The exit code a signed result shows as on Linux.
constexpr int exit_status(int code) { return code & 0xFF; }
