#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "common/log.h"
#include "tests/support/temp_dir.h"

namespace {

// Runs the log through one init/close cycle in a fresh folder with the given configuration text.
std::string log_file_after(const std::string& conf, void (*body)()) {
    TempDir dir;
    dir.write("qrelnvm.conf", conf);
    ScopedChdir cd(dir.path());
    qrelnvm_log_init();
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    body();
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    qrelnvm_log_close();
    return dir.exists("qrelnvm.log") ? dir.read("qrelnvm.log") : "<none>";
}

}  // namespace

TEST(Log, RecordFormatsPerLevel) {
    std::string text = log_file_after("QREL_NVM_LOG_LEVEL=7\n", [] {
        qrelnvm_log(2, 1, "%s: failed %d\n", "fn", 5);
        qrelnvm_log(3, 2, "debug line\n");
        qrelnvm_log(2, 4, "info line\n");
        qrelnvm_log(2, 3, "odd level\n");
        qrelnvm_log(1, 1, "console only\n");
        qrelnvm_log(5, 1, "nowhere\n");
    });
    const std::string stamp = "[A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9][0-9] [0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{4}   ";
    const std::regex expected(stamp + "ERROR:fn: failed 5\n" + stamp + "DEBUG:debug line\ninfo line\n" + stamp +
                              "odd level\n");
    EXPECT_TRUE(std::regex_match(text, expected)) << text;
}

TEST(Log, MaskSelectsLevels) {
    auto body = [] {
        qrelnvm_log(2, 1, "error\n");
        qrelnvm_log(2, 2, "debug\n");
        qrelnvm_log(2, 4, "info\n");
    };
    EXPECT_EQ(log_file_after("QREL_NVM_LOG_LEVEL=4\n", body), "info\n");
    EXPECT_EQ(log_file_after("QREL_NVM_LOG_LEVEL=0x4 trailing\n", body), "info\n");
    EXPECT_EQ(log_file_after("#QREL_NVM_LOG_LEVEL=4\nQREL_NVM_LOG_LEVEL=7\n", body), "info\n");
    EXPECT_EQ(log_file_after("QREL_NVM_LOG_LEVEL=0\n", body), "<none>");
    EXPECT_EQ(log_file_after("QREL_NVM_LOG_LEVEL=\n", body), "<none>");
    EXPECT_EQ(log_file_after("QREL_NVM_LOG_LEVEL\n", body), "<none>");
    EXPECT_EQ(log_file_after("OTHER=7\n", body), "<none>");
    EXPECT_EQ(log_file_after("", body), "<none>");
}

TEST(Log, LongLinesAreReadInPieces) {
    auto body = [] { qrelnvm_log(2, 4, "info\n"); };
    // The key far inside a long line is found in a later piece of that line.
    EXPECT_EQ(log_file_after(std::string(1000, 'x') + "QREL_NVM_LOG_LEVEL=4\n", body), "info\n");
    EXPECT_EQ(log_file_after(std::string(1000, '#') + "\nQREL_NVM_LOG_LEVEL=4\n", body), "info\n");
}

TEST(Log, ConsoleStreamsFollowTheLevel) {
    TempDir dir;
    ScopedChdir cd(dir.path());
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    qrelnvm_log(1, 4, "to out %d\n", 1);
    qrelnvm_log(3, 1, "to err\n");
    qrelnvm_log(1, 2, "debug err\n");
    qrelnvm_log(2, 4, "file only\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "to out 1\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "to err\ndebug err\n");
}
