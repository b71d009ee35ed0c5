// The NVM directory and item methods on a simulated adapter: directory reads, finds, writes in pieces, rewrites,
// failures and power loss.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "device/nvm_methods.h"
#include "image/status_codes.h"
#include "sim/nvm_image.h"
#include "tests/support/sim_fixture.h"

namespace {

std::vector<uint8_t> pattern(size_t n, uint8_t seed) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(seed + i * 7 + (i >> 8));
    return v;
}

class Nvm : public SimFixture {
protected:
    void SetUp() override {
        SimFixture::SetUp();
        aid = add_single_function_adapter(name);
    }
    sim::Adapter& adapter() { return *builder.machine().find_adapter(aid); }
    // The adapter's NVM as the simulated firmware holds it now.
    sim::NvmImage image() {
        sim::NvmImage nvm(machine_dir.path(), *sim::current_machine().find_adapter(aid));
        EXPECT_TRUE(nvm.load());
        return nvm;
    }
    // (offset, length) of each Modify call so far.
    std::vector<std::pair<uint32_t, uint32_t>> modify_calls() {
        std::vector<std::pair<uint32_t, uint32_t>> calls;
        for (const sim::JournalEntry& e : state().journal) {
            if (e.kind != "ExecMethod" || e.method != "Modify") continue;
            uint32_t offset = 0, length = 0;
            for (const auto& p : e.in) {
                if (p.first == "offset") offset = p.second.number;
                if (p.first == "length") length = p.second.number;
            }
            calls.emplace_back(offset, length);
        }
        return calls;
    }
    std::vector<uint8_t> read_item(int32_t index, uint32_t offset, uint32_t length) {
        std::vector<uint8_t> out(length, 0xEE);
        EXPECT_EQ(qrelnvmGetItem(name.c_str(), static_cast<uint32_t>(index), offset, out.data(), length), 0);
        out.resize(length);
        return out;
    }
    std::string aid, name;
};

TEST_F(Nvm, DirectoryFollowsTheDriversEntryLength) {
    const struct {
        uint32_t entry_length;
        int32_t status;
    } cases[] = {{20, HVCRETVAL_INVALID_LENGTH_PARAMETER}, {24, 0}, {32, 0}};
    builder.add_nvm_item(aid, NVM_TYPE_PKGLOG, 0, 0, 0, pattern(40, 1), 64);
    builder.add_nvm_item(aid, NVM_TYPE_VPD, 3, NVM_EXT_INACTIVE, NVM_ATTR_TRAILER, pattern(10, 2), 16);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry_length);
        adapter().nvm_entry_length = c.entry_length;
        start();
        uint32_t count = 77;
        nvm_dir_entry entries[4];
        std::memset(entries, 0, sizeof entries);
        EXPECT_EQ(qrelnvmGetDir(name.c_str(), count, entries, 100), c.status);
        if (c.status != 0) {
            EXPECT_EQ(count, 0u);
            EXPECT_EQ(exec_count("GetDirectoryEntries"), 0);
            continue;
        }
        ASSERT_EQ(count, 2u);
        EXPECT_EQ(entries[1].type, NVM_TYPE_VPD);
        EXPECT_EQ(entries[1].ordinal, 3);
        EXPECT_EQ(entries[1].ext, NVM_EXT_INACTIVE);
        EXPECT_EQ(entries[1].attr, NVM_ATTR_TRAILER);
        EXPECT_EQ(entries[1].length, 16u);
        EXPECT_EQ(entries[1].data_length, 10u);
        EXPECT_EQ(entries[1].checksum, sim::nvm_crc32(pattern(10, 2).data(), 10));
        EXPECT_GE(entries[1].location, entries[0].location + entries[0].length);
    }
}

TEST_F(Nvm, DirectoriesThatDoNotFitAreRefused) {
    // 101 entries: more than a find looks through.
    for (int i = 0; i < 101; ++i) builder.add_nvm_item(aid, NVM_TYPE_FRU, static_cast<uint16_t>(i), 0, 0, {1}, 4);
    start();
    EXPECT_EQ(qrel_nvm_find_dir_entry(name.c_str(), NVM_TYPE_FRU, 0, 0, nullptr), HVCRETVAL_INSUFFICIENT_SPACE);
    EXPECT_EQ(qrel_nvm_find_dir_entry(name.c_str(), NVM_TYPE_VPD, 0, 0, nullptr), HVCRETVAL_INSUFFICIENT_SPACE);
    uint32_t count = 0;
    EXPECT_EQ(qrelnvmGetDir(name.c_str(), count, nullptr, 100), 0);  // the count alone is fine
    EXPECT_EQ(count, 101u);

    // 100 entries of 48 bytes need 4800 bytes: more than the 4096-byte area, so nothing is fetched.
    adapter().nvm_seed.resize(100);
    adapter().nvm_entry_length = 48;
    start();
    nvm_dir_entry entries[100];
    EXPECT_EQ(qrelnvmGetDir(name.c_str(), count, entries, 100), HVCRETVAL_INSUFFICIENT_SPACE);
    EXPECT_EQ(exec_count("GetDirectoryEntries"), 0);
}

