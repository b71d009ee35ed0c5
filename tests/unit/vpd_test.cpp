// VPD images: validation, keyword readers and the printed forms.
#include <gtest/gtest.h>

#include "image/status_codes.h"
#include "image/vpd.h"
#include "image_test_util.h"
#include "pkgkit/images.h"

using namespace pkgkit;

namespace {

// The VPD image (without the 4-byte version) with ID "Test NIC", VPD-R PN "ABC", SN "1234", RV.
const bytes kGolden = {0x82, 0x08, 0x00, 'T', 'e', 's', 't', ' ', 'N', 'I', 'C', 0x90, 0x11, 0x00, 'P', 'N', 0x03,
                       'A',  'B',  'C',  'S', 'N', 0x04, '1', '2', '3', '4', 'R', 'V', 0x01, 0xBC, 0x78};

bytes image_of(const VpdImage& s) {
    bytes item = vpd_item(s);
    return bytes(item.begin() + 4, item.end());
}

int32_t validate(const bytes& b) {
    // On the heap at its exact size, so that a read past it is caught under the sanitizer.
    std::unique_ptr<uint8_t[]> p(new uint8_t[b.size()]);
    if (!b.empty()) memcpy(p.get(), b.data(), b.size());
    return validate_vpd_image(b.empty() ? nullptr : p.get(), b.size(), nullptr);
}

}  // namespace

TEST(Vpd, GoldenImageMatchesBuilderAndIsValid) {
    VpdImage s;
    s.read_only = {{"PN", text_bytes("ABC")}, {"SN", text_bytes("1234")}};
    EXPECT_EQ(image_of(s), kGolden);
    EXPECT_EQ(validate(kGolden), HVCRETVAL_SUCCESS);
}

TEST(Vpd, ValidationFaults) {
    VpdImage base;
    base.read_only = {{"PN", text_bytes("ABC")}};
    auto with = [&](auto change) {
        VpdImage s = base;
        change(s);
        return image_of(s);
    };
    bytes no_rv = {0x82, 0x01, 0x00, 'A', 0x90, 0x06, 0x00, 'P', 'N', 0x03, 'A', 'B', 'C', 0x78};
    bytes rv_empty = {0x90, 0x03, 0x00, 'R', 'V', 0x00, 0x78};
    // Sum of 90 05 00 52 56 02 = 0x13F; checksum byte C1 makes it 0x200, then a non-zero reserved byte.
    bytes reserved = {0x90, 0x05, 0x00, 'R', 'V', 0x02, 0xC1, 0x01, 0x78};
    struct Case {
        const char* name;
        bytes image;
        int32_t code;
    } cases[] = {
        {"only END", {0x78}, HVCRETVAL_SUCCESS},
        {"END then a byte", {0x78, 0x00}, HVCRETVAL_INVALID_END_TAG},
        {"END whose data byte is missing", {0x79}, HVCRETVAL_INVALID_END_TAG},
        {"END after an ID whose data byte is missing", {0x82, 0x01, 0x00, 'A', 0x79}, HVCRETVAL_INVALID_END_TAG},
        {"empty", {}, HVCRETVAL_END_TAG_NOT_FOUND},
        {"no END", with([](VpdImage& s) { s.with_end = false; }), HVCRETVAL_END_TAG_NOT_FOUND},
        {"ID control char, no END", {0x82, 0x02, 0x00, 'A', 0x07}, HVCRETVAL_INVALID_STRING},
        {"empty ID", {0x82, 0x00, 0x00, 0x78}, HVCRETVAL_SUCCESS},
        {"no RV", no_rv, HVCRETVAL_CHECKSUM_NOT_FOUND},
        {"RV length 0", rv_empty, HVCRETVAL_INVALID_LENGTH},
        {"bad sum", with([](VpdImage& s) { s.checksum_adjust = 3; }), HVCRETVAL_INVALID_CHECKSUM},
        {"reserved byte", reserved, HVCRETVAL_UNEXPECTED_DATA},
        {"duplicate PN", with([](VpdImage& s) { s.read_only.push_back({"PN", text_bytes("X")}); }),
         HVCRETVAL_DUPLICATE_ITEM},
        {"SN length 0", with([](VpdImage& s) { s.read_only.push_back({"SN", {}}); }), HVCRETVAL_ZERO_LENGTH_ITEM},
        {"VPD-W duplicate", with([](VpdImage& s) { s.writable = {{"V1", {1}}, {"V1", {2}}}; }), HVCRETVAL_DUPLICATE_ITEM},
        {"VPD-W with RW room", with([](VpdImage& s) { s.writable = {{"V1", {1}}}; s.rw_room = 5; }), HVCRETVAL_SUCCESS},
        {"unknown small tag skipped", {0x0A, 0x01, 0x02, 0x78}, HVCRETVAL_SUCCESS},
        // Truncated input: a resource head or data past the end never reads beyond the image.
        {"large head cut", {0x82, 0x05}, HVCRETVAL_END_TAG_NOT_FOUND},
        {"ID data cut", {0x82, 0x05, 0x00, 'A'}, HVCRETVAL_END_TAG_NOT_FOUND},
        {"VPD-R data cut", {0x90, 0x40, 0x00, 'R', 'V', 0x01}, HVCRETVAL_END_TAG_NOT_FOUND},
        {"RV field overruns section", {0x90, 0x03, 0x00, 'R', 'V', 0x05, 0x78}, HVCRETVAL_CHECKSUM_NOT_FOUND},
    };
    for (const auto& c : cases) EXPECT_EQ(validate(c.image), c.code) << c.name;
}

