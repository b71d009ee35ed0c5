// Command-line test fixture: a simulated machine in a temporary folder and a working folder to run the tool in.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/builder.h"
#include "tests/support/run_binary.h"
#include "tests/support/temp_dir.h"

// An exclusive flock on a file of the machine folder, held while the object lives: the test stands in for another
// process holding that lock ("writer.lock": another writer).
class HeldLock {
public:
    explicit HeldLock(const std::string& path);
    ~HeldLock();
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;
    void release();

private:
    int fd_ = -1;
};
// True when another process holds an exclusive flock on `path`.
bool lock_is_held_elsewhere(const std::string& path);

class SimCliTest : public testing::Test {
protected:
    // Writes the machine of `builder` into the machine folder (replacing what was there).
    void use_machine(sim::MachineBuilder& builder) { builder.write(machine_dir()); }
    // A machine with `adapters` adapters of two functions each.
    void use_adapters(int adapters);

    RunResult run(const std::vector<std::string>& args, const std::string& input = "");
    // What run() runs the tool with: the working folder and the machine.
    RunOptions run_options() const;
    // The machine as the tool left it.
    sim::Machine machine_after() const;
    // The machine restarted (cold: a cold boot), as the control program's reboot does it.
    void reboot(bool cold = false);

    std::string machine_dir() const { return machine_.file("machine"); }
    TempDir work_;
    TempDir machine_;
};
