// The simulated firmware's option catalogue against the tool's option table, and the store it fills.
#include <gtest/gtest.h>

#include <map>

#include "config/option_table.h"
#include "sim/builder.h"
#include "sim/option_catalogue.h"
#include "sim/option_store.h"

namespace {

TEST(SimOptionCatalogue, KnowsEveryTableOptionAtItsWidthAndShape) {
    size_t count = 0;
    const sim::CatalogueOption* catalogue = sim::firmware_option_catalogue(count);
    std::map<uint16_t, const sim::CatalogueOption*> by_num;
    for (size_t i = 0; i < count; ++i) by_num[catalogue[i].num] = &catalogue[i];
    for (const nvm_option_def* row = nvm_option_table; row->option_id != 0; ++row) {
        const auto it = by_num.find(row->option_id);
        ASSERT_NE(it, by_num.end()) << row->name;
        EXPECT_EQ(it->second->width, row->width) << row->name;
        const sim::CatalogueShape shape = it->second->shape;
        if (row->scope == NVM_OPTION_SCOPE_PORT)
            EXPECT_TRUE(shape == sim::CatalogueShape::Port || shape == sim::CatalogueShape::PortBar) << row->name;
        else if (row->scope == NVM_OPTION_SCOPE_FUNCTION)
            EXPECT_TRUE(shape == sim::CatalogueShape::Function || shape == sim::CatalogueShape::FunctionBar)
                << row->name;
        else
            EXPECT_TRUE(shape == sim::CatalogueShape::Shared || shape == sim::CatalogueShape::Elements) << row->name;
    }
    EXPECT_EQ(count, NVM_OPTION_COUNT + 1);  // and the multi-function capability
}

TEST(SimOptionCatalogue, DefaultMachineHoldsEveryInstance) {
    sim::Machine m = sim::make_default_machine();
    sim::Adapter& a0 = m.adapters[0];
    const uint16_t port1[4] = {1, 0, 0, 0};
    const uint16_t bar_port1[4] = {1, 2, 0, 0};
    const uint16_t none[4] = {0, 0, 0, 0};
    ASSERT_NE(sim::find_option(a0, 312, 1, port1), nullptr);
    EXPECT_EQ(sim::find_option(a0, 312, 1, port1)->value.size(), 1u);
    EXPECT_NE(sim::find_option(a0, 104, 2, bar_port1), nullptr);
    ASSERT_NE(sim::find_option(a0, 301, 0, none), nullptr);
    EXPECT_EQ(sim::find_option(a0, 301, 0, none)->value, std::vector<uint8_t>{12});
    ASSERT_NE(sim::find_option(a0, 1, 1, port1), nullptr);
    EXPECT_EQ(sim::find_option(a0, 1, 1, port1)->value, (std::vector<uint8_t>{0x0a, 0x00, 0, 0, 0x41, 0x10, 0x5e, 0xf7}));
}

}  // namespace
