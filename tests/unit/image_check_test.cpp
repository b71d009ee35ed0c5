// Header-signed and trailer-signed images, the type an image claims, and the per-item check.
#include <gtest/gtest.h>

#include <cstring>

#include "image/image_check.h"
#include "image/status_codes.h"
#include "image_test_util.h"
#include "pkgkit/images.h"

using namespace pkgkit;

namespace {

// Works on its own copy and stores the CRC of everything before the last four bytes in those four
// bytes. A test can edit an image and then refresh it, so that the CRC is right again and the
// refusal has to come from the check under test. The input must hold at least four bytes, or the
// size subtraction wraps around.
bytes refresh_crc(bytes b) {
    put32(b, b.size() - 4, crc32(b.data(), b.size() - 4));
    return b;
}

}  // namespace

TEST(BinImage, ChecksInOrder) {
    BinImage good;
    bytes img = bin_image(good);
    // Only byte 1 of the magic is wrong here, since the CRC is made to match again. Without the
    // refresh the row could not tell a magic check from a checksum check.
    bytes wrong_magic = refresh_crc([&] { bytes b = img; b[1] = 'X'; return b; }());
    bytes wrong_device = refresh_crc([&] { bytes b = img; b[6] = 18; return b; }());
    // One byte short of 288, with a CRC that is correct for the shortened bytes. The checksum
    // therefore cannot be the reason for the refusal and the length code is the only right answer.
    bytes short_good_crc = refresh_crc(bytes(img.begin(), img.begin() + 287));
    struct Case {
        const char* name;
        bytes image;
        int32_t code;
    } cases[] = {
        {"31 bytes", bytes(img.begin(), img.begin() + 31), HVCRETVAL_INVALID_DATA_LENGTH},
        {"bad magic", wrong_magic, HVCRETVAL_INVALID_SIGNATURE},
        {"device 18", wrong_device, HVCRETVAL_INVALID_FILE_HEADER},
        {"bad CRC", [] { BinImage s; s.bad_crc = true; return bin_image(s); }(), HVCRETVAL_INVALID_CHECKSUM},
        {"287 bytes, good CRC", short_good_crc, HVCRETVAL_INVALID_DATA_LENGTH},
        {"foreign signature", [] { BinImage s; s.signer = Signer::foreign; return bin_image(s); }(),
         HVCRETVAL_INVALID_RSA_SIGNATURE},
        {"payload bit flipped", refresh_crc([&] { bytes b = img; b[40] ^= 4; return b; }()),
         HVCRETVAL_INVALID_RSA_SIGNATURE},
        {"good", img, HVCRETVAL_SUCCESS},
        {"good with version block", [] { BinImage s; s.flags = 0x10; return bin_image(s); }(), HVCRETVAL_SUCCESS},
    };
    // The row with the payload bit flipped has a fresh CRC too, so nothing but the RSA signature
    // can notice the change. EXPECT rather than ASSERT lets the later rows run after a failure,
    // and the streamed name tells which row it was.
    for (const auto& c : cases) EXPECT_EQ(qrelnvmVerifyBinImage(c.image.data(), c.image.size()), c.code) << c.name;
}

TEST(TrailerImage, ReadAndVerify) {
    TrailerImage desc;
    bytes img = trailer_image(desc);
    image_trailer rec;
    ASSERT_EQ(qrelnvmGetTrailer(img.data(), img.size(), &rec), HVCRETVAL_SUCCESS);
    // A signed trailer takes the last 288 bytes of the image: 256 bytes of signature, then the
    // 32-byte tail. The tail has to be copied out unchanged when its length field already says
    // 288.
    EXPECT_EQ(memcmp(rec.tail, img.data() + img.size() - 32, 32), 0);
    EXPECT_EQ(memcmp(rec.signature, img.data() + img.size() - 288, 256), 0);
    EXPECT_EQ(qrelnvmVerifyImage(img.data(), img.size()), HVCRETVAL_SUCCESS);

    TrailerImage unsigned_description;
    // A trailer length of 32 leaves room for the tail alone, so there is no signature. Reading
    // such a trailer succeeds, while verifying the image must fail, because there is nothing to
    // check the signature with.
    unsigned_description.trailer_length = 32;
    bytes unsigned_img = trailer_image(unsigned_description);
    EXPECT_EQ(qrelnvmReadTrailer(unsigned_img.data(), 0, unsigned_img.size(), nullptr), HVCRETVAL_SUCCESS);
    EXPECT_EQ(qrelnvmVerifyImage(unsigned_img.data(), unsigned_img.size()), HVCRETVAL_INVALID_TRAILER);
    // The same unsigned image with a damaged CRC as well. The checksum code must win over the
    // missing signature, which fixes the order of the two checks.
    unsigned_description.bad_crc = true;
    bytes unsigned_bad = trailer_image(unsigned_description);
    EXPECT_EQ(qrelnvmVerifyImage(unsigned_bad.data(), unsigned_bad.size()), HVCRETVAL_INVALID_ITEM_CHECKSUM);

    TrailerImage foreign;
    foreign.signer = Signer::foreign;
    bytes foreign_img = trailer_image(foreign);
    EXPECT_EQ(qrelnvmVerifyImage(foreign_img.data(), foreign_img.size()), HVCRETVAL_INVALID_RSA_SIGNATURE);

    bytes no_magic = img;
    // Byte 24 of the 32-byte tail, part of the trailer's magic. Without the magic the answer is a
    // signature code and not a length code.
    no_magic[no_magic.size() - 8] = 'X';
    EXPECT_EQ(qrelnvmGetTrailer(no_magic.data(), no_magic.size(), nullptr), HVCRETVAL_INVALID_SIGNATURE);
    // One byte less than the tail needs; the length is refused before anything is taken from the
    // end of the image.
    EXPECT_EQ(qrelnvmGetTrailer(img.data(), 31, nullptr), HVCRETVAL_INVALID_LENGTH_PARAMETER);
}

