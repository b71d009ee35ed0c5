// Item versions by item kind, their text forms, and the install log's fields.
#include <gtest/gtest.h>

#include <cstring>

#include "image/item_version.h"
#include "image/status_codes.h"
#include "image_test_util.h"

using namespace pkgkit;

namespace {

// The text is filled in on success only; for a failure it is empty whatever the output buffer
// holds.
struct Got {
    int32_t code;
    std::string text;
};

// Puts the item on the heap, with one spare byte so that an empty item still has an allocation.
// The output starts as all 'x', so a missing terminator would show up in the text.
Got version_of(uint16_t type, const bytes& b, uint32_t which, uint16_t attr = 0, size_t size = 128) {
    std::unique_ptr<uint8_t[]> p(new uint8_t[b.size() + 1]);
    memcpy(p.get(), b.data(), b.size());
    std::vector<char> out(size, 'x');
    int32_t rc = qrelnvmGetVersionString(type, p.get(), b.size(), which, out.data(), out.size(), attr);
    return {rc, rc == 0 ? std::string(out.data()) : ""};
}

// Numbers at 9 to 11, and at 4 a u16 that says where the text starts. The text ends at the zero
// filling; an offset of 40 would point just past the item, which the table tests.
bytes iscsi_boot() {
    bytes b(40, 0);
    b[9] = 7;
    b[10] = 8;
    b[11] = 9;
    put16(b, 4, 20);
    memcpy(b.data() + 20, "iscsi-1", 7);
    return b;
}

// The numbers end at byte 18, so 19 bytes is the least that holds them and the 18-byte row must
// fail.
bytes osd() {
    bytes b(24, 0);
    memcpy(b.data() + 8, "osd", 3);
    b[16] = 3;
    b[17] = 4;
    b[18] = 5;
    return b;
}

bytes trailer_with(uint8_t kind, bytes version, bytes payload = bytes(100, 0x5A)) {
    TrailerImage t;
    t.kind = kind;
    t.version = std::move(version);
    t.payload = std::move(payload);
    return trailer_image(t);
}

}  // namespace

