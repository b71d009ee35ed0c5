// The command runner through the binary: a device command on each adapter of the machine.
#include <gtest/gtest.h>

#include "tests/support/sim_cli.h"

namespace {
class CommandRunnerCli : public SimCliTest {};
}  // namespace

TEST_F(CommandRunnerCli, DeviceCommandOnEachAdapter) {
    use_adapters(2);
    const RunResult all = run({"devid"});
    const std::string ids = "PCI VendorID         : 1f3a\nPCI DeviceID         : 1661\nPCI Subsys VendorID  : 1f3a\n"
                            "PCI Subsys DeviceID  : 8002\n";
    EXPECT_EQ(all.out, "\n\nDevice #1\n---------\nDevice: Test Adapter A\n" + ids +
                           "PCI Device Name      : 0000:3b:00.0\n\n"
                           "\n\nDevice #2\n---------\nDevice: Test Adapter B\n" +
                           ids + "PCI Device Name      : 0000:3c:00.0\n\n");
    EXPECT_EQ(all.exit_code, 0);

    const RunResult one = run({"-dev=Test Adapter B", "devid"});
    EXPECT_EQ(one.out, "\n\nDevice #1\n---------\nDevice: Test Adapter B\n" + ids + "PCI Device Name      : 0000:3c:00.0\n\n");
    EXPECT_EQ(one.exit_code, 0);
}