TEST(TrailerImage, TrailerLengthBounds) {
    // A 1000-byte image whose tail claims trailer lengths 31, 400 and 1001.
    TrailerImage desc;
    // 712 payload bytes and 288 trailer bytes make exactly 1000, so 1001 below is one byte more
    // than the whole image.
    desc.payload = bytes(1000 - 288, 0x42);
    bytes img = trailer_image(desc);
    ASSERT_EQ(img.size(), 1000u);
    for (uint16_t tlen : {uint16_t(31), uint16_t(1001)}) {
        bytes b = img;
        // The tail starts at 968 and its u16 trailer length sits 22 bytes in, at 990. 31 is one
        // less than the tail itself and 1001 reaches before the start of the image, so both claims
        // are impossible.
        put16(b, b.size() - 32 + 22, tlen);
        EXPECT_EQ(qrelnvmGetTrailer(b.data(), b.size(), nullptr), HVCRETVAL_INVALID_LENGTH_PARAMETER) << tlen;
    }
    bytes b = img;
    // 400 lies between the two bounds and is accepted, although it is more than the 288 bytes that
    // tail and signature take.
    put16(b, b.size() - 32 + 22, 400);
    image_trailer rec;
    ASSERT_EQ(qrelnvmGetTrailer(b.data(), b.size(), &rec), HVCRETVAL_SUCCESS);
    // The record reports 288 and not the claimed 400, and the signature is still taken from offset
    // 712. Code that uses the record must not expect to find the claimed length in it.
    EXPECT_EQ(le16_at(rec.tail + TAIL_TRAILER_LENGTH), 288);
    EXPECT_EQ(memcmp(rec.signature, b.data() + 1000 - 288, 256), 0);
}

TEST(ImageType, ClaimsAndFit) {
    struct Map {
        uint8_t code;
        uint32_t type;
    } map[] = {{5, 4}, {7, 10}, {15, 11}, {17, 12}, {18, 13}, {19, 14}, {20, 15}, {21, 3}, {22, 66}, {0, 0}, {99, 0}};
    // Code types and directory types are different numbers: code 5 is type 4, code 21 is type 3.
    // Codes without an entry, here 0 and 99, give type 0, which stands for no claim.
    for (const auto& m : map) {
        BinImage s;
        s.code_type = m.code;
        bytes img = bin_image(s);
        // The cast prints the code as a number; a uint8_t would go to the stream as a character.
        EXPECT_EQ(qrelnvmGetImageDirType(img.data(), 0, img.size()), m.type) << int(m.code);
    }
    // 28 bytes with a BIN magic: the header is not looked at, the trailer is tried (none): 0.
    bytes img = bin_image(BinImage{});
    EXPECT_EQ(qrelnvmGetImageDirType(img.data(), 0, 28), 0u);
    // One byte more than above and the header counts, so 29 bytes is the smallest length at which
    // the BIN header gives a type.
    EXPECT_EQ(qrelnvmGetImageDirType(img.data(), 0, 29), 4u);
    // A trailer image claims the type in its tail.
    TrailerImage t;
    // 21 is also a BIN code type, which maps to type 3 above. The trailer's value must come back
    // as 21, because it is already a directory type and does not go through the code map.
    t.image_type = 21;
    bytes timg = trailer_image(t);
    EXPECT_EQ(qrelnvmGetImageDirType(timg.data(), 0, timg.size()), 21u);
    // Code type 5 (type 4) fits types 4 and 18, not 3.
    EXPECT_EQ(qrelnvmCheckImageType(img.data(), 0, img.size(), 4), HVCRETVAL_SUCCESS);
    EXPECT_EQ(qrelnvmCheckImageType(img.data(), 0, img.size(), 18), HVCRETVAL_SUCCESS);
    EXPECT_EQ(qrelnvmCheckImageType(img.data(), 0, img.size(), 3), HVCRETVAL_INVALID_TYPE_PARAMETER);
    // A trailer image has to match its own type exactly here: 21 is not accepted as 22.
    EXPECT_EQ(qrelnvmCheckImageType(timg.data(), 0, timg.size(), 22), HVCRETVAL_INVALID_TYPE_PARAMETER);
}

