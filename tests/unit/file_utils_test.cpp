// The file and text services of the command handlers, and the record files kept open from creation on.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/files.h"
#include "frontend/file_utils.h"
#include "platform/files.h"
#include "tests/support/sim_fixture.h"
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

// The simulated machine's files, in the working folder the fixture runs in.
class RecordFiles : public SimFixture {
protected:
    static std::string read(const char* name) {
        std::ifstream in(name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static void write(const char* name, const std::string& text) { std::ofstream(name, std::ios::binary) << text; }
};

TEST_F(RecordFiles, OneDescriptorFromCreationToTheLastRecord) {
    start();
    int error = 0;
    std::unique_ptr<platform::RecordFile> file = platform::create_record_file("rec.core", error);
    ASSERT_TRUE(file) << error;
    const uint8_t first[] = {1, 2, 3}, second[] = {4, 5};
    ASSERT_EQ(file->append(first, sizeof first), 0);
    // Renamed in the folder, and another file put under the name: the records still go to the file made.
    ASSERT_EQ(rename("rec.core", "moved.core"), 0);
    write("rec.core", "other");
    ASSERT_EQ(file->append(second, sizeof second), 0);
    std::vector<uint8_t> back;
    ASSERT_EQ(file->read_all(back), 0);
    EXPECT_EQ(back, (std::vector<uint8_t>{1, 2, 3, 4, 5}));
    file.reset();
    EXPECT_EQ(read("moved.core"), std::string("\1\2\3\4\5"));
    EXPECT_EQ(read("rec.core"), "other");

    // Nothing of that name is opened: a file, a link (dangling or not) or a folder.
    ASSERT_EQ(symlink("moved.core", "link.core"), 0);
    ASSERT_EQ(symlink("nowhere", "dangling.core"), 0);
    ASSERT_EQ(mkdir("folder.core", 0755), 0);
    for (const char* name : {"rec.core", "link.core", "dangling.core", "folder.core"}) {
        EXPECT_FALSE(platform::create_record_file(name, error)) << name;
        EXPECT_EQ(error, EEXIST) << name;
    }
    EXPECT_EQ(read("moved.core"), std::string("\1\2\3\4\5"));
}

}  // namespace
