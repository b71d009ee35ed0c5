// The driver's device information classes: backup power, PCIe statistics, the PCI configuration and BAR0
// spaces, and the property classes of temperatures and provisioning.
#pragma once

#include <string>

#include "sim/driver_call.h"

namespace sim {

const DriverMethodTable& info_driver_methods();
// Fills the instance of a device information class; false when the class is not one of them or has no instance.
bool read_info_properties(Adapter& adapter, const std::string& klass, SimObject& instance, bool& known);

}  // namespace sim
