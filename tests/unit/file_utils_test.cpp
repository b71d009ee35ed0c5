#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/files.h"
#include "frontend/file_utils.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(FileUtils, FileExtension) {
    const struct {
        const char* name;
        const char* extension;
    } cases[] = {
        {".pkg", ""}, {"a.b.pkg", "pkg"}, {"abc", ""}, {"dir.d/fw", "d/fw"}, {"fw.", ""}, {"..x", "x"}, {"", ""},
    };
    for (const auto& c : cases) EXPECT_STREQ(get_file_extension(c.name), c.extension) << c.name;
    EXPECT_STREQ(get_file_extension(nullptr), "");
}

TEST(FileUtils, SplitStringReplacesDelimitersInPlace) {
    char text[] = "a:b::c";
    EXPECT_EQ(split_string(text, ":"), 3u);
    EXPECT_EQ(std::memcmp(text, "a\0b\0\0c", sizeof text), 0);

    char mixed[] = "x=1,y=2";
    EXPECT_EQ(split_string(mixed, "=,"), 3u);
    EXPECT_STREQ(mixed + 6, "2");

    char empty[] = "";
    EXPECT_EQ(split_string(empty, ":"), 0u);
    EXPECT_EQ(split_string(nullptr, ":"), 0xFFFFFFFFu);
}

TEST(FileUtils, ReadFileToBuffer) {
    TempDir dir;
    const std::string contents("pkg\0data\xff", 9);
    dir.write("whole.bin", contents);
    dir.write("empty.bin", "");
    dir.make_fifo("fifo.bin");
    dir.make_sparse("huge.bin", platform::WHOLE_FILE_MAX_BYTES + 1);

    size_t length = 0;
    int32_t status = -1;
    uint8_t* buffer = read_file_to_buffer(dir.file("whole.bin").c_str(), "rb", &length, &status);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(status, READ_FILE_OK);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), length), contents);
    std::free(buffer);

    const struct {
        std::string path;
        int32_t status;
    } failures[] = {
        {dir.file("empty.bin"), READ_FILE_EMPTY_OR_SHORT},
        {dir.file("missing.bin"), READ_FILE_OPEN_FAILED},
        {dir.file("fifo.bin"), READ_FILE_EMPTY_OR_SHORT},  // refused before the open, which would wait for ever
        {dir.file("huge.bin"), READ_FILE_EMPTY_OR_SHORT},  // refused before it is read into memory
        {dir.path(), READ_FILE_EMPTY_OR_SHORT},            // a folder
    };
    for (const auto& f : failures) {
        length = 77;
        status = -1;
        EXPECT_EQ(read_file_to_buffer(f.path.c_str(), "rb", &length, &status), nullptr) << f.path;
        EXPECT_EQ(status, f.status) << f.path;
        EXPECT_EQ(length, 77u) << f.path;
    }
    EXPECT_EQ(read_file_to_buffer(dir.file("whole.bin").c_str(), nullptr, &length, &status), nullptr);
    EXPECT_EQ(status, READ_FILE_OPEN_FAILED);
}

TEST(FileUtils, DeleteReportsOnlyWhenVerbose) {
    TempDir dir;
    const struct {
        uint8_t verbose;
        bool exists;
        bool reported;
    } cases[] = {{0, true, false}, {1, true, true}, {1, false, false}};
    for (const auto& c : cases) {
        if (c.exists) dir.write("seg.tmp", "x");
        const std::string path = dir.file("seg.tmp");
        g_verbose_delete = c.verbose;
        testing::internal::CaptureStdout();
        qrelnvm_delete_file(path.c_str());
        const std::string out = testing::internal::GetCapturedStdout();
        g_verbose_delete = 0;
        EXPECT_FALSE(dir.exists("seg.tmp"));
        EXPECT_EQ(out, c.reported ? "qrelnvm_delete_file: " + path + " deleted\n" : "");
    }
}

TEST(FileUtils, GuardedOpenAndClose) {
    TempDir dir;
    const std::string path = dir.file("out.txt");
    EXPECT_EQ(open_file_if_given(nullptr, "w"), nullptr);
    EXPECT_EQ(open_file_if_given(path.c_str(), nullptr), nullptr);
    EXPECT_FALSE(dir.exists("out.txt"));
    FILE* stream = open_file_if_given(path.c_str(), "w");
    ASSERT_NE(stream, nullptr);
    std::fputs("saved", stream);
    close_file_if_open(stream);
    close_file_if_open(nullptr);
    EXPECT_EQ(dir.read("out.txt"), "saved");
}

}  // namespace
