#include "tests/support/option_store_setup.h"

#include "config/option_table.h"
#include "sim/option_store.h"

namespace {

// A value the builder accepts for the row: its first named value, its minimum, or a fitting free-form value.
uint32_t initial_value(const nvm_option_def& row) {
    if (row.option_id == 938) return 0xE4;  // 3:2:1:0
    if (row.value_names != nullptr && !nvm_option_is_string_format(row) && nvm_option_value_count(row.value_names) > 0)
        return row.value_names[0].value;
    return row.minimum;
}

std::vector<uint8_t> little_endian(uint32_t value, unsigned bytes) {
    std::vector<uint8_t> out(bytes, 0);
    for (unsigned i = 0; i < bytes && i < 4; ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
    return out;
}

uint32_t port_config_for(int ports) {
    for (const nvm_option_value_name* e = nvm_port_config_names; e->value != NVM_OPTION_VALUE_LIST_END; ++e) {
        uint8_t count = 0;
        if (get_port_count_from_port_config(e->value, &count) == 0 && count == ports) return e->value;
    }
    return 0;
}

}  // namespace

void add_table_options(sim::MachineBuilder& builder, const std::string& adapter_id, const OptionStoreSetup& setup,
                       const std::vector<uint8_t>& mac) {
    for (const nvm_option_def* row = nvm_option_table; row->option_id != 0; ++row) {
        const unsigned bytes = (row->width + 7) / 8;
        const uint16_t id = row->option_id;
        std::vector<uint8_t> value = little_endian(initial_value(*row), bytes);
        if (id == 19) value = {setup.port_hide_capable};
        const bool bar_size = id == 104 || id == 403;
        if (row->scope == NVM_OPTION_SCOPE_PORT || row->scope == NVM_OPTION_SCOPE_FUNCTION) {
            const int instances = row->scope == NVM_OPTION_SCOPE_PORT ? setup.ports : setup.functions;
            for (int i = 0; i < instances; ++i) {
                const uint16_t n = static_cast<uint16_t>(i);
                if (id == 1) {
                    std::vector<uint8_t> own = mac;
                    own[5] = static_cast<uint8_t>(own[5] + i);
                    value = sim::mac_option_value(own);
                }
                if (bar_size)
                    builder.set_option(adapter_id, id, 2, {n, 2}, value);
                else
                    builder.set_option(adapter_id, id, 1, {n}, value);
            }
        } else if (id == 516 || id == 128 || id == 129) {
            const unsigned elements = id == 129 ? 2 : 4;
            for (unsigned e = 0; e < elements; ++e)
                builder.set_option(adapter_id, id, 1, {static_cast<uint16_t>(e)}, value);
        } else {
            builder.set_option(adapter_id, id, 0, {}, value);
        }
    }
    builder.set_option(adapter_id, 301, 0, {}, {static_cast<uint8_t>(port_config_for(setup.ports))});
    builder.set_option(adapter_id, 160, 0, {}, {setup.mf_capable});
}

std::vector<uint8_t> stored_option(const sim::Machine& machine, const std::string& adapter_id, uint16_t num,
                                   uint16_t dimensions, std::vector<uint16_t> index) {
    index.resize(4, 0);
    sim::Machine copy = machine;
    sim::Adapter* adapter = copy.find_adapter(adapter_id);
    if (adapter == nullptr) return {};
    const sim::OptionValue* o = sim::find_option(*adapter, num, dimensions, index.data());
    return o != nullptr ? o->value : std::vector<uint8_t>();
}
