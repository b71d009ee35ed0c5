// Machines and packages for install tests: adapters with an install log, a staging area and their MAC option, and
// signed packages made with the package builder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/builder.h"
#include "tests/support/temp_dir.h"

namespace install_setup {

constexpr uint16_t GEN8_DEVICE_ID = 0x1661;
constexpr uint16_t GEN5_DEVICE_ID = 0x1641;

// One install log line in the firmware's form.
std::string log_line(const std::string& version, const std::string& outcome, char marker,
                     const std::string& kind = "Package");

// The line the firmware adds for a successful install of a package made by make_package with version 225.0.0.0.
std::string new_install_line(char marker);
extern const char* const NEW_INSTALL_EVENT;

// An adapter of `device_id` (and `subsys_device_id`) with two functions, its install log text, a staging area and
// (below generation 8) two function configuration items. Returns the adapter id.
std::string add_install_adapter(sim::MachineBuilder& builder, int number, uint16_t device_id,
                                const std::string& log_text, uint32_t log_room = 8192,
                                uint16_t subsys_device_id = sim::AdapterSetup().subsys_device_id);

// Writes `name` in `dir`: a signed package for `device_id` with Package Version `version`. `first_type` is the
// type of its first item (46 makes a configuration package on generation 8, 8 a PCIe microcode item of version
// 1.2.3.4); `live_patch` adds the LivePatch property. Returns the path.
std::string make_package(const TempDir& dir, const std::string& name, const std::string& version,
                         uint16_t device_id = GEN8_DEVICE_ID, uint16_t first_type = 4, bool live_patch = false);

// The data of an item of the adapter's NVM in the machine folder (empty when there is none).
std::vector<uint8_t> nvm_item(const std::string& machine_dir, const std::string& adapter_id, uint16_t type);
// The item's text up to its first NUL.
std::string nvm_text(const std::string& machine_dir, const std::string& adapter_id, uint16_t type);
// The texts of the event-log reports written so far.
std::vector<std::string> event_texts(const std::string& machine_dir);

}  // namespace install_setup
