// The log call: record formats per level, the level mask, long lines, the console streams, and the
// configuration file's first-run text and online settings.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "common/log.h"
#include "common/settings.h"
#include "platform/files.h"
#include "tests/support/temp_dir.h"

namespace {

// Runs the log through one init/close cycle in a fresh folder with the given configuration text.
std::string log_file_after(const std::string& conf, void (*body)()) {
    TempDir dir;
    dir.write("qrelnvm.conf", conf);
    ScopedChdir cd(dir.path());
    qrelnvm_log_init(platform::log_files());
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    body();
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    qrelnvm_log_close();
    return dir.exists("qrelnvm.log") ? dir.read("qrelnvm.log") : "<none>";
}

// A record's time stamp: the 24 characters of a calendar time text ("Thu Jan  5 11:06:13 2023") and three
// spaces. In the shape, A is an upper-case letter, a a lower-case one, 9 a digit and _ a space or a digit.
const std::string STAMP_SHAPE = "Aaa Aaa _9 99:99:99 9999   ";

bool fits_stamp_shape(char shape, unsigned char c) {
    switch (shape) {
        case 'A': return std::isupper(c) != 0;
        case 'a': return std::islower(c) != 0;
        case '9': return std::isdigit(c) != 0;
        case '_': return c == ' ' || std::isdigit(c) != 0;
        default: return c == static_cast<unsigned char>(shape);
    }
}

bool stamp_at(const std::string& text, size_t pos) {
    if (pos > text.size() || text.size() - pos < STAMP_SHAPE.size()) return false;
    for (size_t i = 0; i < STAMP_SHAPE.size(); ++i) {
        if (!fits_stamp_shape(STAMP_SHAPE[i], static_cast<unsigned char>(text[pos + i]))) return false;
    }
    return true;
}

// True when `text` is exactly the given pieces, each after a time stamp.
bool is_stamped_pieces(const std::string& text, const std::vector<std::string>& pieces) {
    size_t pos = 0;
    for (const std::string& piece : pieces) {
        if (!stamp_at(text, pos)) return false;
        pos += STAMP_SHAPE.size();
        if (text.compare(pos, piece.size(), piece) != 0) return false;
        pos += piece.size();
    }
    return pos == text.size();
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
    EXPECT_TRUE(is_stamped_pieces(text, {"ERROR:fn: failed 5\n", "DEBUG:debug line\ninfo line\n", "odd level\n"}))
        << text;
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
    EXPECT_EQ(log_file_after("QREL_NVM_LOG_LEVEL=4" + std::string(300, ' ') + "\n", body), "info\n");
    // A line longer than the room is named in the log by its number; one of 255 characters fits, and so does the
    // last line without a line end. The text of a line never reaches the log.
    const std::string too_long = " of qrelnvm.conf is too long (over 255 characters), passed over\n";
    const std::string text =
        log_file_after("QREL_NVM_LOG_LEVEL=1\n" + std::string(300, '%') + "\n" + std::string(255, '#') + "\n" +
                           std::string(256, 's') + "\n" + std::string(255, '#'),
                       [] {});
    EXPECT_TRUE(is_stamped_pieces(text, {"ERROR:qrelnvm_log_init: line 2" + too_long,
                                         "ERROR:qrelnvm_log_init: line 4" + too_long}))
        << text;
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

TEST(Log, FirstRunWritesTheDefaultTextWordForWord) {
    TempDir dir;
    ScopedChdir cd(dir.path());
    qrelnvm_log_init(platform::log_files());
    qrelnvm_log_close();
    const std::string text = dir.read("qrelnvm.conf");
    EXPECT_EQ(text,
              "#qrelnvm configuration file v1.0\n\n#Supported values for qrelnvm log level\n#0 - Disabled\n#1 - Error\n"
              "#2 - Debug\n#3 - Error | Debug\n#4 - Information\n#5 - Error | Information\n#6 - Debug | Information\n"
              "#7 - Error | Debug | Information\nQREL_NVM_LOG_LEVEL=7\n");
    EXPECT_EQ(text.size(), 250u);
}

TEST(Log, OnlineSettingsBesideTheLevel) {
    struct Case {
        std::string conf;
        std::string host, ca_file;
        uint32_t timeout;
        uint32_t mask;
    };
    const std::string kDefaultHost = QRELNVM_DEFAULT_ONLINE_HOST;
    const std::vector<Case> cases = {
        {"QREL_NVM_LOG_LEVEL=7\n", kDefaultHost, "", QRELNVM_DEFAULT_ONLINE_TIMEOUT, 7},
        // Settings before and after the level line, unknown lines and a CRLF line end.
        {"QREL_NVM_ONLINE_HOST=127.0.0.1:8443\r\nQREL_NVM_LOG_LEVEL=4\nOTHER=1\n"
         "QREL_NVM_ONLINE_CA_FILE= /etc/ca bundle.pem \nQREL_NVM_ONLINE_TIMEOUT=5\n",
         "127.0.0.1:8443", "/etc/ca bundle.pem", 5, 4},
        // A setting's key counts only at the start of a line; a later line sets it again.
        {"#QREL_NVM_ONLINE_HOST=commented\nQREL_NVM_ONLINE_HOST=a\nQREL_NVM_ONLINE_HOST=b\n", "b", "",
         QRELNVM_DEFAULT_ONLINE_TIMEOUT, 0},
        // Time-outs that are no number of seconds keep the default; a huge one is capped.
        {"QREL_NVM_ONLINE_TIMEOUT=-5\n", kDefaultHost, "", QRELNVM_DEFAULT_ONLINE_TIMEOUT, 0},
        {"QREL_NVM_ONLINE_TIMEOUT=0\n", kDefaultHost, "", QRELNVM_DEFAULT_ONLINE_TIMEOUT, 0},
        {"QREL_NVM_ONLINE_TIMEOUT=10s\n", kDefaultHost, "", QRELNVM_DEFAULT_ONLINE_TIMEOUT, 0},
        {"QREL_NVM_ONLINE_TIMEOUT=99999999999\n", kDefaultHost, "", QRELNVM_MAX_ONLINE_TIMEOUT, 0},
        {"QREL_NVM_ONLINE_HOST=\n", kDefaultHost, "", QRELNVM_DEFAULT_ONLINE_TIMEOUT, 0},
        // A line longer than the 255 characters of one read sets nothing, neither by its start nor by its tail;
        // one of 255 characters is taken whole, and the next line is read as it stands.
        {"QREL_NVM_ONLINE_HOST=127.0.0.1:7\n" + std::string(255, '#') + "QREL_NVM_ONLINE_HOST=127.0.0.1:9\n",
         "127.0.0.1:7", "", QRELNVM_DEFAULT_ONLINE_TIMEOUT, 0},
        {"QREL_NVM_ONLINE_CA_FILE=/" + std::string(231, 'c') + "\nQREL_NVM_ONLINE_TIMEOUT=5\n", kDefaultHost, "",
         5, 0},
        {"QREL_NVM_ONLINE_CA_FILE=/" + std::string(230, 'c') + "\nQREL_NVM_ONLINE_TIMEOUT=5\n", kDefaultHost,
         "/" + std::string(230, 'c'), 5, 0},
        // The level line stays found in the first piece of a long line.
        {"QREL_NVM_LOG_LEVEL=4 " + std::string(300, 'x') + "QREL_NVM_ONLINE_TIMEOUT=7\n", kDefaultHost, "",
         QRELNVM_DEFAULT_ONLINE_TIMEOUT, 4},
    };
    for (const Case& c : cases) {
        TempDir dir;
        dir.write("qrelnvm.conf", c.conf);
        ScopedChdir cd(dir.path());
        qrelnvm_log_init(platform::log_files());
        const online_settings& s = qrelnvm_online_settings();
        EXPECT_EQ(s.host, c.host) << c.conf;
        EXPECT_EQ(s.ca_file, c.ca_file) << c.conf;
        EXPECT_EQ(s.timeout_seconds, c.timeout) << c.conf;
        EXPECT_EQ(qrelnvm_log_mask(), c.mask) << c.conf;
        qrelnvm_log_close();
    }
    // A run without a configuration file has the defaults, even after one that had settings.
    TempDir fresh;
    ScopedChdir cd(fresh.path());
    qrelnvm_log_init(platform::log_files());
    EXPECT_EQ(qrelnvm_online_settings().host, kDefaultHost);
    EXPECT_EQ(qrelnvm_online_settings().timeout_seconds, QRELNVM_DEFAULT_ONLINE_TIMEOUT);
    qrelnvm_log_close();
}
