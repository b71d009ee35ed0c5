// The option table: every NVM option the tool knows, in the order that lookups, listings and scripts use.
#include "config/option_table.h"

namespace {
constexpr uint16_t SCOPE_DEVICE = NVM_OPTION_SCOPE_DEVICE;
constexpr uint16_t SCOPE_PORT = NVM_OPTION_SCOPE_PORT;
constexpr uint16_t SCOPE_FUNCTION = NVM_OPTION_SCOPE_FUNCTION;
constexpr uint16_t SCOPE_MANAGEMENT = NVM_OPTION_SCOPE_MANAGEMENT;
constexpr uint16_t SCOPE_RESOURCE_MANAGER = NVM_OPTION_SCOPE_RESOURCE_MANAGER;
}  // namespace

const nvm_option_def nvm_option_table[NVM_OPTION_COUNT + 1] = {
#include "config/option_rows_1.inc"
#include "config/option_rows_2.inc"
#include "config/option_rows_3.inc"
    // End row.
    {0, 0, 0, 0, 0, nullptr, "", "", 0, 0},
};
