#include "sim/option_store.h"

namespace sim {

OptionValue* find_option(Adapter& adapter, uint16_t num, uint16_t dimensions, const uint16_t index[4]) {
    for (OptionValue& o : adapter.options) {
        if (o.num != num || o.dimensions != dimensions) continue;
        bool same = true;
        for (int i = 0; i < 4; ++i) same = same && o.index[i] == index[i];
        if (same) return &o;
    }
    return nullptr;
}

OptionValue& set_option_value(Adapter& adapter, uint16_t num, uint16_t dimensions, const uint16_t index[4],
                              const std::vector<uint8_t>& value) {
    if (OptionValue* o = find_option(adapter, num, dimensions, index)) {
        o->value = value;
        return *o;
    }
    OptionValue o;
    o.num = num;
    o.dimensions = dimensions;
    for (int i = 0; i < 4; ++i) o.index[i] = index[i];
    o.value = value;
    o.factory = value;
    adapter.options.push_back(o);
    return adapter.options.back();
}

int restore_factory_options(Adapter& adapter) {
    int changed = 0;
    for (OptionValue& o : adapter.options) {
        if (o.factory.empty() || o.factory == o.value) continue;
        o.value = o.factory;
        ++changed;
    }
    return changed;
}

}  // namespace sim
