// The simulated firmware's NVM image: item creation, reads and writes inside the room, the directory bytes and the
// checksum.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "sim/builder.h"
#include "sim/nvm_image.h"
#include "tests/support/temp_dir.h"

namespace {

class SimNvm : public ::testing::Test {
protected:
    void SetUp() override {
        adapter.id = "a0";
        adapter.nvm_size = 0x10000;
        ASSERT_TRUE(nvm().format());
    }
    sim::NvmImage nvm() { return sim::NvmImage(dir.path(), adapter); }
    TempDir dir;
    sim::Adapter adapter;
};

TEST_F(SimNvm, CreateReplacesAnIdentityAtItsIndexAndNeverOverlaps) {
    sim::NvmImage image = nvm();
    uint32_t a = 9, b = 9, c = 9;
    ASSERT_EQ(image.create(5, 0, 0, 0, 100, a), 0);
    ASSERT_EQ(image.create(6, 0, 0, 0, 100, b), 0);
    ASSERT_EQ(image.write(a, 0, std::vector<uint8_t>(100, 0xAA)), 0);
    ASSERT_EQ(image.write(b, 0, std::vector<uint8_t>(100, 0xBB)), 0);
    // Bigger room for the first identity: same index, a new place after the second item, erased.
    ASSERT_EQ(image.create(5, 0, 0, 0, 300, c), 0);
    EXPECT_EQ(c, a);
    const nvm_dir_entry first = image.entries()[a], second = image.entries()[b];
    EXPECT_TRUE(first.location >= second.location + second.length || first.location + first.length <= second.location);
    EXPECT_EQ(first.data_length, 0u);
    std::vector<uint8_t> out;
    ASSERT_EQ(image.read(a, 0, 300, out), 0);
    EXPECT_EQ(out, std::vector<uint8_t>(300, 0xFF));
    ASSERT_EQ(image.read(b, 0, 100, out), 0);
    EXPECT_EQ(out, std::vector<uint8_t>(100, 0xBB));
    // A deleted entry is taken by the next new item; the old place is free again.
    uint32_t reused = 9;
    ASSERT_EQ(image.create(8, 0, 0, 0, 50, reused), 0);
    EXPECT_EQ(reused, 2u);
    EXPECT_EQ(image.entries()[reused].location, 0x1000u);  // first fit in the gap the moved item left

    // Another image object sees the same NVM.
    sim::NvmImage again = nvm();
    ASSERT_TRUE(again.load());
    EXPECT_EQ(again.entries().size(), 3u);
}

TEST_F(SimNvm, WritesAndReadsStayInsideTheRoom) {
    sim::NvmImage image = nvm();
    uint32_t index = 0, exempt = 0, too_big = 0;
    ASSERT_EQ(image.create(1, 0, 0, 0, 16, index), 0);
    EXPECT_EQ(image.write(index, 10, std::vector<uint8_t>(7, 1)), sim::NVM_ERROR_NO_SPACE);
    EXPECT_EQ(image.entries()[index].data_length, 0u);
    ASSERT_EQ(image.write(index, 10, std::vector<uint8_t>(6, 1)), 0);
    EXPECT_EQ(image.entries()[index].data_length, 16u);
    std::vector<uint8_t> out;
    ASSERT_EQ(image.read(index, 8, 100, out), 0);
    EXPECT_EQ(out, (std::vector<uint8_t>{0xFF, 0xFF, 1, 1, 1, 1, 1, 1}));
    EXPECT_EQ(image.read(index, 17, 1, out), sim::NVM_ERROR_BAD_INDEX);
    EXPECT_EQ(image.read(5, 0, 1, out), sim::NVM_ERROR_BAD_INDEX);
    // "No-Chksum" items keep the checksum they were given.
    ASSERT_EQ(image.create(2, 0, 0, NVM_ATTR_NO_CHKSUM, 8, exempt), 0);
    ASSERT_EQ(image.write(exempt, 0, std::vector<uint8_t>(8, 3)), 0);
    EXPECT_EQ(image.entries()[exempt].checksum, 0u);
    EXPECT_EQ(image.create(3, 0, 0, 0, 0x10000, too_big), sim::NVM_ERROR_NO_SPACE);
}

TEST_F(SimNvm, DirectoryBytesFollowTheEntryLength) {
    sim::NvmImage image = nvm();
    uint32_t index = 0;
    ASSERT_EQ(image.create(0x34, 7, 2, NVM_ATTR_TRAILER, 16, index), 0);
    ASSERT_EQ(image.write(index, 0, {'1', '2', '3', '4', '5', '6', '7', '8', '9'}), 0);
    EXPECT_EQ(image.entries()[index].checksum, 0xCBF43926u);  // the standard CRC-32 check value
    for (uint32_t length : {20u, 24u, 32u}) {
        const std::vector<uint8_t> bytes = image.directory_bytes(length);
        ASSERT_EQ(bytes.size(), length);
        EXPECT_EQ(bytes[0], 0x34);
        EXPECT_EQ(bytes[2], 7);
        EXPECT_EQ(bytes[4], 2);
        EXPECT_EQ(bytes[6], NVM_ATTR_TRAILER);
        if (length > 24) {
            EXPECT_EQ(bytes[24], 0);
        }
    }
}

TEST(SimNvmSeed, DescriptionFilesMayCarryNvmItems) {
    TempDir dir;
    sim::Machine m;
    std::string error;
    const nlohmann::json j = {
        {"adapters", {{{"id", "a0"}, {"nvm_entry_length", 32},
                       {"nvm", {{{"type", 5}, {"room", 64}, {"data", "0102"}}, {{"type", 1}, {"data", "41"}}}}}}}};
    ASSERT_TRUE(sim::machine_from_json(j, m, error)) << error;
    ASSERT_TRUE(sim::save_machine(dir.path(), m, error)) << error;
    sim::Machine loaded;
    ASSERT_TRUE(sim::load_machine(dir.path(), loaded, error)) << error;
    EXPECT_EQ(loaded.adapters[0].nvm_entry_length, 32u);
    sim::NvmImage image(dir.path(), loaded.adapters[0]);
    ASSERT_TRUE(image.load());
    ASSERT_EQ(image.entries().size(), 2u);
    EXPECT_EQ(image.entries()[0].length, 64u);
    EXPECT_EQ(image.entries()[0].data_length, 2u);
    EXPECT_EQ(image.entries()[1].length, 1u);
}

}  // namespace

