// The options the simulated firmware knows, and the filling of an adapter's option store from them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "sim/machine.h"

namespace sim {

// How an option's instances are indexed.
enum class CatalogueShape : uint8_t {
    Shared,       // one value, no index
    Port,         // one value per port: index 0 the port
    PortBar,      // per port, with the BAR index 2 as index 1
    Function,     // one value per function: index 0 the function
    FunctionBar,  // per function, with the BAR index 2 as index 1
    Elements,     // array elements: index 0 the element
};

struct CatalogueOption {
    uint16_t num;
    CatalogueShape shape;
    uint8_t width;     // bits
    uint8_t elements;  // for Elements
    uint32_t factory;  // the factory value (a MAC address option takes the function's address instead)
};

const CatalogueOption* firmware_option_catalogue(size_t& count);

// Puts every catalogue option into the adapter's store at its factory value, with `ports` ports and `functions`
// functions; option 301 holds `port_mode`. `mac` (6 bytes) is the first function's MAC address.
void add_catalogue_options(Adapter& adapter, int ports, int functions, uint8_t port_mode,
                           const std::vector<uint8_t>& mac);

}  // namespace sim
