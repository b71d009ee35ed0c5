// The built-in default machine, and the sample package that its adapters install.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/builder.h"

namespace sim {

// The package version the default machine's adapters run, and the one of the sample package.
constexpr const char* DEFAULT_PACKAGE_VERSION = "224.1.30.0";
constexpr const char* SAMPLE_PACKAGE_VERSION = "225.0.5.0";

// A signed firmware package for adapters of PCI device id `device_id`: new boot code (header signed), voltage
// scaling firmware (trailer signed), SRT and CRT boot images, a configuration update and the staging
// placeholder. `boot_images` adds the SRT and CRT images (adapters of generation 8 carry them).
std::vector<uint8_t> sample_package(uint16_t device_id, bool boot_images);
// The PCI device id of an adapter, read from its first function's instance id (0 when it has none).
uint16_t adapter_device_id(const Machine& machine, const std::string& adapter_id);

}  // namespace sim
