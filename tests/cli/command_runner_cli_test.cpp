#include <gtest/gtest.h>

#include "tests/support/sim_cli.h"

namespace {
class CommandRunnerCli : public SimCliTest {};
}  // namespace

TEST_F(CommandRunnerCli, DeviceCommandOnEachAdapter) {
    use_adapters(2);
    const RunResult all = run({"devid"});
    EXPECT_EQ(all.out,
              "\n\nDevice #1\n---------\nDevice: Test Adapter A\n"
              "\n\nDevice #2\n---------\nDevice: Test Adapter B\n");
    EXPECT_EQ(all.exit_code, exit_status(-58));

    const RunResult one = run({"-dev=Test Adapter B", "devid"});
    EXPECT_EQ(one.out, "\n\nDevice #1\n---------\nDevice: Test Adapter B\n");
    EXPECT_EQ(one.exit_code, exit_status(-58));
}
