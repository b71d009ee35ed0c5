// The runtime's expansion of wildcard arguments.
#include <gtest/gtest.h>

#include <filesystem>

#include "frontend/wildcard_args.h"
#include "tests/support/temp_dir.h"

TEST(WildcardArguments, ExpandsSortedAndLeavesUnmatchedAlone) {
    TempDir dir;
    for (const char* name : {"b.pkg", "a.pkg", "c.bin", "x1.pkg", "C:d.bin"}) dir.write(name, "x");
    std::filesystem::create_directory(dir.file("sub"));
    dir.write("sub/z.pkg", "x");
    ScopedChdir cd(dir.path());
    // "C:" is part of an ordinary name on Linux.
    std::vector<std::string> storage = {"qrelnvm", "list", "*.pkg", "?.bin", "none*.pkg", "sub/*.pkg", "C:*.bin",
                                        "-dev=?"};
    std::vector<char*> argv;
    for (std::string& s : storage) argv.push_back(&s[0]);
    std::vector<std::string> out = expand_wildcard_arguments(static_cast<int>(argv.size()), argv.data());
    const std::vector<std::string> expected = {"qrelnvm", "list", "a.pkg", "b.pkg", "x1.pkg", "c.bin",
                                               "none*.pkg", "sub/z.pkg", "C:d.bin", "-dev=?"};
    EXPECT_EQ(out, expected);
}