TEST_F(Nvm, FindTakesTheFirstEntryOfTheWholeIdentity) {
    builder.add_nvm_item(aid, NVM_TYPE_VPD, 0, NVM_EXT_INACTIVE, 0, {1}, 4);
    builder.add_nvm_item(aid, NVM_TYPE_VPD, 1, 0, 0, {2}, 4);
    builder.add_nvm_item(aid, NVM_TYPE_VPD, 0, 0, 0, {3}, 4);
    start();
    nvm_dir_entry e;
    EXPECT_EQ(qrel_nvm_find_dir_entry(name.c_str(), NVM_TYPE_VPD, 0, 0, &e), 2);
    EXPECT_EQ(e.checksum, sim::nvm_crc32(std::vector<uint8_t>{3}.data(), 1));
    EXPECT_EQ(qrel_nvm_find_dir_entry(name.c_str(), NVM_TYPE_VPD, 0, NVM_EXT_INACTIVE, nullptr), 0);
    EXPECT_EQ(qrel_nvm_find_dir_entry(name.c_str(), NVM_TYPE_VPD, 2, 0, &e), HVCRETVAL_ITEM_NOT_FOUND);
    EXPECT_EQ(e.type, 0);  // cleared
    adapter().nvm_seed.clear();
    start();
    EXPECT_EQ(qrel_nvm_find_dir_entry(name.c_str(), NVM_TYPE_VPD, 0, 0, nullptr), HVCRETVAL_ITEM_NOT_FOUND);
    EXPECT_EQ(exec_count("GetDirectoryEntries"), 0);  // an empty directory needs no fetch
}

TEST_F(Nvm, WritesGoInPiecesAndExistingItemsAreNotCreatedAgain) {
    start();
    const std::vector<uint8_t> data = pattern(65537, 9);
    EXPECT_EQ(qrel_nvm_write_item(name.c_str(), NVM_TYPE_MBA, 0, 0, 0, data.data(), 65537), 0);
    EXPECT_EQ(exec_count("Create"), 1);
    EXPECT_EQ(modify_calls(), (std::vector<std::pair<uint32_t, uint32_t>>{{0, 65536}, {65536, 1}}));
    const int32_t index = qrel_nvm_find_dir_entry(name.c_str(), NVM_TYPE_MBA, 0, 0, nullptr);
    ASSERT_GE(index, 0);
    EXPECT_EQ(read_item(index, 0, 65537), data);
    EXPECT_EQ(image().entries()[index].checksum, sim::nvm_crc32(data.data(), data.size()));

    state().journal.clear();
    const std::vector<uint8_t> again = pattern(65537, 40);
    EXPECT_EQ(qrel_nvm_write_item(name.c_str(), NVM_TYPE_MBA, 0, 0, 0, again.data(), 65537), 0);
    EXPECT_EQ(exec_count("Create"), 0);
    EXPECT_EQ(read_item(index, 0, 65537), again);
    // A start at or past the end writes nothing.
    state().journal.clear();
    EXPECT_EQ(qrel_nvm_modify_item(name.c_str(), static_cast<uint16_t>(index), 10, data.data(), 10), 0);
    EXPECT_EQ(exec_count("Modify"), 0);
}

TEST_F(Nvm, RewritingAnItemKeepsItInsideItsRoom) {
    builder.add_nvm_item(aid, NVM_TYPE_PKGLOG, 0, 0, 0, pattern(100, 3), 128);
    builder.add_nvm_item(aid, NVM_TYPE_VPD, 0, 0, 0, pattern(50, 4), 64);
    start();
    // Shorter data: the old tail reads as zeros, not as the old lines.
    const std::vector<uint8_t> shorter = pattern(40, 5);
    EXPECT_EQ(qrel_nvm_write_item(name.c_str(), NVM_TYPE_PKGLOG, 0, 0, 0, shorter.data(), 40), 0);
    std::vector<uint8_t> expected = shorter;
    expected.resize(100, 0);
    EXPECT_EQ(read_item(0, 0, 100), expected);
    EXPECT_EQ(image().entries()[0].checksum, sim::nvm_crc32(expected.data(), 100));
    // Longer data than the room is refused before anything is written; the next item is untouched.
    state().journal.clear();
    const std::vector<uint8_t> longer = pattern(129, 6);
    EXPECT_EQ(qrel_nvm_write_item(name.c_str(), NVM_TYPE_PKGLOG, 0, 0, 0, longer.data(), 129),
              HVCRETVAL_INSUFFICIENT_SPACE);
    EXPECT_EQ(exec_count("Modify"), 0);
    EXPECT_EQ(read_item(1, 0, 50), pattern(50, 4));
    // The firmware itself refuses a piece past the room.
    EXPECT_EQ(qrel_nvm_modify_item(name.c_str(), 1, 0, longer.data(), 65), -static_cast<int32_t>(sim::NVM_ERROR_NO_SPACE));
    EXPECT_EQ(read_item(0, 0, 100), expected);
}

