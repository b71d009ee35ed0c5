// The option commands' front part, pre-checks, getoption printing and programmatic access, in process, on
// simulated adapters whose stores hold every table option.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "config/option_commands.h"
#include "config/option_device.h"
#include "frontend/command_table.h"
#include "tests/support/option_store_setup.h"
#include "tests/support/sim_fixture.h"

namespace {

int32_t no_failure_text(int, int32_t status) { return status; }

class OptionCommands : public SimFixture {
protected:
    // One adapter of the given board device id with `functions` functions and `ports` ports.
    void make(uint16_t device_id, int functions, int ports) {
        sim::AdapterSetup desc;
        desc.device_id = device_id;
        desc.description = "Option Adapter";
        id_ = builder.add_adapter_with_functions(desc, functions);
        OptionStoreSetup setup;
        setup.ports = ports;
        setup.functions = functions;
        add_table_options(builder, id_, setup);
    }
    void set(uint16_t num, uint16_t dims, std::vector<uint16_t> index, std::vector<uint8_t> value) {
        builder.set_option(id_, num, dims, index, value);
    }
    // Runs the front part; returns its result when it ended the command, else 0 with `command` ready.
    int32_t front(int command_index, const char* argument, bool force = false) {
        discover();
        command = option_command();
        command.command_index = command_index;
        command.selector = "Option Adapter";
        block = cli_option_block();
        block.force = force;
        int32_t result = 0;
        testing::internal::CaptureStdout();
        const bool ready = qrelnvm_option_front_part(command, argument, block, no_failure_text, result);
        out = testing::internal::GetCapturedStdout();
        return ready ? 0 : result;
    }

    std::string id_;
    option_command command;
    cli_option_block block;
    std::string out;
};

TEST_F(OptionCommands, VfLimitOfOlderGenerationsFollowsPortsAndFunctionsPerPort) {
    make(0x1641, 2, 2);
    builder.machine().functions[0].func_qcfg[43] = 2;  // (128 / 2 ports) / 2 = 32
    EXPECT_EQ(front(CMD_SETOPTION, "num_vf_per_pf:0#32"), 0);
    EXPECT_EQ(front(CMD_SETOPTION, "num_vf_per_pf:0#40"), 16);
    EXPECT_EQ(out, "Invalid value provided. Max 32 VF's can be configured on this PF\n");
    builder.machine().functions[0].func_qcfg[43] = 0;
    EXPECT_EQ(front(CMD_SETOPTION, "num_vf_per_pf:0#8"), 1);
    EXPECT_EQ(out, "Failed to get port pf count\n");
    EXPECT_EQ(front(CMD_SETOPTION, "num_vf_per_pf:0#12"), 16);
    EXPECT_EQ(front(CMD_SETOPTION, "num_vf_per_pf:0#136"), 16);
    EXPECT_EQ(out, "Invalid value provided. Maximum value for this adapter is 128\n");
}

TEST_F(OptionCommands, VfSumOfNewerGenerationsCoversTheOtherFunctions) {
    make(0x1661, 4, 2);
    for (uint16_t f = 1; f < 4; ++f) set(404, 1, {f}, {64, 0});
    EXPECT_EQ(front(CMD_SETOPTION, "num_vf_per_pf:0#64"), 0);
    // The request comes back as it was given.
    EXPECT_EQ(command.request.index[0], 0);
    EXPECT_EQ(command.request.operation, NVM_OPTION_SET);
    EXPECT_EQ(command.request.value[0], 64);
    EXPECT_EQ(front(CMD_SETOPTION, "num_vf_per_pf:0#72"), 16);
    EXPECT_EQ(out, "Invalid value provided. Sum of VF's for all the active PF's exceeds 256\n");
    sim::FaultRule& read = builder.add_fault("wmi.method", "HLVN_NVRAMAccess.GetNvmOpt", "a0.f0");
    read.skip = 1;  // discovery reads first
    read.error = 5;
    EXPECT_EQ(front(CMD_SETOPTION, "num_vf_per_pf:0#8"), 5);
    EXPECT_EQ(out, "Failed to read number of active VF's\n");
}

TEST_F(OptionCommands, RdmaFunctionsAreLimitedToFourOnOlderGenerations) {
    make(0x1641, 4, 2);
    for (uint16_t f = 0; f < 3; ++f) set(506, 1, {f}, {1});
    EXPECT_EQ(front(CMD_SETOPTION, "support_rdma:3#1"), 0);
    set(506, 1, {3}, {1});
    EXPECT_EQ(front(CMD_SETOPTION, "support_rdma:3#1"), 16);
    EXPECT_EQ(out, "Cannot enable RDMA on this function, because this will exceed maximum number of RDMA functions (4).\n");
    EXPECT_EQ(front(CMD_SETOPTION, "support_rdma:3#0"), 0);
}

TEST_F(OptionCommands, CapabilityChecks) {
    make(0x1661, 2, 1);
    EXPECT_EQ(front(CMD_SETOPTION, "port_hide#1"), 1);
    EXPECT_EQ(out, "port hide configuration is not supported on this hardware\n");
    set(19, 0, {}, {0});
    set(160, 0, {}, {0});
    testing::internal::CaptureStderr();
    EXPECT_EQ(front(CMD_SETOPTION, "port_hide#1"), 1);
    EXPECT_EQ(front(CMD_SETOPTION, "mf_mode:0#1"), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "port hide configuration is not supported on this hardware\n"
              "MF mode configuration is not supported on this hardware\n");
    // An automatic link speed passes without asking the firmware which speeds it has.
    EXPECT_EQ(front(CMD_SETOPTION, "drv_link_speed:0#0"), 0);
    for (const sim::JournalEntry& e : state().journal) EXPECT_NE(e.klass, "HLVN_PhyConfig");
    EXPECT_EQ(front(CMD_SETOPTION, "drv_link_speed:0#25G"), 0);
}

TEST_F(OptionCommands, BarSizeCarriesTheBarIndexAndSecureModeFailureEndsAGet) {
    make(0x1661, 2, 2);
    EXPECT_EQ(front(CMD_GETOPTION, "pf_pci_bar2_size:1"), 0);
    EXPECT_EQ(command.request.dimensions, 2);
    EXPECT_EQ(command.request.index[0], 1);
    EXPECT_EQ(command.request.index[1], 2);
    builder.add_fault("wmi.property", "HLVN_DeviceInfo");
    EXPECT_EQ(front(CMD_GETOPTION, "disable_ntuple:0"), -41);
    EXPECT_EQ(front(CMD_SETOPTION, "disable_ntuple:0#1"), 0);  // a set goes on
    EXPECT_NE(log_text().find("Error: Failed to query device secure mode\n"), std::string::npos);
}

TEST_F(OptionCommands, DecimalOutputPrintsNamesAndNumbers) {
    make(0x1661, 2, 2);
    set(401, 0, {}, {1});
    set(357, 1, {0}, {5, 0});
    set(762, 0, {}, {1, 0, 0, 10, 0x20, 0, 0, 0});
    const struct {
        const char* argument;
        bool decimal;
        const char* printed;
    } cases[] = {
        {"enable_sriov", true, "enable_sriov = Enabled\n\n"},
        {"mba_vlan_value:0", true, "mba_vlan_value = 5\n"},
        {"mba_vlan_value:0", false, "mba_vlan_value = 0x5\n"},
        {"oobm_mac_address_port_0", false, "oobm_mac_address_port_0 = 0x200a000001\n"},  // all 64 bits
    };
    for (const auto& c : cases) {
        ASSERT_EQ(front(CMD_GETOPTION, c.argument), 0) << c.argument;
        block.decimal = c.decimal;
        testing::internal::CaptureStdout();
        EXPECT_EQ(qrelnvm_getoption(command, block, no_failure_text), 0);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed) << c.argument;
    }
}

