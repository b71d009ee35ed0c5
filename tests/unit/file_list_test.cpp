// Package file patterns expanded into sorted paths.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "image/file_list.h"
#include "tests/support/temp_dir.h"

namespace {

std::vector<std::string> expand(const std::string& pattern, int flags, int* rc) {
    glob_list list{99, nullptr};
    *rc = glob_files(pattern.c_str(), flags, nullptr, &list);
    std::vector<std::string> out(list.paths, list.paths + list.count);
    glob_free(&list);
    EXPECT_EQ(list.count, 0u);
    return out;
}

}  // namespace

TEST(FileList, ExpandsSortedSkippingDotNames) {
    TempDir dir;
    for (const char* name : {"b.PKG", "A.pkg", "c.pkg", ".hidden.pkg", "notes.txt"}) dir.write(name, "x");
    mkdir(dir.file("old.pkg").c_str(), 0755);
    int rc = -1;
    std::vector<std::string> got = expand(dir.path() + "/*.pkg", 0, &rc);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(got, (std::vector<std::string>{dir.file("A.pkg"), dir.file("c.pkg"), dir.file("old.pkg")}));
    got = expand(dir.path() + "/*.?KG", 0, &rc);
    EXPECT_EQ(got, (std::vector<std::string>{dir.file("b.PKG")}));
    got = expand(dir.path() + "/*", GLOB_MARK_DIRECTORIES, &rc);
    EXPECT_EQ(got, (std::vector<std::string>{dir.file("A.pkg"), dir.file("b.PKG"), dir.file("c.pkg"),
                                             dir.file("notes.txt"), dir.file("old.pkg/")}));
    {
        ScopedChdir here(dir.path());
        got = expand("*.txt", 0, &rc);
        EXPECT_EQ(got, (std::vector<std::string>{"notes.txt"}));
        got = expand(".hidden*", 0, &rc);
        EXPECT_EQ(rc, GLOB_FILES_NONE);
        EXPECT_TRUE(got.empty());
    }
    expand(dir.path() + "/*.none", 0, &rc);
    EXPECT_EQ(rc, GLOB_FILES_NONE);
    expand(dir.path() + "/missing/*.pkg", 0, &rc);
    EXPECT_EQ(rc, GLOB_FILES_NONE);
    glob_free(nullptr);
}