// Data written in pieces: the CRC follows the data whatever the order of the pieces; the directory file is
// replaced only when an entry changed.
TEST_F(SimNvm, PieceWritesKeepTheChecksumAndRewriteTheDirectoryOnlyOnChange) {
    sim::NvmImage image = nvm();
    uint32_t index = 0, exempt = 0;
    ASSERT_EQ(image.create(1, 0, 0, 0, 4096, index), 0);
    std::vector<uint8_t> data(3000);
    for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 7 + 1);
    auto piece = [&](size_t from, size_t to) { return std::vector<uint8_t>(data.begin() + from, data.begin() + to); };
    ASSERT_EQ(image.write(index, 0, piece(0, 1000)), 0);
    ASSERT_EQ(image.write(index, 1000, piece(1000, 2000)), 0);                     // appended
    ASSERT_EQ(image.write(index, 2500, piece(2500, 3000)), 0);                     // past the end: a gap
    ASSERT_EQ(image.write(index, 2000, piece(2000, 2500)), 0);                     // the gap filled
    ASSERT_EQ(image.write(index, 10, std::vector<uint8_t>(data.begin() + 10, data.begin() + 20)), 0);  // rewrite
    EXPECT_EQ(image.entries()[index].data_length, 3000u);
    EXPECT_EQ(image.entries()[index].checksum, sim::nvm_crc32(data.data(), data.size()));

    const std::string directory = "nvm/a0.json";
    dir.mark(directory);
    ASSERT_EQ(image.write(index, 100, piece(100, 200)), 0);  // the same bytes again: no entry changes
    EXPECT_TRUE(dir.still_marked(directory));
    ASSERT_EQ(image.create(2, 0, 0, NVM_ATTR_NO_CHKSUM, 64, exempt), 0);
    ASSERT_EQ(image.write(exempt, 0, std::vector<uint8_t>(32, 5)), 0);
    EXPECT_FALSE(dir.still_marked(directory));
    dir.mark(directory);
    ASSERT_EQ(image.write(exempt, 0, std::vector<uint8_t>(32, 6)), 0);  // new bytes, the same entry
    EXPECT_TRUE(dir.still_marked(directory));
    ASSERT_TRUE(image.load());  // the marked file still reads
}

TEST_F(SimNvm, PutItemLeavesTheRestOfTheRoomErased) {
    sim::NvmImage image = nvm();
    const std::vector<uint8_t> data(100, 0x42);
    ASSERT_EQ(image.put_item(7, 0, 0, 0, 200000 / 4, data), 0);
    const int32_t index = image.find(7, 0, 0);
    ASSERT_GE(index, 0);
    const nvm_dir_entry& e = image.entries()[static_cast<size_t>(index)];
    EXPECT_EQ(e.data_length, 100u);
    EXPECT_EQ(e.length, 50000u);
    EXPECT_EQ(e.checksum, sim::nvm_crc32(data.data(), data.size()));
    std::vector<uint8_t> out;
    ASSERT_EQ(image.read(static_cast<uint32_t>(index), 0, e.length, out), 0);
    std::vector<uint8_t> expected(e.length, 0xFF);
    std::copy(data.begin(), data.end(), expected.begin());
    EXPECT_EQ(out, expected);
}