TEST(ItemVersion, ByRule) {
    bytes bin = bin_image(BinImage{});
    BinImage blk;
    blk.flags = 0x10;
    blk.numbers[0] = 9;
    blk.version_text = "block text";
    bytes bin_block = bin_image(blk);
    bytes bin_block_far = bin_block;
    // Moves the block's offset to 40 bytes before the end of the image. The block no longer fits
    // there and must be refused instead of being read past the end.
    put32(bin_block_far, 20, uint32_t(bin_block.size() - 40));
    BinImage notext;
    notext.version_text = "";
    bytes log = install_log({{"2026-01-01", "Install", "224.1", "", "Success"},
                             {"2026-01-02", "Patch", "224.2", "", "Success"}});
    // The log's text stops at the zero byte; the 0xFF after it is filler and must not be taken for
    // a further line. The last line is a Patch, which is why the expected package version is 224.1
    // and not 224.2.
    log.push_back(0);
    log.push_back(0xFF);
    std::vector<RomImage> chain = {{0, 1, 0x1281, false, {}}, {3, 2, 0x0305, false, {}}, {1, 1, 0x0102, true, {}}};
    chain[0].primary[0] = 4;
    chain[0].primary[1] = 5;
    chain[0].primary[2] = 6;
    bytes rom = option_rom(chain);
    // An item as the firmware stores it: the u32 0xE1000900 at 56 in its byte order, 00 09 00 E1.
    bytes marker_bytes_00_09_00_e1(64, 0);
    // Printed from the highest byte down: E1 is 225, then 0, 9 and 0, so the text is the reverse
    // of the order in memory.
    const uint8_t stored[4] = {0x00, 0x09, 0x00, 0xE1};
    std::memcpy(marker_bytes_00_09_00_e1.data() + 56, stored, 4);
    bytes rom_zero = option_rom({{0, 1, 0x1281, false, {}}, {3, 1, 0x0305, false, {}}});
    // The first image is one 512-byte unit, so the second starts at 512. Neither is marked as
    // last, and a walk that just added the length would stay at 512 for ever. The image itself is
    // still listed.
    put16(rom_zero, 512 + 0x80 + 16, 0);  // second image says length 0: the walk must end
    // Eight numbers with the high byte first, unlike the low-first pairs in the "trailer numbers"
    // row. The first four are expected as PXE and the next four as EFI; FCODE's 1.2 matches the
    // revision 0x0102 in the ROM payload.
    bytes mba = trailer_with(1, {0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7, 0, 8}, rom);
    struct Case {
        const char* name;
        uint16_t type;
        bytes data;
        uint32_t which;
        uint16_t attr;
        int32_t code;
        const char* text;
    } cases[] = {
        {"marker", 62, marker_image(62, 0x0A0B0C0D, 64), 0, 0, 0, "10.11.12.13"},
        {"marker u32 stored little-endian", 62, marker_bytes_00_09_00_e1, 0, 0, 0, "225.0.9.0"},
        {"marker secondary", 63, marker_image(63, 1, 64), 1, 0, HVCRETVAL_UNSUPPORTED_DETAIL, ""},
        {"marker too short", 62, marker_image(62, 1, 59), 0, 0, HVCRETVAL_INVALID_LENGTH_PARAMETER, ""},
        {"log package version", 1, log, 0, 0, 0, "224.1"},
        {"log kind column", 1, log, 3, 0, 0, "Install"},
        {"log column 5 absent", 1, log, 2, 0, HVCRETVAL_VERSION_INFO_NOT_FOUND, ""},
        {"log which 4", 1, log, 4, 0, HVCRETVAL_UNSUPPORTED_DETAIL, ""},
        {"log empty", 1, bytes{0, 0xFF}, 0, 0, HVCRETVAL_VERSION_INFO_NOT_FOUND, ""},
        {"BIN numbers", 4, bin, 0, 0, 0, "1.2.3.4"},
        {"BIN text", 4, bin, 1, 0, 0, "FW 1.2.3.4"},
        {"BIN empty text", 4, bin_image(notext), 1, 0, HVCRETVAL_VERSION_INFO_NOT_FOUND, ""},
        {"BIN which 2", 4, bin, 2, 0, HVCRETVAL_UNSUPPORTED_DETAIL, ""},
        {"BIN 27 bytes", 4, bytes(bin.begin(), bin.begin() + 27), 0, 0, HVCRETVAL_INVALID_LENGTH_PARAMETER, ""},
        {"BIN block numbers", 10, bin_block, 0, 0, 0, "9.2.3.4"},
        {"BIN block text", 10, bin_block, 1, 0, 0, "block text"},
        {"BIN block past the image", 10, bin_block_far, 0, 0, HVCRETVAL_INVALID_LENGTH_PARAMETER, ""},
        {"iSCSI numbers", 22, iscsi_boot(), 0, 0, 0, "7.8.9.0"},
        {"iSCSI text", 22, iscsi_boot(), 1, 0, 0, "iscsi-1"},
        {"iSCSI text offset outside", 22, [] { bytes b = iscsi_boot(); put16(b, 4, 40); return b; }(), 1, 0,
         HVCRETVAL_VERSION_INFO_NOT_FOUND, ""},
        {"iSCSI short", 22, bytes(15, 0), 0, 0, HVCRETVAL_INVALID_LENGTH_PARAMETER, ""},
        {"OSD numbers", 19, osd(), 0, 0, 0, "3.4.5.0"},
        {"OSD text", 19, osd(), 1, 0, 0, "osd.0"},
        {"OSD short", 19, bytes(18, 0), 0, 0, HVCRETVAL_INVALID_LENGTH_PARAMETER, ""},
        {"OSD with trailer", 19, trailer_with(0, text_bytes("5.5")), 0, NVM_ATTR_TRAILER, 0, "5.5"},
        {"boot agent chain", 6, rom, 1, 0, 0, "PXE:17.2.1.0, EFI:0.3.5.0, FCODE:0.1.2.0"},
        {"boot agent primary", 6, rom, 0, 0, 0, "4.5.6.0"},
        {"boot agent length-0 image ends", 6, rom_zero, 1, 0, 0, "PXE:17.2.1.0, EFI:0.3.5.0"},
        {"boot agent not a ROM", 6, bytes(40, 0), 0, 0, HVCRETVAL_INVALID_SIGNATURE, ""},
        {"boot agent no images", 6, bytes(40, 0), 1, 0, HVCRETVAL_VERSION_INFO_NOT_FOUND, ""},
        {"boot agent 32 bytes", 6, bytes(32, 0), 1, 0, HVCRETVAL_INVALID_LENGTH_PARAMETER, ""},
        {"boot agent with trailer", 6, mba, 0, 0, 0, "1.2.3.4"},
        {"boot agent with trailer, all", 6, mba, 1, 0, 0, "PXE:1.2.3.4,EFI:5.6.7.8,FCODE:1.2"},
        {"trailer hex", 7, trailer_with(2, {0x0A, 0x0B}), 0, 0, 0, "0x0A0B"},
        {"trailer unknown kind", 7, trailer_with(7, {0x0A, 0x0B}), 0, 0, 0, "??0A0B"},
        {"trailer numbers", 7, trailer_with(1, {1, 0, 2, 0}), 0, 0, 0, "1.2"},
        {"trailer secondary", 7, trailer_with(1, {1, 0}), 1, 0, HVCRETVAL_UNSUPPORTED_DETAIL, ""},
        {"trailer empty version", 7, trailer_with(1, {}), 0, 0, HVCRETVAL_VERSION_INFO_NOT_FOUND, ""},
        {"trailer count above 16", 7, [] {
             bytes b = trailer_with(1, {1, 0});
             // Byte 3 of the tail counts the version bytes. 200 is more than the 16 there can be,
             // so the count must be refused and not used as a read length.
             b[b.size() - 32 + 3] = 200;
             return b;
         }(), 0, 0, HVCRETVAL_VERSION_INFO_NOT_FOUND, ""},
        {"no trailer", 46, bytes(40, 0), 0, 0, HVCRETVAL_VERSION_INFO_NOT_FOUND, ""},
    };
    for (const auto& c : cases) {
        Got g = version_of(c.type, c.data, c.which, c.attr);
        EXPECT_EQ(g.code, c.code) << c.name;
        EXPECT_EQ(g.text, c.text) << c.name;
    }
}

