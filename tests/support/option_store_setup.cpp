#include "tests/support/option_store_setup.h"

#include "config/option_table.h"
#include "sim/option_store.h"

namespace {

uint32_t port_config_for(int ports) {
    for (const nvm_option_value_name* e = nvm_port_config_names; e->value != NVM_OPTION_VALUE_LIST_END; ++e) {
        uint8_t count = 0;
        if (get_port_count_from_port_config(e->value, &count) == 0 && count == ports) return e->value;
    }
    return 0;
}

}  // namespace

void add_table_options(sim::MachineBuilder& builder, const std::string& adapter_id, const OptionStoreSetup& setup) {
    builder.add_firmware_options(adapter_id, setup.ports, static_cast<uint8_t>(port_config_for(setup.ports)));
    builder.set_option(adapter_id, 19, 0, {}, {setup.port_hide_capable});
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
