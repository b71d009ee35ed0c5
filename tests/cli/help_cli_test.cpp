// The help options through the binary.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/run_binary.h"
#include "tests/support/temp_dir.h"

namespace {

// The size test must come first: the sizes are unsigned, so subtracting a longer tail would wrap
// round.
bool ends_with(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

TEST(CliHelp, HelpOptionsPrintTheMainPage) {
    TempDir dir;
    for (const char* option : {"-h", "-?", "-vh", "--help"}) {
        SCOPED_TRACE(option);
        RunResult r = run_qrelnvm({option}, RunOptions{dir.path(), {}, ""});
        EXPECT_EQ(r.exit_code, 0);
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        EXPECT_EQ(r.out.rfind("NAME\n        qrelnvm\n\nDESCRIPTION\n", 0), 0u);
        EXPECT_TRUE(ends_with(r.out, "\n        To reset firmware                : qrelnvm -dev=<ethX> reset\n"));
        EXPECT_EQ(r.err, "");
    }
}

}  // namespace