TEST_F(OptionCommands, AccessComposesTheArgumentAndKeepsTheLastFailure) {
    make(0x1661, 4, 2);
    for (uint16_t f = 0; f < 4; ++f) set(804, 1, {f}, {0, 0, 0, 0});
    discover();
    g_last_option_status = 0;
    nvm_option_request request{};
    EXPECT_EQ(qrel_nvm_access_option("Option Adapter", &request, 804, 0, 0x3b, 0, 0, 2, 3000, 1, false), 0);
    EXPECT_EQ(exec_param("SetNvmOpt", "option_num"), 804u);
    EXPECT_EQ(exec_param("SetNvmOpt", "dimensions"), 1u);
    EXPECT_EQ(exec_param("SetNvmOpt", "index_0"), 2u);
    EXPECT_EQ(exec_param("SetNvmOpt", "length"), 28u);
    EXPECT_EQ(g_last_option_status, 0);

    request = nvm_option_request();
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    EXPECT_EQ(qrel_nvm_access_option("Option Adapter", &request, 13, 0, 0x3b, 0, 0, 0, 1, 1, true), -130);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "unsupported nvm option value:0\n");
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Unknown NVM option name 13"), std::string::npos);
    EXPECT_EQ(g_last_option_status, -130);
    EXPECT_NE(log_text().find("Verifying option() value failed for instance 0 with status: "), std::string::npos);

    // A number wider than the option (3 bits) is refused, not cut.
    set(805, 1, {0}, {0});
    request = nvm_option_request();
    EXPECT_EQ(qrel_nvm_access_option("Option Adapter", &request, 805, 0, 0x3b, 0, 0, 0, 8, 1, false), -8);
    EXPECT_EQ(g_last_option_status, -8);

    // A later successful get leaves the failure; a successful set replaces it.
    request = nvm_option_request();
    EXPECT_EQ(qrel_nvm_access_option("Option Adapter", &request, 161, 0, 0x3b, 0, 0, 3, 0, 2, false), 0);
    EXPECT_EQ(exec_param("GetNvmOpt", "dimensions"), 0u);
    EXPECT_EQ(g_last_option_status, -8);
    request = nvm_option_request();
    EXPECT_EQ(qrel_nvm_access_option("Option Adapter", &request, 506, 0, 0x3b, 0, 0, 1, 1, 1, false), 0);
    EXPECT_EQ(g_last_option_status, 0);
}

}  // namespace
