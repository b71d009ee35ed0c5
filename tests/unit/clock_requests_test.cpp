// The requests the clock commands fill: the PTP extended image from the validated pairs, and the SyncE
// configuration as it reaches the simulated firmware.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "common/byte_order.h"
#include "diag/clock_commands.h"
#include "tests/support/sim_fixture.h"

namespace {

class ClockRequests : public SimFixture {
protected:
    void SetUp() override {
        SimFixture::SetUp();
        builder.add_adapter_with_functions(sim::AdapterSetup(), 2);
        name_ = builder.machine().functions[0].adapter_name();
        sim::FirmwareState& fw = builder.machine().adapters[0].firmware;
        fw.capability_flags |= 1u << 2;
        fw.capability_clock_flags = 0x80;
        builder.machine().functions[0].firmware.synce.frequency_profile = 1;
    }
    // The words of a command line: the program, -dev= and the command word, then `rest` from slot 3.
    void words(const std::vector<const char*>& rest) {
        std::memset(args_, 0, sizeof args_);
        std::strcpy(args_[0], "qrelnvm");
        std::strcpy(args_[1], ("-dev=" + name_).c_str());
        std::strcpy(args_[2], "command");
        for (size_t i = 0; i < rest.size(); ++i) std::strcpy(args_[3 + i], rest[i]);
        count_ = static_cast<int>(3 + rest.size());
    }
    std::vector<uint8_t> last_request() {
        for (auto e = state().journal.rbegin(); e != state().journal.rend(); ++e)
            if (e->kind == "ExecMethod" && e->method == "FmsgPt")
                for (const auto& p : e->in)
                    if (p.first == "hw_msg") return p.second.array->elements;
        return {};
    }
    std::string name_;
    argument_table args_;
    int count_ = 0;
};

TEST_F(ClockRequests, PtpPairsFillTheirFields) {
    ASSERT_EQ(discover(), 0);
    words({"primary_pf", "1", "secondary_pf", "0", "secondary_mode", "pf_only", "failover_timer", "010"});
    uint8_t request[PTP_EXTENDED_REQUEST_SIZE] = {};
    for (int value = 4; value < count_; value += 2)
        EXPECT_EQ(qerlnvm_validate_ptp_ext_params_value(name_.c_str(), value, args_, request), 0) << value;
    EXPECT_EQ(le16_at(request + 16), 0x0F);
    EXPECT_EQ(le16_at(request + 18), 2);  // PF 1
    EXPECT_EQ(le16_at(request + 20), 1);  // PF 0
    EXPECT_EQ(request[22], 2);
    EXPECT_EQ(le32_at(request + 24), 8u);
    for (size_t i : {0, 15, 23, 28, 31}) EXPECT_EQ(request[i], 0) << i;

    uint8_t never[PTP_EXTENDED_REQUEST_SIZE] = {};
    words({"failover_timer", "4294967295"});
    EXPECT_EQ(qerlnvm_validate_ptp_ext_params_value(name_.c_str(), 4, args_, never), 0);
    EXPECT_EQ(le32_at(never + 24), 0xFFFFFFFFu);
    EXPECT_EQ(le16_at(never + 16), 0x08);
}

TEST_F(ClockRequests, SynceConfigurationCarriesOnlyTheGivenStates) {
    ASSERT_EQ(discover(), 0);
    words({"secondary_clock_state", "Disable", "primary_clock_state", "Enable"});
    ASSERT_EQ(qrelnvm_set_sync_ethernet(name_.c_str(), args_, count_), 0);
    const std::vector<uint8_t> sent = last_request();
    ASSERT_EQ(sent.size(), 24u);
    EXPECT_EQ(le16_at(sent.data()), 0x01AB);
    EXPECT_EQ(le16_at(sent.data() + 2), 0xFFFF);
    EXPECT_EQ(le16_at(sent.data() + 6), 0xFFFF);
    EXPECT_EQ(sent[16], 0x06);
    EXPECT_EQ(sent[17], 0);
    EXPECT_EQ(sent[18], 1);
    EXPECT_EQ(sent[19], 0);

    words({"primary_clock_state", "disable"});
    ASSERT_EQ(qrelnvm_set_sync_ethernet(name_.c_str(), args_, count_), 0);
    EXPECT_EQ(last_request()[16], 0x02);
    EXPECT_EQ(last_request()[18], 0);
}

}  // namespace
