#include <gtest/gtest.h>

#include "tests/support/run_binary.h"
#include "tests/support/temp_dir.h"

TEST(Cli, NoArgumentsAsksForACommand) {
    TempDir dir;
    RunResult r = run_qrelnvm({}, RunOptions{dir.path(), {}, ""});
    EXPECT_EQ(r.exit_code, 30);
    EXPECT_EQ(r.out, "No command specified, use \"qrelnvm -h\" for help.\n");
}
