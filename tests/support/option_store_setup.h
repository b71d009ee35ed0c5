// Fills a simulated adapter's option store with every option its firmware knows, for the given ports and
// functions, with a port configuration that has that many ports.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/builder.h"

struct OptionStoreSetup {
    int ports = 2;
    int functions = 2;
    uint8_t mf_capable = 1;         // option 160
    uint8_t port_hide_capable = 1;  // option 19
};

void add_table_options(sim::MachineBuilder& builder, const std::string& adapter_id, const OptionStoreSetup& setup);

// The stored value of one option instance (empty when the store has none).
std::vector<uint8_t> stored_option(const sim::Machine& machine, const std::string& adapter_id, uint16_t num,
                                   uint16_t dimensions, std::vector<uint16_t> index);
