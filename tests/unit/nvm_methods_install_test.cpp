// Staging a package and the firmware's install on a simulated adapter: the clock, the reset flag and the failures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device/nvm_methods.h"
#include "image/status_codes.h"
#include "sim/nvm_image.h"
#include "tests/support/sim_fixture.h"

namespace {

class Install : public SimFixture {
protected:
    void SetUp() override {
        SimFixture::SetUp();
        aid = add_single_function_adapter(name);
        builder.machine().clock.epoch = 1767225600 + 86400 * 45 + 3600 * 13 + 60 * 7 + 9;  // 2026-02-15 13:07:09 UTC
    }
    sim::Adapter& adapter() { return *builder.machine().find_adapter(aid); }
    // InstallUpdate's out-parameter answers `value` whatever the firmware made of the staged bytes.
    void answer(const std::string& param, uint32_t value) {
        sim::FaultRule& rule = builder.add_fault("wmi.answer", "HLVN_NVRAMAccess.InstallUpdate." + param);
        rule.has_value = true;
        rule.value = value;
    }
    std::string aid, name;
    std::vector<uint8_t> image = std::vector<uint8_t>(70000, 0x5A);
};

TEST_F(Install, StagesSetsTheClockFromUtcAndAnswersTheFirmwaresOutcome) {
    answer("result", 2);
    answer("problem_item", 4);
    start();
    int32_t problem = -1, reset = 7;
    EXPECT_EQ(qrel_nvm_install_update(name.c_str(), image.data(), 70000, &problem, &reset, 0), 2);
    EXPECT_EQ(problem, 4);
    EXPECT_EQ(reset, 7);  // reset_required 0 leaves the caller's flag
    // The update item was missing: created with the image's length and written in two pieces.
    EXPECT_EQ(exec_param("Create", "dir_type"), NVM_TYPE_UPDATE);
    EXPECT_EQ(exec_param("Create", "dir_item_length"), 70000u);
    EXPECT_EQ(exec_count("Modify"), 2);
    const struct {
        const char* field;
        uint32_t value;
    } clock[] = {{"time_zone", 0}, {"year", 2026}, {"month", 2},  {"day", 15},
                 {"hour", 13},     {"minute", 7},  {"second", 9}, {"millisecond", 0}};
    for (const auto& c : clock) EXPECT_EQ(exec_param("SetFwTime", c.field), c.value) << c.field;
    EXPECT_EQ(exec_param("InstallUpdate", "install_type"), 0u);

    // The pieces follow each other and cover the image.
    uint32_t staged = 0;
    for (const sim::JournalEntry& e : state().journal) {
        if (e.method != "Modify") continue;
        for (const auto& p : e.in) {
            if (p.first == "offset") {
                EXPECT_EQ(p.second.number, staged);
            }
            if (p.first == "length") staged += p.second.number;
        }
    }
    EXPECT_EQ(staged, 70000u);
    // The firmware erases the area once it has read it; the room stays.
    sim::NvmImage nvm(machine_dir.path(), *sim::current_machine().find_adapter(aid));
    ASSERT_TRUE(nvm.load());
    ASSERT_EQ(nvm.entries().size(), 1u);
    EXPECT_EQ(nvm.entries()[0].length, 70000u);
    EXPECT_EQ(nvm.entries()[0].data_length, 0u);
}

TEST_F(Install, ResetRequiredSetsTheFlagAndAnExistingAreaIsReused) {
    answer("result", 0);
    answer("reset_required", 5);
    builder.add_nvm_item(aid, NVM_TYPE_UPDATE, 0, 0, 1, {}, 0x20000);
    start();
    int32_t reset = 0;
    EXPECT_EQ(qrel_nvm_install_update(name.c_str(), image.data(), 70000, nullptr, &reset, 0), 0);
    EXPECT_EQ(reset, 1);
    EXPECT_EQ(exec_count("Create"), 0);
}

TEST_F(Install, FailuresAreReturnedAsTheirConventionsSay) {
    const struct {
        const char* fault;
        uint32_t error;
        uint32_t room;  // of an existing update item, 0 for none
        int32_t status;
    } cases[] = {
        {"", 0, 1000, HVCRETVAL_INSUFFICIENT_SPACE},  // the staging area is too small for the image
        {"HLVN_NVRAMAccess.Create", 16, 0, -16},
        {"HLVN_NVRAMAccess.Modify", 151, 0, -151},
        {"HLVN_FWTime.SetFwTime", 6, 0, 6},
        {"HLVN_NVRAMAccess.InstallUpdate", 17, 0, 17},
        {"HLVN_NVRAMAccess.InstallUpdate", 0, 0, HVCRETVAL_DEVICE_DRIVER_INTERFACE_FAILURE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fault) + " " + std::to_string(c.error));
        adapter().nvm_seed.clear();
        builder.machine().faults.clear();
        if (c.room != 0) builder.add_nvm_item(aid, NVM_TYPE_UPDATE, 0, 0, 0, {}, c.room);
        if (*c.fault != '\0') builder.add_fault("wmi.method", c.fault).error = c.error;
        start();
        int32_t problem = -1;
        EXPECT_EQ(qrel_nvm_install_update(name.c_str(), image.data(), 70000, &problem, nullptr, 0), c.status);
        EXPECT_EQ(problem, -1);
        if (c.room != 0) {
            EXPECT_EQ(exec_count("Modify"), 0);
        }
    }
}

}  // namespace
