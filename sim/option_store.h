// The option store of one physical adapter: values keyed by option number, dimensions and instance indices.
#pragma once

#include <cstdint>
#include <vector>

#include "sim/machine.h"

namespace sim {

OptionValue* find_option(Adapter& adapter, uint16_t num, uint16_t dimensions, const uint16_t index[4]);
// Adds the option or replaces its value; the first value given is also its factory value.
OptionValue& set_option_value(Adapter& adapter, uint16_t num, uint16_t dimensions, const uint16_t index[4],
                              const std::vector<uint8_t>& value);
// Puts every option that has a factory value back to it; returns how many changed.
int restore_factory_options(Adapter& adapter);

}  // namespace sim
