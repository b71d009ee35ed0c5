// Command-line fixture with one single-function adapter of each hardware generation the service commands tell
// apart: 8 (PCIe link width 8), 9, 6, and one whose device id the board table does not hold (generation 0).
#pragma once

#include <string>
#include <vector>

#include "tests/support/sim_cli.h"

class GenerationsCli : public SimCliTest {
protected:
    static const char* const GEN8;
    static const char* const GEN9;
    static const char* const GEN6;
    static const char* const UNLISTED;

    GenerationsCli();
    // The adapter added as `name`, to change before write().
    sim::Adapter& adapter(const std::string& name);
    sim::Function& function(const std::string& name);
    // Adds another single-function adapter of a board device id.
    void add(const std::string& name, uint16_t device_id);
    void write() { use_machine(builder); }
    // Runs "-dev=<name>" followed by `args` (the command word first).
    RunResult on(const std::string& name, std::vector<std::string> args);
    // Checks the cases on one adapter.
    void expect_on(const std::string& name, const std::vector<CliCase>& cases);

    sim::MachineBuilder builder;
};
