// The WMI carrier on a simulated machine: object paths, the typed getters and setters against the provider, and
// the connection and security steps.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "device/device_info.h"
#include "device/option_methods.h"
#include "device/wmi_helper.h"
#include "image/status_codes.h"
#include "platform/text_codec.h"
#include "tests/support/sim_fixture.h"

using namespace platform::wmi;

namespace {

class Wmi : public SimFixture {
protected:
    void SetUp() override {
        SimFixture::SetUp();
        sim::AdapterSetup setup;
        setup.description = name;
        builder.add_adapter_with_functions(setup, 1);
    }
    nvm_option_request mac_request(uint16_t bits = 64) {
        nvm_option_request r;
        std::memset(&r, 0, sizeof r);
        r.option_num = 1;
        r.length_bits = bits;
        r.dimensions = 1;
        return r;
    }
    // The in-parameter `name` of the last ExecMethod of `method`.
    Variant last_param(const std::string& method, const std::string& name) {
        for (auto e = state().journal.rbegin(); e != state().journal.rend(); ++e)
            if (e->kind == "ExecMethod" && e->method == method)
                for (const auto& p : e->in)
                    if (p.first == name) return p.second;
        return Variant();
    }
    std::string name = "Halvorin \"QR\" 2x100G\\Adapter";
};

TEST_F(Wmi, InstanceNameIsEscapedInBothPaths) {
    start();
    EXPECT_EQ(platform::wide_to_ansi(wmi_method_path(u"HLVN_HwDeviceAccess", name)),
              "HLVN_HwDeviceAccess.InstanceName=\"Halvorin \\\"QR\\\" 2x100G\\\\Adapter\"");
    EXPECT_EQ(platform::wide_to_ansi(wmi_property_path(u"HLVN_DeviceInfo", name)),
              "\\\\QRELHOST01\\root\\wmi:HLVN_DeviceInfo.InstanceName=\"Halvorin \\\"QR\\\" 2x100G\\\\Adapter\"");
    // The provider finds the instance by the unescaped name.
    uint32_t value = 0;
    EXPECT_EQ(qrel_nvm_read_reg32(name.c_str(), 0x260048, value), 0);
    EXPECT_EQ(value, 0x5810u);
    ASSERT_FALSE(state().journal.empty());
    EXPECT_EQ(state().journal.back().instance, name);
    bool secure = true;
    EXPECT_EQ(qrel_nvm_get_secure_mode(name.c_str(), secure), 0);
    EXPECT_FALSE(secure);
}

TEST_F(Wmi, ComputerNameThatDoesNotFitNamesTheLocalMachine) {
    builder.machine().computer_name = "QRELHOST-WITH-A-LONG-NAME";
    start();
    EXPECT_EQ(platform::wide_to_ansi(wmi_property_path(u"HLVN_DeviceInfo", "x")),
              "\\\\.\\root\\wmi:HLVN_DeviceInfo.InstanceName=\"x\"");
    bool secure = true;
    EXPECT_EQ(qrel_nvm_get_secure_mode(name.c_str(), secure), 0);
}

TEST_F(Wmi, AllOnesIsRefusedWithoutRunningTheMethod) {
    start();
    WmiMethodCall call(name.c_str(), u"HLVN_HwDeviceAccess", u"ReadReg32");
    ASSERT_EQ(call.begin(), 0);
    EXPECT_FALSE(wmi_put_u32(call.in(), u"offset", 0xFFFFFFFFu));
    EXPECT_FALSE(wmi_put_u64(call.in(), u"offset", ~0ULL));
    EXPECT_TRUE(wmi_put_u64(call.in(), u"offset", 0x1FFFFFFFEULL));  // the low 32 bits
    EXPECT_EQ(exec_count("ReadReg32"), 0);
    uint32_t value = 7;
    EXPECT_EQ(qrel_nvm_read_reg32(name.c_str(), 0xFFFFFFFFu, value), DISCOVERY_REGISTER_READ_FAILED);
    EXPECT_EQ(value, 7u);
    EXPECT_EQ(exec_count("ReadReg32"), 0);
}

TEST_F(Wmi, SixteenBitPutFallsBackToTheTypeTheProviderTakes) {
    const struct {
        std::vector<uint16_t> refused;  // beyond VT_UI2, which the provider never takes
        uint16_t expected_vt;
        int32_t status;
    } cases[] = {{{}, VT_I2, 0}, {{VT_I2}, VT_I4, 0}, {{VT_I2, VT_I4}, VT_EMPTY, HVCRETVAL_DEVICE_DRIVER_INTERFACE_FAILURE}};
    for (const auto& c : cases) {
        builder.machine().faults.clear();
        if (!c.refused.empty()) builder.add_fault("wmi.put", "HLVN_NVRAMAccess.GetNvmOpt.option_num").refuse_vt = c.refused;
        start();
        nvm_option_request r = mac_request();
        EXPECT_EQ(qrel_nvm_get_option(name.c_str(), r), c.status);
        EXPECT_EQ(last_param("GetNvmOpt", "option_num").vt, c.expected_vt);
        if (c.status != 0) {
            EXPECT_EQ(exec_count("GetNvmOpt"), 0);
        }
    }
}

TEST_F(Wmi, ByteArrayLongerThanTheRoomIsCut) {
    sim::OptionValue wide;
    wide.num = 300;
    wide.value = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    builder.machine().adapters[0].options.push_back(wide);
    start();
    nvm_option_request r = mac_request(4);
    r.option_num = 300;
    r.dimensions = 0;
    ASSERT_EQ(qrel_nvm_get_option(name.c_str(), r), 0);
    EXPECT_EQ(r.value[3], 4);
    EXPECT_EQ(r.value[4], 0);

    WmiMethodCall call(name.c_str(), u"HLVN_NVRAMAccess", u"GetNvmOpt");
    ASSERT_EQ(call.begin(), 0);
    for (const char16_t* p : {u"length", u"option_num", u"dimensions", u"index_0", u"index_1", u"index_2", u"index_3"})
        ASSERT_TRUE(wmi_put_u16(call.in(), p, std::u16string(p) == u"option_num" ? 300 : 0));
    ASSERT_EQ(call.execute(WMI_ERROR_UNCHANGED), 0);
    uint8_t buffer[5] = {0};
    uint32_t count = 5;
    uint64_t held = 0;
    ASSERT_TRUE(wmi_get_bytes(call.out(), u"out_buff", buffer, count, &held));
    EXPECT_EQ(count, 5u);
    EXPECT_EQ(held, 12u);  // the answer's own length, beyond the room
    EXPECT_EQ(buffer[4], 5);
    count = 5;
    EXPECT_FALSE(wmi_get_bytes(call.out(), u"out_buff", nullptr, count));
    uint8_t byte = 0;
    EXPECT_FALSE(wmi_get_u8(call.out(), u"out_buff", byte));
    EXPECT_FALSE(wmi_get_u8(call.out(), u"no_such", byte));
}

TEST_F(Wmi, BooleanIsTrueOnlyForAllOnes) {
    for (const auto& c : {std::make_pair(uint16_t{1}, false), std::make_pair(uint16_t{0xFFFF}, true),
                          std::make_pair(uint16_t{0}, false)}) {
        builder.machine().adapters[0].secure_mode_enabled = c.first;
        start();
        bool secure = !c.second;
        EXPECT_EQ(qrel_nvm_get_secure_mode(name.c_str(), secure), 0);
        EXPECT_EQ(secure, c.second) << c.first;
    }
}

TEST_F(Wmi, SixteenBitValuesArriveAsI4) {
    builder.add_fault("wmi.method", "HLVN_NVRAMAccess.GetNvmOpt").error = 0x1234;
    start();
    nvm_option_request r = mac_request();
    EXPECT_NE(qrel_nvm_get_option(name.c_str(), r), 0);
    WmiMethodCall call(name.c_str(), u"HLVN_NVRAMAccess", u"GetNvmLastError");
    ASSERT_EQ(call.begin(), 0);
    EXPECT_EQ(call.in(), nullptr);
    ASSERT_EQ(call.execute(WMI_ERROR_UNCHANGED), 0);
    Variant v;
    ASSERT_EQ(call.out()->get(u"ErrorCode", v), S_OK);
    EXPECT_EQ(v.vt, VT_I4);
    uint16_t code = 0;
    EXPECT_TRUE(wmi_get_u16(call.out(), u"ErrorCode", code));
    EXPECT_EQ(code, 0x1234);
}

struct ErrorCase {
    const char* name;
    std::function<void(sim::MachineBuilder&)> faults;
    int32_t negated, unchanged;
    const char* log_part;
};

// Cases print by name in test listings.
void PrintTo(const ErrorCase& c, std::ostream* out) { *out << c.name; }

class WmiErrors : public Wmi, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(WmiErrors, FailedMethodBecomesTheDriverCodeInEachConvention) {
    builder.add_fault("wmi.method", "HLVN_NVRAMAccess.Read").error = 5;
    builder.add_fault("wmi.method", "HLVN_NVRAMAccess.FlushNvm").error = 5;
    GetParam().faults(builder);
    start();
    {
        WmiMethodCall read(name.c_str(), u"HLVN_NVRAMAccess", u"Read");
        ASSERT_EQ(read.begin(), 0);
        for (const char16_t* p : {u"dir_index", u"length", u"offset"}) ASSERT_TRUE(wmi_put_u32(read.in(), p, 1));
        EXPECT_EQ(read.execute(WMI_ERROR_NEGATED), GetParam().negated);
    }
    {
        WmiMethodCall flush(name.c_str(), u"HLVN_NVRAMAccess", u"FlushNvm");
        ASSERT_EQ(flush.begin(), 0);
        ASSERT_TRUE(wmi_put_u16(flush.in(), u"dummy", 0));
        EXPECT_EQ(flush.execute(WMI_ERROR_UNCHANGED), GetParam().unchanged);
    }
    const std::string log = log_text();
    if (GetParam().log_part[0] != '\0')
        EXPECT_NE(log.find(GetParam().log_part), std::string::npos) << log;
    else
        EXPECT_EQ(log.find("method: Read"), std::string::npos) << log;
    EXPECT_EQ(state().com_init_count, 0);
    EXPECT_EQ(state().live_objects, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WmiErrors,
    ::testing::Values(
        ErrorCase{"code_5", [](sim::MachineBuilder&) {}, -5, 5,
                  "dev: \"Halvorin \"QR\" 2x100G\\Adapter\" method: Read error: 5\n"},
        ErrorCase{"error_fetch_fails",
                  [](sim::MachineBuilder& b) { b.add_fault("wmi.method", "HLVN_NVRAMAccess.GetNvmLastError"); }, -41,
                  -41, "Failed to get NVM last error\n"},
        ErrorCase{"error_code_unreadable",
                  [](sim::MachineBuilder& b) { b.add_fault("wmi.get", "HLVN_NVRAMAccess.GetNvmLastError.ErrorCode"); },
                  -41, -41, ""},
        ErrorCase{"error_fetch_cannot_connect",
                  [](sim::MachineBuilder& b) {
                      sim::FaultRule& r = b.add_fault("wmi.connect", "root\\wmi");
                      r.skip = 1;  // the Read's own connection works, its error fetch does not
                      r.times = 1;
                  },
                  -41, 5, ""},
        ErrorCase{"driver_code_0",
                  [](sim::MachineBuilder& b) {
                      for (sim::FaultRule& f : b.machine().faults) f.error = 0;
                  },
                  -41, -41, "method: Read error: 0\n"}),
    [](const ::testing::TestParamInfo<ErrorCase>& info) { return std::string(info.param.name); });

TEST_F(Wmi, ConnectionFailuresAreSilent) {
    for (const char* call : {"wmi.connect", "com.init", "com.create_instance", "com.security"}) {
        builder.machine().faults.clear();
        builder.add_fault(call);
        start();
        nvm_option_request r = mac_request();
        EXPECT_EQ(qrel_nvm_get_option(name.c_str(), r), HVCRETVAL_DEVICE_DRIVER_INTERFACE_FAILURE) << call;
        bool secure = false;
        EXPECT_EQ(qrel_nvm_get_secure_mode(name.c_str(), secure), HVCRETVAL_DEVICE_DRIVER_INTERFACE_FAILURE) << call;
        EXPECT_EQ(state().com_init_count, 0) << call;
        EXPECT_EQ(state().live_objects, 0) << call;
    }
    EXPECT_EQ(log_text().find("dev: "), std::string::npos);
}

TEST_F(Wmi, SecurityIsSetOnceAndLaterConnectionsStillWork) {
    start();
    nvm_option_request r = mac_request();
    EXPECT_EQ(qrel_nvm_get_option(name.c_str(), r), 0);
    EXPECT_TRUE(state().security_set);
    EXPECT_EQ(co_initialize_security(-1, 0, 3, 0), RPC_E_TOO_LATE);
    EXPECT_EQ(qrel_nvm_get_option(name.c_str(), r), 0);
    EXPECT_EQ(r.value[0], 0x0a);
    EXPECT_EQ(state().com_init_count, 0);
    EXPECT_EQ(state().live_objects, 0);
}

TEST_F(Wmi, MisspeltNamesAreUnknownToTheProvider) {
    start();
    WmiHelper helper(WMI_NAMESPACE);
    ASSERT_TRUE(helper.IsConnected());
    std::unique_ptr<ClassObject> in, out;
    EXPECT_FALSE(helper.GetMethodInParams(u"HLVN_NvramAccess", u"GetNvmOpt", in));
    EXPECT_FALSE(helper.GetMethodInParams(u"HLVN_NVRAMAccess", u"GetNVMOpt", in));
    ASSERT_TRUE(helper.GetMethodInParams(u"HLVN_NVRAMAccess", u"GetNvmOpt", in));
    EXPECT_FALSE(wmi_put_u16(in.get(), u"option_number", 1));
    EXPECT_FALSE(helper.ExecMethod(u"HLVN_NVRAMAccess", "no such adapter", u"GetNvmOpt", in.get(), out));
}

}  // namespace
