#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "tests/support/temp_dir.h"

namespace {

struct Output {
    int status = -1;
    std::string text;
};

// Runs the simulator's control program (beside the tool) on the machine in `dir`.
Output control(const std::string& dir, const std::string& args) {
    const std::string tool = QRELNVM_BINARY;
    const std::string command =
        "QRELNVM_SIM_DIR='" + dir + "' " + tool.substr(0, tool.rfind('/') + 1) + "qrelnvm_sim " + args + " 2>&1";
    Output out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return out;
    char buffer[512];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.text.append(buffer, n);
    const int status = pclose(pipe);
    out.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

TEST(SimNvmCli, ControlProgramListsAnAdaptersNvmDirectory) {
    TempDir machine;
    ASSERT_EQ(control(machine.path(), "create").status, 0);
    const Output listing = control(machine.path(), "nvm a1");
    EXPECT_EQ(listing.status, 0);
    EXPECT_EQ(listing.text.rfind("adapter a1: 4 entries, entry length 24, 8388608 bytes\n"
                                 "index type ordinal ext    attr   location   length     data_len   crc32\n"
                                 "    0    1       0 0x0000 0x0000 0x00001000 0x00001000 ",
                                 0),
              0u)
        << listing.text;
    EXPECT_NE(listing.text.find("\n    3   81       0 0x0000 0x0000 "), std::string::npos) << listing.text;
    EXPECT_EQ(control(machine.path(), "nvm").text.find("adapter a0"), 0u);

    const Output missing = control(machine.path(), "nvm a7");
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.text, "qrelnvm_sim: no adapter a7\n");
}

}  // namespace