TEST_F(Nvm, FailuresFollowTheirConventions) {
    builder.add_nvm_item(aid, NVM_TYPE_VPD, 0, 0, 0, pattern(8, 1), 8);
    builder.add_fault("wmi.method", "HLVN_NVRAMAccess.Read").error = 7;
    builder.add_fault("wmi.method", "HLVN_NVRAMAccess.GetDirectoryEntries").error = 7;
    builder.add_fault("wmi.method", "HLVN_NVRAMAccess.FlushNvm").error = 5;
    start();
    uint8_t buffer[8];
    uint32_t length = 8;
    EXPECT_EQ(qrelnvmGetItem(name.c_str(), 0, 0, buffer, length), -7);
    uint32_t count = 0, entry_length = 0;
    uint8_t area[NVM_DIRECTORY_AREA];
    EXPECT_EQ(qrel_nvm_get_directory(name.c_str(), count, entry_length, area, sizeof area), 7);
    EXPECT_EQ(qrel_nvm_flush(name.c_str(), 0x1234), 5);

    // A short answer: the length says how many bytes arrived.
    builder.machine().faults.clear();
    builder.add_fault("wmi.answer", "HLVN_NVRAMAccess.Read.buffer").data = {0xA1, 0xA2};
    start();
    length = 8;
    std::memset(buffer, 0, sizeof buffer);
    EXPECT_EQ(qrelnvmGetItem(name.c_str(), 0, 0, buffer, length), 0);
    EXPECT_EQ(length, 2u);
    EXPECT_EQ(buffer[1], 0xA2);
    EXPECT_EQ(buffer[2], 0);

    // A long answer is a failed read: the length stays as asked, and none of its bytes is left in the buffer.
    builder.machine().faults.clear();
    builder.add_fault("wmi.answer", "HLVN_NVRAMAccess.Read.buffer").data.assign(9, 0xAB);
    start();
    length = 8;
    std::memset(buffer, 0, sizeof buffer);
    EXPECT_EQ(qrelnvmGetItem(name.c_str(), 0, 0, buffer, length), HVCRETVAL_INVALID_LENGTH);
    EXPECT_EQ(length, 8u);
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + sizeof buffer), std::vector<uint8_t>(sizeof buffer, 0));
}

TEST_F(Nvm, CreateFailingWithLastErrorZeroWritesNothing) {
    builder.add_nvm_item(aid, NVM_TYPE_PKGLOG, 0, 0, 0, pattern(16, 1), 16);
    builder.add_fault("wmi.method", "HLVN_NVRAMAccess.Create").error = 0;
    start();
    const std::vector<uint8_t> data = pattern(16, 2);
    EXPECT_EQ(qrel_nvm_create_dir_entry(name.c_str(), NVM_TYPE_VPD, 0, 0, 0, 16),
              HVCRETVAL_DEVICE_DRIVER_INTERFACE_FAILURE);
    EXPECT_EQ(qrel_nvm_write_item(name.c_str(), NVM_TYPE_VPD, 0, 0, 0, data.data(), 16),
              HVCRETVAL_DEVICE_DRIVER_INTERFACE_FAILURE);
    EXPECT_EQ(exec_count("Modify"), 0);
    EXPECT_EQ(read_item(0, 0, 16), pattern(16, 1));  // entry 0 is untouched
}

TEST_F(Nvm, FailedPieceStopsTheWriteAndKeepsTheEarlierPieces) {
    builder.add_nvm_item(aid, NVM_TYPE_MBA, 0, 0, 0, {}, 3 * 65536);
    builder.add_fault("wmi.method", "HLVN_NVRAMAccess.Modify").skip = 1;
    builder.machine().faults.back().times = 1;
    builder.machine().faults.back().error = 16;
    start();
    const std::vector<uint8_t> data = pattern(3 * 65536, 8);
    EXPECT_EQ(qrel_nvm_modify_item(name.c_str(), 0, 0, data.data(), 3 * 65536), -16);
    EXPECT_EQ(exec_count("Modify"), 2);
    EXPECT_EQ(read_item(0, 0, 65536), std::vector<uint8_t>(data.begin(), data.begin() + 65536));
    EXPECT_EQ(read_item(0, 65536, 65536), std::vector<uint8_t>(65536, 0xFF));  // still erased
}

