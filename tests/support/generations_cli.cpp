/*
 * Builds a simulated machine whose adapters are told apart by their description, and runs the
 * command line against one of them. The constructor only fills the builder; a test may still
 * change adapters through the lookups, and write() must come before the first run.
 */
#include "tests/support/generations_cli.h"

#include <stdexcept>

#include "device/board_table.h"

const char* const GenerationsCli::GEN8 = "Gen8 Adapter";
const char* const GenerationsCli::GEN9 = "Gen9 Adapter";
const char* const GenerationsCli::GEN6 = "Gen6 Adapter";
const char* const GenerationsCli::UNLISTED = "Unlisted Adapter";

GenerationsCli::GenerationsCli() {
    add(GEN8, BOARD_DEVICE_GEN8);
    add(GEN9, BOARD_DEVICE_GEN9);
    add(GEN6, BOARD_DEVICE_GEN6);
    add(UNLISTED, 0x16F0);
}

void GenerationsCli::add(const std::string& name, uint16_t device_id) {
    // The count before adding serves as the index, which keeps bus and MAC distinct: the first
    // adapter gets bus 0x3b and MAC byte 0x40, the fourth 0x3e and 0x43.
    const uint8_t position = static_cast<uint8_t>(builder.machine().adapters.size());
    sim::AdapterSetup setup;
    setup.description = name;
    setup.device_id = device_id;
    setup.bus = 0x3b + position;
    setup.mac = {0x00, 0x0a, 0xf7, 0x11, static_cast<uint8_t>(0x40 + position), 0x30};
    builder.add_adapter_with_functions(setup, 1);
}

sim::Function& GenerationsCli::function(const std::string& name) {
    sim::Function* f = builder.machine().function_by_adapter_name(name);
    if (f == nullptr) throw std::runtime_error("no adapter " + name);
    return *f;
}

sim::Adapter& GenerationsCli::adapter(const std::string& name) {
    // An unknown name throws inside function(), before this dereference.
    return *builder.machine().find_adapter(function(name).adapter);
}

RunResult GenerationsCli::on(const std::string& name, std::vector<std::string> args) {
    args.insert(args.begin(), "-dev=" + name);
    return run(args);
}

void GenerationsCli::expect_on(const std::string& name, const std::vector<CliCase>& cases) {
    expect_cli_cases(cases, [&](const std::vector<std::string>& args) { return on(name, args); });
}
