// The firmware request passthrough, the function configuration flags and the PHY speeds, on a simulated adapter.
#include <gtest/gtest.h>

#include "device/device_info.h"
#include "device/fw_requests.h"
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
