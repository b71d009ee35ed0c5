#include "tests/support/run_binary.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "tests/support/temp_dir.h"

#ifndef QRELNVM_BINARY
#define QRELNVM_BINARY "qrelnvm"
#endif

namespace {

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace

RunResult run_qrelnvm(const std::vector<std::string>& args, const RunOptions& options,
                      const std::function<void()>& while_stopped) {
    TempDir io;
    const std::string out_path = io.file("stdout"), err_path = io.file("stderr"), in_path = io.file("stdin");
    io.write("stdin", options.input);
    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        int in = open(in_path.c_str(), O_RDONLY);
        int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) _exit(127);
        // A test that names no machine gets a throw-away one, never the user's own.
        if (options.env.count("QRELNVM_SIM_DIR") == 0 && options.env.count("XDG_STATE_HOME") == 0) {
            unsetenv("QRELNVM_SIM_DIR");
            setenv("XDG_STATE_HOME", io.path().c_str(), 1);
        }
        for (const auto& kv : options.env) setenv(kv.first.c_str(), kv.second.c_str(), 1);
        if (options.ignored_signal != 0) signal(options.ignored_signal, SIG_IGN);  // kept across exec
        std::vector<char*> argv;
        std::string program = QRELNVM_BINARY;
        argv.push_back(&program[0]);
        std::vector<std::string> copy = args;
        for (std::string& a : copy) argv.push_back(&a[0]);
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    const bool watch_stops = while_stopped || options.signal_when_stopped != 0;
    while (waitpid(pid, &status, watch_stops ? WUNTRACED : 0) == pid && WIFSTOPPED(status)) {
        if (while_stopped) while_stopped();
        if (options.signal_when_stopped != 0) kill(pid, options.signal_when_stopped);
        kill(pid, SIGCONT);
    }
    RunResult result;
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.out = slurp(out_path);
    result.err = slurp(err_path);
    return result;
}
