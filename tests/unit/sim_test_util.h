// Helpers of the simulator's unit tests: driver calls straight into the simulated driver (no COM), and a
// machine in a temporary folder made the process's machine.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "sim/builder.h"
#include "sim/machine.h"
#include "sim/nvm_image.h"
#include "sim/process_state.h"
#include "sim/wmi_driver.h"
#include "sim/wmi_object.h"
#include "tests/support/temp_dir.h"

struct DriverAnswer {
    bool ok = false;
    uint16_t error = 0;
    std::unique_ptr<sim::SimObject> out;
    uint32_t number(const std::string& name) const { return out->number(name); }
    std::vector<uint8_t> bytes(const std::string& name) const { return out->bytes(name); }
};

// Runs `Class.Method` for the function with the given number and byte in-parameters.
inline DriverAnswer driver_call(const std::string& function_id, const std::string& klass, const std::string& method,
                                const std::map<std::string, uint32_t>& numbers = {},
                                const std::map<std::string, std::vector<uint8_t>>& byte_params = {}) {
    DriverAnswer a;
    const sim::CimClass* c = sim::find_wmi_class(klass);
    const sim::CimMethod* m = c != nullptr ? sim::find_wmi_method(*c, method) : nullptr;
    sim::Function* f = sim::current_machine().find_function(function_id);
    if (m == nullptr || f == nullptr) {
        ADD_FAILURE() << "no " << klass << "." << method << " for " << function_id;
        a.out.reset(new sim::SimObject(sim::SimObject::OUT_PARAMS, klass, method, {}));
        return a;
    }
    sim::SimObject in(sim::SimObject::IN_PARAMS, klass, method, m->in);
    for (const auto& n : numbers) in.set_number(n.first, n.second);
    for (const auto& b : byte_params) in.set_bytes(b.first, b.second);
    a.out.reset(new sim::SimObject(sim::SimObject::OUT_PARAMS, klass, method, m->out));
    sim::tick_device_call();
    a.ok = sim::run_driver_method(*f, klass, method, &in, *a.out, a.error);
    return a;
}

// The properties of a class for a function.
inline std::unique_ptr<sim::SimObject> driver_properties(const std::string& function_id, const std::string& klass) {
    const sim::CimClass* c = sim::find_wmi_class(klass);
    std::unique_ptr<sim::SimObject> o(new sim::SimObject(sim::SimObject::INSTANCE, klass, "", c->properties));
    sim::tick_device_call();
    EXPECT_TRUE(sim::read_driver_properties(*sim::current_machine().find_function(function_id), klass, *o));
    return o;
}

// A builder, a folder, and the machine made the process's machine by start().
class SimMachineTest : public ::testing::Test {
protected:
    void start() {
        builder.write(dir.path());
        sim::use_machine_dir(dir.path());
    }
    sim::Adapter& live_adapter(const std::string& id = "a0") { return *sim::current_machine().find_adapter(id); }
    sim::NvmImage nvm(const std::string& id = "a0") {
        sim::NvmImage image(dir.path(), live_adapter(id));
        EXPECT_TRUE(image.load());
        return image;
    }
    sim::MachineBuilder builder;
    TempDir dir;
};