TEST(Vpd, KeywordReaders) {
    const uint8_t* section = kGolden.data() + 14;
    size_t length = 0x11;
    EXPECT_EQ(count_vpd_keywords(section, length, VPD_TAG_VPD_R), 2);
    EXPECT_EQ(count_vpd_keywords(section, length, VPD_TAG_ID), 3);  // no checksum field for other tags
    vpd_keyword list[4];
    ASSERT_EQ(list_vpd_keywords(section, length, VPD_TAG_VPD_R, list, 4), 2);
    EXPECT_EQ(list[1].keyword, uint16_t('S' | ('N' << 8)));
    EXPECT_EQ(list[1].length, 4);
    EXPECT_EQ(memcmp(list[1].data, "1234", 4), 0);
    EXPECT_EQ(list_vpd_keywords(section, length, VPD_TAG_VPD_R, list, 1), 1);

    vpd_keyword k;
    ASSERT_EQ(find_vpd_keyword(section, length, "SN", &k), HVCRETVAL_SUCCESS);
    EXPECT_EQ(memcmp(k.data, "1234", 4), 0);
    EXPECT_EQ(find_vpd_keyword(section, length, "EC", &k), HVCRETVAL_ITEM_NOT_FOUND);
    // A field whose data pass the section is not handed out.
    EXPECT_EQ(find_vpd_keyword(section, 10, "SN", &k), HVCRETVAL_ITEM_NOT_FOUND);
    const uint8_t* data = get_vpd_keyword_data(section, length, "PN", &k);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data, section + 3);
    EXPECT_EQ(k.length, 3);
    EXPECT_EQ(get_vpd_keyword_data(section, length, "ZZ", &k), nullptr);

    bytes zero_stop = {'P', 'N', 1, 'A', 0, 0, 0, 'S', 'N', 1, 'B'};
    EXPECT_EQ(count_vpd_keywords(zero_stop.data(), zero_stop.size(), VPD_TAG_VPD_W), 1);
    EXPECT_STREQ(vpd_tag_name(2), "ID");
    EXPECT_STREQ(vpd_tag_name(15), "END");
    EXPECT_STREQ(vpd_tag_name(16), "VPD-R");
    EXPECT_STREQ(vpd_tag_name(17), "VPD-W");
    EXPECT_STREQ(vpd_tag_name(3), "???");
}

TEST(Vpd, DumpAtEachDetail) {
    auto dump = [](const bytes& b, uint32_t detail) {
        return capture_stream([&](FILE* f) { dump_vpd_resources(b.data(), b.size(), detail, f); });
    };
    EXPECT_EQ(dump(kGolden, 0),
              "VPD Resource Tag ID \"Test NIC\"\n"
              "VPD Resource Tag VPD-R \n"
              "    PN: \"ABC\"\n"
              "    SN: \"1234\"\n"
              "VPD Resource Tag END \n");
    EXPECT_EQ(dump(kGolden, 1),
              "VPD Resource Tag (82) ID \"Test NIC\"\n"
              "VPD Resource Tag (90) VPD-R (17 bytes)\n"
              "    PN: \"ABC\"\n"
              "    SN: \"1234\"\n"
              "    RV: BC\n"
              "VPD Resource Tag (78) END \n");
    std::string pad(57 - 7 - 9, ' ');
    EXPECT_EQ(dump(kGolden, 2),
              "VPD Resource Tag (82) ID \"Test NIC\"\n"
              "VPD Resource Tag (90) VPD-R (17 bytes)\n"
              "    VPD-R Field 1  'PN' (3   bytes): \n00000: 41 42 43 " + pad + "  : ABC\n"
              "    VPD-R Field 2  'SN' (4   bytes): \n00000: 31 32 33 34 " + std::string(57 - 7 - 12, ' ') + "  : 1234\n"
              "    VPD-R Field 3  'RV' (1   bytes): \n00000: BC " + std::string(57 - 7 - 3, ' ') + "  : .\n"
              "VPD Resource Tag (78) END \n");
    // Unknown tags, a field that overruns its section, and a resource cut by the image end.
    bytes odd = {0x0A, 0x01, 0x02, 0x90, 0x04, 0x00, 'P', 'N', 0x09, 'A', 0x82, 0x10, 0x00, 'x'};
    EXPECT_EQ(dump(odd, 0),
              "VPD Resource Tag ??? Unknown: 0x01\n"
              "VPD Resource Tag VPD-R \n"
              "    PN: Invalid length (9)\n"
              "VPD Resource Tag ID \"x\"\n");
    EXPECT_EQ(dump(odd, 2).substr(0, 47), "VPD Resource Tag (0A) ??? Unknown: 0x01\n00000: ");
}

TEST(Vpd, FieldForms) {
    bytes twenty;
    for (int i = 0; i < 20; ++i) twenty.push_back(uint8_t(0x41 + i));
    twenty[3] = 0x7F;
    std::string out = capture_stream([&](FILE* f) { hex_dump(twenty.data(), twenty.size(), f); });
    EXPECT_EQ(out,
              "00000: 41 42 43 7F 45 46 47 48 - 49 4A 4B 4C 4D 4E 4F 50   : ABC.EFGHIJKLMNOP\n"
              "00010: 51 52 53 54                                         : QRST\n");
    EXPECT_EQ(capture_stream([&](FILE* f) { print_vpd_field(twenty.data(), 4, f); }), "\"ABC\x7F\"");
    bytes bin = {0x41, 0x80, 0x00};
    EXPECT_EQ(capture_stream([&](FILE* f) { print_vpd_field(bin.data(), bin.size(), f); }), "41  80  00");
}
