// A test on a simulated machine of its own: a builder, a machine folder and a working folder with the log.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "device/device_record.h"
#include "device/discovery.h"
#include "device/selection.h"
#include "common/log.h"
#include "platform/files.h"
#include "sim/builder.h"
#include "sim/process_state.h"
#include "tests/support/temp_dir.h"

class SimFixture : public ::testing::Test {
protected:
    void SetUp() override {
        cd_.reset(new ScopedChdir(work_.path()));
        qrelnvm_log_init(platform::log_files());  // writes the configuration file (every level on)
        qrelnvm_log_init(platform::log_files());  // and opens the log
    }
    void TearDown() override {
        qrelnvm_log_close();
        cd_.reset();
    }

    // Writes the machine and makes it the machine of this process; clears the device records and selection.
    void start() {
        builder.write(machine_dir.path());
        sim::use_machine_dir(machine_dir.path());
        qrel_nvm_clear_device_records();
        selection_mode = SELECT_BY_NAME;
        pci_selector = {0, 0, 0, 0};
    }
    int32_t discover() {
        start();
        return qrel_nvm_discover_devices();
    }
    // What the log file holds so far.
    std::string log_text() {
        qrelnvm_log_close();
        const std::string text = work_.exists("qrelnvm.log") ? work_.read("qrelnvm.log") : std::string();
        qrelnvm_log_init(platform::log_files());
        return text;
    }
    sim::ProcessState& state() { return sim::process_state(); }
    int exec_count(const std::string& method) {
        int n = 0;
        for (const sim::JournalEntry& e : state().journal) n += e.kind == "ExecMethod" && e.method == method;
        return n;
    }

    // An adapter with one function; sets `name` to the function's adapter name and returns the adapter's id.
    std::string add_single_function_adapter(std::string& name) {
        const std::string id = builder.add_adapter_with_functions(sim::AdapterSetup(), 1);
        name = builder.machine().functions.back().adapter_name();
        return id;
    }
    // The number in-parameter `param` of the last ExecMethod of `method` (0xDEADBEEF when there is none).
    uint32_t exec_param(const std::string& method, const std::string& param) {
        for (auto e = state().journal.rbegin(); e != state().journal.rend(); ++e)
            if (e->kind == "ExecMethod" && e->method == method)
                for (const auto& p : e->in)
                    if (p.first == param) return p.second.number;
        return 0xDEADBEEF;
    }

    sim::MachineBuilder builder;
    TempDir machine_dir;

private:
    TempDir work_;
    std::unique_ptr<ScopedChdir> cd_;
};
