// The firmware request passthrough, the check of the firmware's reply that every request goes through, the
// function configuration flags and the PHY speeds, on a simulated adapter.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <vector>

#include "device/device_info.h"
#include "device/fmsg_requests.h"
#include "tests/support/sim_fixture.h"

namespace {

class FwRequests : public SimFixture {
protected:
    void SetUp() override {
        SimFixture::SetUp();
        id_ = add_single_function_adapter(name_);
    }
    std::string id_, name_;
};

TEST_F(FwRequests, FunctionConfigurationFlagsSetOnlyTheirOutputs) {
    builder.machine().adapters[0].firmware.config_flags = 0x2000;
    start();
    uint8_t multi_host = 7, second = 0;
    EXPECT_EQ(qrel_nvm_query_func_cfg_flags(name_.c_str(), multi_host, second), 0);
    EXPECT_EQ(multi_host, 7);  // left as it was
    EXPECT_EQ(second, 1);
    EXPECT_EQ(exec_param("FmsgPt", "msg_length"), 24u);
}

TEST_F(FwRequests, BadResponseLengthsAndFailedCalls) {
    sim::FaultRule& empty = builder.add_fault("wmi.answer", "HLVN_HwDeviceAccess.FmsgPt.msg_length");
    empty.has_value = true;
    empty.value = 0;
    empty.times = 1;
    sim::FaultRule& longer = builder.add_fault("wmi.answer", "HLVN_HwDeviceAccess.FmsgPt.msg_length");
    longer.has_value = true;
    longer.value = 113;
    longer.times = 1;
    builder.add_fault("wmi.method", "HLVN_HwDeviceAccess.FmsgPt").times = 1;
    start();
    uint8_t a = 0, b = 0;
    // The failed method comes first, then the empty and the too long answer.
    EXPECT_EQ(qrel_nvm_query_func_cfg_flags(name_.c_str(), a, b), -41);
    EXPECT_EQ(qrel_nvm_query_func_cfg_flags(name_.c_str(), a, b), -9);
    EXPECT_EQ(qrel_nvm_query_func_cfg_flags(name_.c_str(), a, b), -9);
    const std::string log = log_text();
    EXPECT_NE(log.find("Driver returned invalid FMSG response length for req_type 0x16\n"), std::string::npos);
    EXPECT_NE(log.find(name_ + ": fmsg req_type 0x16 failed using FmsgPt method\n"), std::string::npos);
    // The failed passthrough is -41 as it stands: the driver's last error is not asked for.
    EXPECT_EQ(exec_count("GetNvmLastError"), 0);
    EXPECT_EQ(log.find("method: FmsgPt"), std::string::npos);
}

// A reply of `length` bytes that starts with the firmware's error code and the request type, the rest zero.
std::vector<uint8_t> reply(uint16_t type, size_t length, uint16_t error_code) {
    std::vector<uint8_t> r(length, 0);
    const uint8_t head[4] = {uint8_t(error_code), uint8_t(error_code >> 8), uint8_t(type), uint8_t(type >> 8)};
    for (size_t i = 0; i < length && i < 4; ++i) r[i] = head[i];
    return r;
}

TEST_F(FwRequests, EveryRequestFailsOnARefusedOrShortReply) {
    sim::FirmwareState& fw = builder.machine().adapters[0].firmware;
    fw.capability_clock_flags = 0x80;
    fw.live_patches[1].active = true;  // so that the deactivation is sent
    const char* name = name_.c_str();
    uint8_t out[2 * LIVEPATCH_QUERY_RESPONSE_SIZE];
    uint8_t flag = 0;
    uint16_t count = 0;
    uint32_t word = 0;
    const uint8_t synce_image[FMSG_SHORT_REQUEST_LENGTH] = {};  // enables nothing
    const struct {
        uint16_t type;
        size_t needed;  // the bytes the request's caller reads
        std::function<int32_t()> send;
    } requests[] = {
        {0x000C, 204, [&] { return qrel_nvm_read_fw_reg_by_ptr(name, 0, 0, 0, 0, word); }},
        {0x0015, 96, [&] { return qrel_nvm_query_func_caps(name, out); }},
        {0x0016, 76, [&] { return qrel_nvm_query_func_cfg_flags(name, flag, flag); }},
        {0x0016, 76, [&] { return qrel_nvm_query_func_cfg_word(name, 0, 0, 0, 0, count); }},
        {0x0027, 104, [&] { return qrel_nvm_query_port_phy(name, out); }},
        {0x00BE, 80, [&] { return qrel_nvm_livepatch_query(name, out, 8); }},
        {0x00BF, 15, [&] { return qrel_nvm_livepatch(name, 2, 1, 1, 0, nullptr); }},
        {0x01AB, 2, [&] { return qrel_nvm_set_synce(name, synce_image); }},
        {0x01AC, 16, [&] { return qrel_nvm_query_synce(name, out); }},
        {0xFF1D, 20, [&] { return qrel_nvm_query_fw_word(name, 0, 0, 0, 0, word); }},
    };
    for (const auto& r : requests) {
        char type[8], refused[96], too_short[96];
        std::snprintf(type, sizeof type, "0x%04x", r.type);
        std::snprintf(refused, sizeof refused, ": fmsg req_type 0x%x refused by the firmware, error_code=0x102\n",
                      r.type);
        std::snprintf(too_short, sizeof too_short, ": fmsg req_type 0x%x reply of %u bytes is shorter than the %u",
                      r.type, unsigned(r.needed - 1), unsigned(r.needed));
        const struct {
            const char* reply;
            std::vector<uint8_t> answer;  // empty: the firmware's own
            int32_t status;
            std::string logged;
        } replies[] = {
            {"good", {}, 0, ""},
            {"refused", reply(r.type, r.needed, 0x0102), -1, name_ + refused},
            {"short", reply(r.type, r.needed - 1, 0), -9, name_ + too_short},
        };
        for (const auto& c : replies) {
            SCOPED_TRACE(std::string(type) + " " + c.reply);
            builder.machine().faults.clear();
            if (!c.answer.empty()) builder.add_fault("fmsg.request", type).data = c.answer;
            start();
            const size_t before = log_text().size();
            EXPECT_EQ(r.send(), c.status);
            const std::string logged = log_text().substr(before);
            if (c.logged.empty())
                EXPECT_EQ(logged.find("fmsg req_type"), std::string::npos) << logged;
            else
                EXPECT_NE(logged.find(c.logged), std::string::npos) << logged;
        }
    }
}

TEST_F(FwRequests, SupportedSpeedsAreTheLowSixteenBits) {
    builder.machine().adapters[0].firmware.supported_speeds = 0x10148;
    builder.machine().adapters[0].firmware.supported_pam4_speeds = 0x3;
    start();
    uint16_t speeds = 0, pam4 = 0;
    EXPECT_EQ(qrel_nvm_get_supported_speeds(name_.c_str(), speeds, pam4), 0);
    EXPECT_EQ(speeds, 0x0148);
    EXPECT_EQ(pam4, 0x3);
    builder.add_fault("wmi.property", "HLVN_PhyConfig");
    start();
    EXPECT_EQ(qrel_nvm_get_supported_speeds(name_.c_str(), speeds, pam4), -41);
}

}  // namespace
