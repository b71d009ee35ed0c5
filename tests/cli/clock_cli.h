// The machine of the clock command tests: adapter A (generation 8, two PFs: function 0 without VFs and function
// 4 with three, PTP extended parameters and SyncE clock outputs, f0's SyncE profile configured), adapter B
// (generation 5, one PF, neither capability) and adapter C (generation 9, one PF, PTP extended parameters only,
// no VFs).
#pragma once

#include <string>
#include <vector>

#include "device/board_table.h"
#include "tests/support/sim_cli.h"

class ClockCli : public SimCliTest {
protected:
    static constexpr const char* A = "Clock Adapter A";
    static constexpr const char* A_SECOND = "Clock Adapter A #2";
    static constexpr const char* B = "Clock Adapter B";
    static constexpr const char* C = "Clock Adapter C";

    void SetUp() override {
        add(A, BOARD_DEVICE_GEN8, 0x3b, 2, true, 0x80);
        builder.machine().functions[1].properties["ADDRESS"] = 4;
        builder.machine().functions[1].firmware.registered_vfs = 3;
        builder.machine().functions[0].firmware.synce.frequency_profile = 1;
        add(B, BOARD_DEVICE_GEN5, 0x5e, 1, false, 0);
        add(C, BOARD_DEVICE_GEN9, 0x81, 1, true, 0);
        work_.write("qrelnvm.conf", "QREL_NVM_LOG_LEVEL=7\n");
    }
    void write() { use_machine(builder); }

    // Runs the words on the function named `adapter`.
    RunResult on(const std::string& adapter, std::vector<std::string> words) {
        words.insert(words.begin(), "-dev=" + adapter);
        return run(words);
    }
    // A case of words on `adapter`, with its exit code and streams.
    static CliCase at(const std::string& adapter, std::vector<std::string> words, int exit_code,
                      const std::string& out, const std::string& err) {
        words.insert(words.begin(), "-dev=" + adapter);
        return {words, exit_code, out, err};
    }
    void check(const std::vector<CliCase>& cases) {
        expect_cli_cases(cases, [this](const std::vector<std::string>& args) { return run(args); });
    }
    // What the log file gained during one run.
    std::string logged_by(const std::string& adapter, const std::vector<std::string>& words) {
        const std::string before = work_.exists("qrelnvm.log") ? work_.read("qrelnvm.log") : std::string();
        on(adapter, words);
        return work_.read("qrelnvm.log").substr(before.size());
    }
    const sim::SynceSettings& synce_after(const std::string& function_id) {
        machine_seen_ = machine_after();
        return machine_seen_.find_function(function_id)->firmware.synce;
    }

    sim::MachineBuilder builder;

private:
    std::string add(const std::string& name, uint16_t device_id, uint32_t bus, int functions, bool ptp,
                    uint8_t clock_flags) {
        sim::AdapterSetup setup;
        setup.description = name;
        setup.device_id = device_id;
        setup.bus = bus;
        setup.mac = {0x00, 0x0a, 0xf7, 0x44, static_cast<uint8_t>(bus), 0x10};
        const std::string id = builder.add_adapter_with_functions(setup, functions);
        sim::FirmwareState& fw = builder.machine().find_adapter(id)->firmware;
        if (ptp) fw.capability_flags |= 1u << 2;
        fw.capability_clock_flags = clock_flags;
        return id;
    }
    sim::Machine machine_seen_;
};
