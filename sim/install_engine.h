// The firmware's install engine behind InstallUpdate: it finds the package staged in the update item (type 2) by
// its own header and manifest, checks it with the package kit's reader and verifier (never the tool's), writes
// its items by their install directives, appends the install-log line, and leaves the package version pending
// until a reset or reboot activates it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "sim/machine.h"

namespace sim {

// Results InstallUpdate answers besides 0 (fault rules can force any other).
constexpr uint8_t INSTALL_BAD_PACKAGE = 1;  // nothing staged, or the staged package fails its checks
constexpr uint8_t INSTALL_NO_SPACE = 2;     // an item found no room in the NVM
constexpr uint8_t INSTALL_NO_ITEM = 0xFF;   // problem item when no item is at fault

// Installs the staged package on the adapter; the outcome is also kept in the adapter's firmware state.
InstallOutcome install_staged_package(Adapter& adapter, const Function& caller);

// The reset that activates a newly written item of `type`: 3 cold boot (PCIe microcode, secondary boot
// loader), 1 device reset (other firmware images), 0 none of its own (configuration and data).
uint8_t activation_of_item(uint16_t type);

// Takes in what an install committed to the adapter's NVM (pending version and activation, MAC addresses) when
// the process that installed it stopped before writing the firmware state. True when the state changed.
bool recover_committed_install(const std::string& machine_dir, Adapter& adapter);

}  // namespace sim