TEST(ItemVersion, RawFormsAndRoom) {
    std::vector<RomImage> chain = {{0, 1, 0x1281, false, {}}, {3, 2, 0x0305, false, {}}, {1, 1, 0x0102, true, {}}};
    bytes rom = option_rom(chain);
    uint8_t raw[128];
    size_t size = sizeof raw;
    // A value that is no valid result, to see that the call sets the kind.
    uint32_t kind = 99;
    ASSERT_EQ(qrelnvmGetItemVersion(6, rom.data(), rom.size(), 1, raw, &size, &kind, 0), 0);
    EXPECT_EQ(kind, 3u);
    // Three images at eight bytes each. The size is the room on the way in and the bytes used on
    // the way out, so it has to be set again before each call.
    ASSERT_EQ(size, 24u);
    const uint8_t third[8] = {1, 0, 1, 2, 0, 0, 0, 0};
    EXPECT_EQ(memcmp(raw + 16, third, 8), 0);
    size = 16;  // room for two of the three entries
    // Two entries would fit, but the call fails as a whole instead of returning a shortened list.
    EXPECT_EQ(qrelnvmGetItemVersion(6, rom.data(), rom.size(), 1, raw, &size, &kind, 0), HVCRETVAL_INSUFFICIENT_SPACE);
    bytes bin = bin_image(BinImage{});
    size = 6;
    EXPECT_EQ(qrelnvmGetItemVersion(4, bin.data(), bin.size(), 0, raw, &size, &kind, 0), HVCRETVAL_INSUFFICIENT_SPACE);
    size = 3;
    bytes marker = marker_image(62, 1, 64);
    EXPECT_EQ(qrelnvmGetItemVersion(62, marker.data(), marker.size(), 0, raw, &size, &kind, 0),
              HVCRETVAL_INSUFFICIENT_SPACE);

    char out[8];
    const uint8_t nums[8] = {1, 0, 22, 0, 77, 1, 4, 0};
    // The numbers are 1, 22, 333 (77 + 256) and 4. "1.22" and its terminator fill the five bytes;
    // 333 does not fit and is dropped whole, since "1.22.3" would read as another version.
    EXPECT_STREQ(qrelnvmFormatVersion(nums, 8, 1, out, 5), "1.22");
    const uint8_t codes[8] = {9, 1, 2, 3, 0, 0, 0, 0};
    char wide[64];
    // Code type 9 has no name, so its number is printed where 0, 3 and 1 give PXE, EFI and FCODE.
    EXPECT_STREQ(qrelnvmFormatVersion(codes, 8, 3, wide, sizeof wide), "9:1.2.3.0");
    const uint8_t text[4] = {'a', 'b', 'c', 'd'};
    // The text has no terminator of its own; the length 4 bounds it, and room for three leaves two
    // characters and the end.
    EXPECT_STREQ(qrelnvmFormatVersion(text, 4, 0, out, 3), "ab");
    // Hex is cut by characters, not by bytes: seven fit in front of the terminator, so the last
    // byte shown loses its second digit.
    EXPECT_STREQ(qrelnvmFormatVersion(text, 4, 2, out, sizeof out), "0x61626");
}

