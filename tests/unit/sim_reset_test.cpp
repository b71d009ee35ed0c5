// The simulated firmware's resets on the virtual clock: the hot reset, the plain reset and the faults that keep
// parts of an adapter down.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/reset_machine.h"
#include "tests/unit/sim_test_util.h"

namespace {

class SimReset : public SimMachineTest {
protected:
    void SetUp() override {
        builder.add_adapter_with_functions(sim::AdapterSetup(), 2);
        sim::Adapter& a = builder.machine().adapters[0];
        a.firmware.reset_count = 7;
        a.firmware.reset_down_ms = 2000;
        a.firmware.vf_return_ms = 1000;
        a.firmware.pending_reset_type = 1;
        a.firmware.pending_activation = 1;
        a.firmware.pending_package_version = "230.1.2.3";
        builder.machine().functions[0].firmware.registered_vfs = 4;
        builder.machine().functions[1].firmware.registered_vfs = 2;
        builder.machine().functions[1].firmware.ver_get_delay_ms = 500;
    }
    DriverAnswer reset(const std::string& fid, uint32_t flag) {
        return driver_call(fid, "HLVN_NVRAMAccess", "ResetFw", {{"processor_type", 6}, {"reset_type", 1}, {"reset_flag", flag}});
    }
    bool answers(const std::string& fid) { return driver_call(fid, "HLVN_FwCoredump", "CoredumpVerGet").ok; }
    uint32_t counter() { return driver_properties("a0.f0", "HLVN_FwResetState")->number("fw_reset_cnt"); }
    uint32_t vfs(const std::string& fid) {
        std::vector<uint8_t> req(24, 0);
        req[0] = 0x16;
        req[16] = req[17] = 0xFF;
        const DriverAnswer a =
            driver_call(fid, "HLVN_HwDeviceAccess", "FmsgPt", {{"msg_length", 24}}, {{"hw_msg", req}});
        if (!a.ok) return 0xFFFF;
        const std::vector<uint8_t> r = a.bytes("hw_msg");
        return uint32_t(r.at(74) | (r.at(75) << 8));
    }
    void at(uint64_t ms) { sim::process_state().virtual_ms = ms; }
};

TEST_F(SimReset, HotResetGoesDownThenEachFunctionAndItsVfsComeBack) {
    start();
    at(10000);
    ASSERT_TRUE(reset("a0.f0", 1).ok);
    // Down: no version answers, the old counter, no virtual functions; the pending package is active.
    const DriverAnswer down = driver_call("a0.f0", "HLVN_FwCoredump", "CoredumpVerGet");
    EXPECT_FALSE(down.ok);
    EXPECT_EQ(down.error, sim::DRIVER_ERROR_BUSY);
    EXPECT_FALSE(answers("a0.f1"));
    EXPECT_EQ(counter(), 7u);
    EXPECT_EQ(vfs("a0.f0"), 0xFFFFu);  // firmware requests fail too
    EXPECT_EQ(driver_properties("a0.f0", "HLVN_NVRAMPackage")->values().at(0).second.text, u"230.1.2.3");
    EXPECT_EQ(driver_call("a0.f0", "HLVN_NVRAMAccess", "QueryFwStatus", {{"processor_type", 0}}).number("reset_type"), 0u);

    at(12000);  // the firmware is back; the second function takes longer
    EXPECT_TRUE(answers("a0.f0"));
    EXPECT_FALSE(answers("a0.f1"));
    EXPECT_EQ(counter(), 8u);
    EXPECT_EQ(vfs("a0.f0"), 0u);
    at(12500);
    EXPECT_TRUE(answers("a0.f1"));
    EXPECT_EQ(vfs("a0.f1"), 0u);
    at(13000);
    EXPECT_EQ(vfs("a0.f0"), 4u);
    EXPECT_EQ(vfs("a0.f1"), 2u);
    const DriverAnswer version = driver_call("a0.f1", "HLVN_FwCoredump", "CoredumpVerGet");
    ASSERT_EQ(version.number("length"), 192u);
    const std::vector<uint8_t> block = version.bytes("buffer");
    EXPECT_EQ(std::vector<uint8_t>(block.begin() + 12, block.begin() + 16), (std::vector<uint8_t>{230, 1, 2, 3}));
    EXPECT_EQ(block.at(175), 1);
}

TEST_F(SimReset, PlainResetCountsAtOnceAndWaitsForNothing) {
    start();
    ASSERT_TRUE(reset("a0.f1", 0).ok);
    EXPECT_EQ(counter(), 8u);
    EXPECT_TRUE(answers("a0.f0"));
    EXPECT_EQ(vfs("a0.f0"), 4u);
    EXPECT_EQ(live_adapter().firmware.last_reset_flag, 0u);
}

TEST_F(SimReset, FaultsKeepPartsOfTheAdapterFromComingBack) {
    const struct {
        const char* target;
        const char* instance;
        bool has_value;
        uint32_t value;
        bool reset_ok;
        uint32_t counter;
        bool f0_back, f1_back;
        uint32_t f1_vfs;
    } cases[] = {
        {"counter", "", false, 0, true, 7, true, true, 2},      // never advances
        {"counter", "", true, 0, true, 0, true, true, 2},       // reads 0
        {"function", "a0.f1", false, 0, true, 8, true, false, 0xFFFF},
        {"vfs", "a0.f1", false, 0, true, 8, true, true, 0},
        {"busy", "", false, 0, false, 8, true, true, 2},        // busy, and resets all the same
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.target) + " " + c.instance);
        builder.machine().faults.clear();
        sim::FaultRule& rule = builder.add_fault("firmware.reset", c.target, c.instance);
        rule.times = 1;
        rule.has_value = c.has_value;
        rule.value = c.value;
        start();
        const DriverAnswer r = reset("a0.f0", 1);
        EXPECT_EQ(r.ok, c.reset_ok);
        if (!c.reset_ok) {
            EXPECT_EQ(r.error, sim::DRIVER_ERROR_BUSY);
        }
        at(60000);
        EXPECT_EQ(counter(), c.counter);
        EXPECT_EQ(answers("a0.f0"), c.f0_back);
        EXPECT_EQ(answers("a0.f1"), c.f1_back);
        EXPECT_EQ(vfs("a0.f1"), c.f1_vfs);
        EXPECT_EQ(vfs("a0.f0"), 4u);
    }
}

}  // namespace
