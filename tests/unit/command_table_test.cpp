// The command table's lookups, refused words and adapter needs, and the list of package files.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "frontend/command_table.h"
#include "frontend/options.h"
#include "tests/support/temp_dir.h"

TEST(CommandTable, LookupRefusalAndAdapterNeed) {
    EXPECT_EQ(command_lookup("install"), CMD_INSTALL);
    EXPECT_EQ(command_lookup("get_sync_ethernet"), 49);
    EXPECT_EQ(command_lookup("Install"), -1);
    EXPECT_EQ(command_lookup(""), -1);
    EXPECT_TRUE(is_refused_command("vf"));
    EXPECT_TRUE(is_refused_command("add_tunnel_redirect"));
    EXPECT_FALSE(is_refused_command("vf=1"));
    EXPECT_FALSE(is_refused_command("install"));
    std::string no_adapter;
    for (int i = 0; i < QRELNVM_COMMAND_COUNT; ++i)
        if (!command_needs_adapter(i)) no_adapter += std::string(command_table[i]) + " ";
    EXPECT_EQ(no_adapter, "version devid pkgver install verify listdev moduleinfo list view ");
}

TEST(PackageFileList, SkipsDirectoriesAndStopsAtOneThousand) {
    TempDir dir;
    std::filesystem::create_directory(dir.file("folder"));
    package_file_list files;
    qrelnvm_add_package_file(files, dir.file("folder").c_str());
    qrelnvm_add_package_file(files, "does-not-exist.pkg");
    EXPECT_EQ(files, package_file_list{"does-not-exist.pkg"});
    for (int i = 1; i < 1000; ++i) qrelnvm_add_package_file(files, ("f" + std::to_string(i)).c_str());
    testing::internal::CaptureStderr();
    qrelnvm_add_package_file(files, "one-too-many.pkg");
    qrelnvm_add_package_file(files, "two-too-many.pkg");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "!Maximum number of package files reached: 1000\n!Maximum number of package files reached: 1000\n");
    EXPECT_EQ(files.size(), 1000u);
    EXPECT_EQ(files.back(), "f999");
}