TEST(ItemVersion, InstallLogField) {
    bytes log = install_log({{"d1", "Install", "1.0", "x", "Success"},
                             {"d2", "Install", "2.0"},
                             {"d3", "LivePatch", "2.1"},
                             {"d4", "Install"}});
    // "LivePatch" contains "Patch": that line does not count; the last line has no column 2.
    EXPECT_STREQ(get_text_version_field(2, log.data(), log.size()), "2.0");
    // Columns count from 0. The line d2 has no column 4 and the LivePatch line does not count, so
    // the search falls back to the first line.
    EXPECT_STREQ(get_text_version_field(4, log.data(), log.size()), "Success");
    EXPECT_EQ(get_text_version_field(9, log.data(), log.size()), nullptr);
    std::string long_field(300, 'v');
    bytes l2 = install_log({{"d", "Install", long_field}});
    // A field of 300 characters comes back cut to 255, still terminated.
    EXPECT_EQ(strlen(get_text_version_field(2, l2.data(), l2.size())), 255u);
}

TEST(ItemVersion, InstalledItemReadSpan) {
    auto span = [](uint16_t type, uint16_t attr, uint32_t length, uint32_t which) {
        nvm_dir_entry e{};
        e.type = type;
        e.attr = attr;
        e.data_length = length;
        // Neither 7 is an expected result, so an offset or length the call did not set would stand
        // out in the text.
        uint32_t off = 7, len = 7;
        int32_t rc = item_version_read_span(e, which, &off, &len);
        return std::to_string(rc) + ":" + std::to_string(off) + "+" + std::to_string(len);
    };
    EXPECT_EQ(span(62, 0, 1000, 0), "0:0+64");
    EXPECT_EQ(span(19, NVM_ATTR_TRAILER, 1000, 0), "0:712+288");
    // Shorter than 288 bytes: the call reports that there is no trailer, yet still gives the whole
    // item as the span.
    EXPECT_EQ(span(19, NVM_ATTR_TRAILER, 200, 0), "-85:0+200");
    // With the trailer attribute even five bytes of a boot agent are accepted and read whole;
    // without it the same length is refused in the next line.
    EXPECT_EQ(span(6, NVM_ATTR_TRAILER, 5, 0), "0:0+5");
    // Only the code is compared where a call fails, because offset and length are not promised
    // then.
    EXPECT_EQ(span(6, 0, 5, 0).substr(0, 3), "-28");
    EXPECT_EQ(span(19, 0, 100, 1), "0:0+19");
    EXPECT_EQ(span(19, 0, 18, 1).substr(0, 3), "-86");
    EXPECT_EQ(span(22, 0, 100, 0), "0:0+16");
    // The text can lie anywhere in the item, at the offset the item names, so the whole item is
    // read. The numbers need just the first 16 bytes.
    EXPECT_EQ(span(22, 0, 100, 1), "0:0+100");
    EXPECT_EQ(span(22, 0, 15, 0).substr(0, 3), "-86");
    EXPECT_EQ(span(7, NVM_ATTR_TRAILER, 1000, 0), "0:712+288");
    // The last 288 bytes are enough for the primary version only; any other request for this type
    // takes the whole item.
    EXPECT_EQ(span(7, NVM_ATTR_TRAILER, 1000, 1), "0:0+1000");
    EXPECT_EQ(span(4, 0, 7, 0).substr(0, 3), "-28");
    EXPECT_EQ(span(1, 0, 500, 0), "0:0+500");
    EXPECT_EQ(span(20, 0, 500, 0).substr(0, 3), "-62");
}