TEST_F(Nvm, CreatesWritesAndRewritesKeepItemsApartAndChecksumsTrue) {
    builder.add_nvm_item(aid, NVM_TYPE_UPDATE, 0, 0, NVM_ATTR_NO_CHKSUM, {}, 4096);
    start();
    const struct {
        uint16_t type, ordinal;
        uint32_t length;
        uint8_t seed;
    } steps[] = {{5, 0, 300, 1}, {6, 0, 70000, 2}, {5, 1, 10, 3}, {5, 0, 200, 4},  {8, 0, 5000, 5},
                 {6, 0, 1000, 6}, {81, 0, 64, 7},  {5, 1, 9, 8},   {8, 0, 4999, 9}, {81, 0, 1, 10}};
    for (const auto& s : steps) {
        const std::vector<uint8_t> data = pattern(s.length, s.seed);
        ASSERT_EQ(qrel_nvm_write_item(name.c_str(), s.type, s.ordinal, 0, 0, data.data(), s.length), 0);
    }
    // Creating an identity again replaces it at its index with a bigger room, moved where it fits.
    const int32_t index = qrel_nvm_find_dir_entry(name.c_str(), 5, 1, 0, nullptr);
    ASSERT_EQ(qrel_nvm_create_dir_entry(name.c_str(), 5, 1, 0, 0, 20000), index);
    const std::vector<uint8_t> big = pattern(20000, 11);
    ASSERT_EQ(qrel_nvm_modify_item(name.c_str(), static_cast<uint16_t>(index), 0, big.data(), 20000), 0);

    const sim::NvmImage nvm = image();
    ASSERT_EQ(nvm.entries().size(), 6u);
    for (size_t i = 0; i < nvm.entries().size(); ++i) {
        const nvm_dir_entry& e = nvm.entries()[i];
        SCOPED_TRACE(i);
        std::vector<uint8_t> data;
        ASSERT_EQ(nvm.read(static_cast<uint32_t>(i), 0, e.data_length, data), 0);
        if (!(e.attr & NVM_ATTR_NO_CHKSUM)) {
            EXPECT_EQ(e.checksum, sim::nvm_crc32(data.data(), data.size()));
        }
        EXPECT_LE(e.data_length, e.length);
        EXPECT_LE(static_cast<uint64_t>(e.location) + e.length, nvm.size());
        for (size_t j = i + 1; j < nvm.entries().size(); ++j) {
            const nvm_dir_entry& o = nvm.entries()[j];
            EXPECT_TRUE(e.location + e.length <= o.location || o.location + o.length <= e.location) << j;
        }
    }
}

TEST_F(Nvm, PowerLossInTheMiddleOfAWriteLeavesAConsistentNvm) {
    builder.add_nvm_item(aid, NVM_TYPE_MBA, 0, 0, 0, {}, 4 * 65536);
    builder.add_nvm_item(aid, NVM_TYPE_VPD, 0, 0, 0, pattern(32, 2), 32);
    builder.add_fault("process.stop", "HLVN_NVRAMAccess.Modify").skip = 2;
    builder.machine().faults.back().times = 1;
    builder.machine().faults.back().error = 9;
    start();
    const std::vector<uint8_t> data = pattern(4 * 65536, 5);
    EXPECT_EXIT((void)qrel_nvm_modify_item(name.c_str(), 0, 0, data.data(), 4 * 65536), ::testing::ExitedWithCode(9), "");

    // The next run: the directory reads, the two pieces before the stop are there, half of the third.
    sim::use_machine_dir(machine_dir.path());
    uint32_t count = 0;
    nvm_dir_entry entries[4];
    ASSERT_EQ(qrelnvmGetDir(name.c_str(), count, entries, 4), 0);
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(read_item(0, 0, 2 * 65536), std::vector<uint8_t>(data.begin(), data.begin() + 2 * 65536));
    EXPECT_EQ(read_item(0, 2 * 65536, 32768),
              std::vector<uint8_t>(data.begin() + 2 * 65536, data.begin() + 2 * 65536 + 32768));
    EXPECT_EQ(read_item(0, 3 * 65536, 65536), std::vector<uint8_t>(65536, 0xFF));
    EXPECT_EQ(read_item(1, 0, 32), pattern(32, 2));
    EXPECT_TRUE(sim::current_machine().faults.empty());  // the rule was spent before the stop
}

}  // namespace