TEST(VerifyItem, PerTypeClass) {
    bytes bin4 = bin_image(BinImage{});
    // Code type 7 claims type 10, so listing this image as type 3 in the table must fail on the
    // type although the image itself is good.
    bytes bin_other = [] { BinImage s; s.code_type = 7; return bin_image(s); }();
    TrailerImage ts;
    ts.image_type = 7;
    bytes trl7 = trailer_image(ts);
    bytes m62 = marker_image(62, 0x01020304, 64);
    // 320 is 256 + 64: type 61 has its marker block at 256, where type 62 has it at the start. One
    // byte less in either, 319 or 63, cuts the block and must be refused.
    bytes m61 = marker_image(61, 0x01020304, 320);
    VpdImage vs;
    vs.read_only = {{"PN", text_bytes("P123")}};
    bytes vpd = vpd_item(vs);
    // Only the checksum inside the VPD is off. The entry's CRC is computed from these same bytes
    // and matches, so the refusal has to come from the VPD's own check.
    bytes vpd_bad = [&] { VpdImage v = vs; v.checksum_adjust = 1; return vpd_item(v); }();
    struct Case {
        const char* name;
        uint16_t type;
        bytes data;
        uint16_t attr;
        // Damages the checksum in the directory entry and leaves the data alone. Type 62 ignores
        // that checksum and passes, type 61 tests it and fails, and the No-Chksum attribute turns
        // the test off for a BIN image.
        bool wrong_crc;
        int32_t code;
    } cases[] = {
        {"bin good", 4, bin4, 0, false, HVCRETVAL_SUCCESS},
        {"bin under 18", 18, bin4, 0, false, HVCRETVAL_SUCCESS},
        {"bin wrong type", 3, bin_other, 0, false, HVCRETVAL_INVALID_TYPE_PARAMETER},
        {"entry CRC wrong", 4, bin4, 0, true, HVCRETVAL_INVALID_CHECKSUM},
        {"No-Chksum skips CRC", 4, bin4, NVM_ATTR_NO_CHKSUM, true, HVCRETVAL_SUCCESS},
        {"trailer without attribute", 7, trl7, 0, false, HVCRETVAL_TRAILER_NOT_FOUND},
        {"trailer good", 7, trl7, NVM_ATTR_TRAILER, false, HVCRETVAL_SUCCESS},
        {"trailer wrong type", 8, trl7, NVM_ATTR_TRAILER, false, HVCRETVAL_INVALID_TYPE_PARAMETER},
        {"62 wrong CRC, good marker", 62, m62, 0, true, HVCRETVAL_SUCCESS},
        {"62 bad marker", 62, [&] { bytes b = m62; b[60] = 0; return b; }(), 0, false, HVCRETVAL_INVALID_SIGNATURE},
        {"62 short", 62, bytes(m62.begin(), m62.begin() + 63), 0, false, HVCRETVAL_INVALID_DATA_LENGTH},
        {"61 marker at 256", 61, m61, 0, false, HVCRETVAL_SUCCESS},
        {"61 short", 61, bytes(m61.begin(), m61.begin() + 319), 0, false, HVCRETVAL_INVALID_DATA_LENGTH},
        {"61 checksum tested", 61, m61, 0, true, HVCRETVAL_INVALID_CHECKSUM},
        {"VPD good", 5, vpd, 0, false, HVCRETVAL_SUCCESS},
        {"VPD bad RV", 5, vpd_bad, 0, false, HVCRETVAL_INVALID_CHECKSUM},
        {"VPD 4 bytes", 5, bytes(vpd.begin(), vpd.begin() + 4), 0, false, HVCRETVAL_INVALID_DATA_LENGTH},
        // Too short for an image CRC: none is assumed, the length checks refuse them.
        {"bin 3 bytes", 4, bytes(bin4.begin(), bin4.begin() + 3), 0, false, HVCRETVAL_INVALID_DATA_LENGTH},
        {"trailer 3 bytes", 7, bytes(trl7.begin(), trl7.begin() + 3), NVM_ATTR_TRAILER, false,
         HVCRETVAL_INVALID_LENGTH_PARAMETER},
        {"plain item", 46, bytes(40, 1), 0, false, HVCRETVAL_SUCCESS},
        {"plain item bad CRC", 46, bytes(40, 1), 0, true, HVCRETVAL_INVALID_CHECKSUM},
    };
    for (const auto& c : cases) {
        // Exactly the item's bytes on the heap, so that any read past them is caught by the sanitizer build.
        std::unique_ptr<uint8_t[]> data(new uint8_t[c.data.size()]);
        memcpy(data.get(), c.data.data(), c.data.size());
        nvm_dir_entry e = entry_for(c.type, c.data, c.attr);
        // Flipping one bit of the right CRC always gives a wrong one, whatever the data is.
        if (c.wrong_crc) e.checksum ^= 1;
        EXPECT_EQ(qrelnvmVerifyItem(&e, data.get()), c.code) << c.name;
    }
}
