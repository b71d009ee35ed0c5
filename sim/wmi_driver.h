// The driver behind the WMI classes: what each method and property answers for one function.
#pragma once

#include <cstdint>
#include <string>

#include "sim/machine.h"
#include "sim/wmi_object.h"

namespace sim {

// Driver error codes the simulator reports.
constexpr uint16_t DRIVER_ERROR_NOT_FOUND = 2;
constexpr uint16_t DRIVER_ERROR_NOT_SUPPORTED = 50;
constexpr uint16_t DRIVER_ERROR_INVALID_PARAMETER = 87;
constexpr uint16_t DRIVER_ERROR_BUSY = 16;  // the firmware does not answer (it is resetting)
// An option number the firmware does not know.
constexpr uint16_t DRIVER_ERROR_OPTION_UNSUPPORTED = 0xFFFF;

// Runs a method for a function: true with the out-parameters set, or false with the driver's error code.
bool run_driver_method(Function& function, const std::string& klass, const std::string& method, const SimObject* in,
                       SimObject& out, uint16_t& error);
// Fills an instance's properties; false when the class has no instance for the function.
bool read_driver_properties(Function& function, const std::string& klass, SimObject& instance);

}  // namespace sim
