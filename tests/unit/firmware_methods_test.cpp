// The firmware methods on a simulated adapter: status, reset, health, sync, reset times, the function
// configuration byte and the options restored to factory values.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "device/firmware_methods.h"
#include "device/option_methods.h"
#include "image/status_codes.h"
#include "tests/support/sim_fixture.h"

namespace {

class Firmware : public SimFixture {
protected:
    void SetUp() override {
        SimFixture::SetUp();
        aid = add_single_function_adapter(name);
    }
    sim::Adapter& adapter() { return *builder.machine().find_adapter(aid); }
    sim::FirmwareState& live() { return sim::current_machine().find_adapter(aid)->firmware; }
    const sim::JournalEntry* last_exec(const std::string& method) {
        for (auto e = state().journal.rbegin(); e != state().journal.rend(); ++e)
            if (e->kind == "ExecMethod" && e->method == method) return &*e;
        return nullptr;
    }
    std::string aid, name;
};

TEST_F(Firmware, ProcessorTypeIsCheckedBeforeAnyCall) {
    adapter().firmware.pending_reset_type = 3;
    start();
    for (int type : {0, 1, 2, 3, 6}) {
        uint8_t reset_type = 0;
        EXPECT_EQ(qrel_nvm_query_fw_status(name.c_str(), type, 0, reset_type), 0) << type;
        EXPECT_EQ(reset_type, 3);
        EXPECT_EQ(exec_param("QueryFwStatus", "processor_type"), static_cast<uint32_t>(type));
    }
    state().journal.clear();
    for (int type : {4, 5, 7, -1}) {
        uint8_t reset_type = 9;
        EXPECT_EQ(qrel_nvm_query_fw_status(name.c_str(), type, 0, reset_type), HVCRETVAL_INVALID_TYPE_PARAMETER);
        EXPECT_EQ(reset_type, 9);
    }
    EXPECT_TRUE(state().journal.empty());
}

TEST_F(Firmware, ErrorConventionsOfTheStatusAndResetMethods) {
    builder.add_fault("wmi.method", "HLVN_NVRAMAccess.ResetFw").error = 2;
    builder.add_fault("wmi.method", "HLVN_NVRAMAccess.SyncFwImages").error = 2;
    builder.add_fault("wmi.method", "HLVN_NVRAMAccess.QueryFwStatus").error = 16;
    builder.add_fault("wmi.method", "HLVN_NVRAMAccess.GetFwHealthStatus").error = 0;
    builder.add_fault("wmi.method", "HLVN_NVRAMAccess.FactoryDefaults").error = 3;
    start();
    uint32_t word = 77;
    uint8_t byte = 77;
    EXPECT_EQ(qrel_nvm_reset_fw(name.c_str(), 1), -2);
    EXPECT_EQ(qrel_nvm_sync_fw_images(name.c_str(), word), 2);
    EXPECT_EQ(qrel_nvm_query_fw_status(name.c_str(), 0, 0, byte), -16);
    EXPECT_EQ(qrel_nvm_get_fw_health_status(name.c_str(), word), HVCRETVAL_DEVICE_DRIVER_INTERFACE_FAILURE);
    EXPECT_EQ(qrel_nvm_factory_defaults(name.c_str(), 0, byte), 3);
    EXPECT_EQ(word, 77u);
    EXPECT_EQ(byte, 77);
}

TEST_F(Firmware, ResetHealthAndSyncAnswerFromTheFirmwareState) {
    adapter().firmware.health_status = 0x80 | 0x0A;
    adapter().firmware.sync_status = 0x80000000;
    start();
    EXPECT_EQ(qrel_nvm_issue_fw_reset(name.c_str(), 0, 0x3b, 0, 0, 1), 0);
    EXPECT_EQ(exec_param("ResetFw", "processor_type"), 6u);
    EXPECT_EQ(exec_param("ResetFw", "reset_type"), 1u);
    EXPECT_EQ(exec_param("ResetFw", "reset_flag"), 1u);
    state().virtual_ms += adapter().firmware.reset_down_ms;  // the counter advances once the firmware is back
    uint32_t count = 0;
    EXPECT_EQ(qrel_nvm_get_fw_reset_count(name.c_str(), 0, 0, 0, 0, count), 0);
    EXPECT_EQ(count, 1u);

    uint32_t health = 0, sync = 0;
    EXPECT_EQ(qrel_nvm_get_fw_health_status(name.c_str(), health), 0);
    EXPECT_EQ(health, 0x8Au);
    ASSERT_NE(last_exec("GetFwHealthStatus"), nullptr);
    EXPECT_TRUE(last_exec("GetFwHealthStatus")->in.empty());
    EXPECT_EQ(qrel_nvm_sync_fw_images(name.c_str(), sync), 0);
    EXPECT_EQ(sync, 0x80000000u);
    EXPECT_EQ(exec_param("SyncFwImages", "sync_actions"), 0x8000003Fu);
    EXPECT_EQ(qrel_nvm_get_fw_health_status(name.c_str(), health), 0);
    EXPECT_EQ(health, 0x80u);  // the mismatch bits are gone after the sync
    const std::string log = log_text();
    EXPECT_NE(log.find("DEBUG:FW health status = 0x8a\n"), std::string::npos) << log;
    EXPECT_NE(log.find("DEBUG:sync_status = 0x80000000\n"), std::string::npos) << log;
}

TEST_F(Firmware, ResetTimesAreInMillisecondsAndNeedBothProperties) {
    adapter().firmware.normal_func_wait_period = 3;
    adapter().firmware.max_bailout_time_after_reset = 50;
    start();
    uint32_t minimum = 0, maximum = 0;
    EXPECT_EQ(qrel_nvm_get_fw_reset_times(name.c_str(), 0, 0, 0, 0, minimum, maximum), 0);
    EXPECT_EQ(minimum, 300u);
    EXPECT_EQ(maximum, 5000u);

    builder.add_fault("wmi.get", "HLVN_FwResetState.max_bailout_time_after_reset");
    start();
    minimum = maximum = 1;
    EXPECT_EQ(qrel_nvm_get_fw_reset_times(name.c_str(), 0, 0, 0, 0, minimum, maximum),
              HVCRETVAL_DEVICE_DRIVER_INTERFACE_FAILURE);
    EXPECT_EQ(minimum, 1u);
    EXPECT_EQ(maximum, 1u);
}

TEST_F(Firmware, FunctionConfigurationByteNeedsAnAnswerThatHoldsIt) {
    const struct {
        size_t length;
        int32_t status;
    } cases[] = {{0, HVCRETVAL_INVALID_LENGTH_PARAMETER}, {20, HVCRETVAL_INVALID_LENGTH_PARAMETER}, {44, 0}, {112, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        builder.machine().functions[0].func_qcfg.assign(c.length, 0);
        if (c.length > 43) builder.machine().functions[0].func_qcfg[43] = 4;
        start();
        uint8_t value = 99;
        EXPECT_EQ(qrel_nvm_get_func_qcfg_byte(name.c_str(), value), c.status);
        EXPECT_EQ(value, c.status == 0 ? 4 : 99);
    }
    // An answer that claims more than it carries is no better.
    builder.add_fault("wmi.answer", "HLVN_FuncInfo.FuncQCfg.buffer").data = std::vector<uint8_t>(30, 1);
    start();
    uint8_t value = 99;
    EXPECT_EQ(qrel_nvm_get_func_qcfg_byte(name.c_str(), value), HVCRETVAL_INVALID_LENGTH_PARAMETER);
}

TEST_F(Firmware, OptionsAreStoredPerAdapterAndRestoredToFactoryValues) {
    builder.set_option(aid, 160, 1, {2}, {0x11, 0x22});
    start();
    nvm_option_request r;
    std::memset(&r, 0, sizeof r);
    r.option_num = 160;
    r.length_bits = 16;
    r.dimensions = 1;
    r.index[0] = 2;
    r.value[0] = 0x33;
    r.value[1] = 0x44;
    EXPECT_EQ(qrel_nvm_set_option(name.c_str(), r), 0);
    const sim::JournalEntry* set = last_exec("SetNvmOpt");
    ASSERT_NE(set, nullptr);
    std::vector<std::string> order;
    for (const auto& p : set->in) order.push_back(p.first);
    EXPECT_EQ(order, (std::vector<std::string>{"length", "option_num", "dimensions", "index_0", "index_1", "index_2",
                                               "index_3", "in_buff"}));
    EXPECT_EQ(set->in.back().second.array->elements.size(), 16u);  // as many bytes as the length in bits

    std::memset(r.value, 0, sizeof r.value);
    EXPECT_EQ(qrel_nvm_get_option(name.c_str(), r), 0);
    EXPECT_EQ(r.value[0], 0x33);
    EXPECT_EQ(r.value[1], 0x44);

    uint8_t result = 0;
    EXPECT_EQ(qrel_nvm_factory_defaults(name.c_str(), 0, result), 0);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(exec_param("FactoryDefaults", "mode"), 0u);
    EXPECT_EQ(qrel_nvm_get_option(name.c_str(), r), 0);
    EXPECT_EQ(r.value[0], 0x11);
    EXPECT_EQ(r.value[1], 0x22);

    // The store is the adapter's, kept across runs.
    r.value[0] = 0x55;
    EXPECT_EQ(qrel_nvm_set_option(name.c_str(), r), 0);
    sim::use_machine_dir(machine_dir.path());
    std::memset(r.value, 0, sizeof r.value);
    EXPECT_EQ(qrel_nvm_get_option(name.c_str(), r), 0);
    EXPECT_EQ(r.value[0], 0x55);
    r.option_num = 161;
    EXPECT_EQ(qrel_nvm_set_option(name.c_str(), r), 0xFFFF);  // an option the firmware does not know
}

}  // namespace
