// The printed view of a package (standard output) and of BIN headers.
#include <gtest/gtest.h>

#include "image/package_display.h"
#include "image/status_codes.h"
#include "image_test_util.h"

using namespace pkgkit;

namespace {

// Runs the package printer and the BIN header printer with standard output captured, and compares
// the result code and the text together. dump gives the printer a heap copy of a built package
// plus two numbers: the filter chooses which items are listed, and the detail level decides how
// much is shown of them. The expected summary is a fixed text with the checksum filled in from the
// package's own last four bytes. Later tests alter the package description before building, to see
// how far printing gets before a fault is returned.
struct Shown {
    int32_t code;
    std::string text;
};

Shown dump(const bytes& pkg, uint32_t filter, uint32_t detail) {
    // The copy has exactly the package's size, with no spare room behind it, so a memory checker
    // can notice a read past the end.
    std::unique_ptr<uint8_t[]> p(new uint8_t[pkg.size()]);
    memcpy(p.get(), pkg.data(), pkg.size());
    // Text still in the stdio buffer from earlier would otherwise be written after the redirect
    // and end up in the captured text.
    fflush(stdout);
    testing::internal::CaptureStdout();
    int32_t rc = qrelnvmDumpPkg(p.get(), pkg.size(), filter, detail, stdout);
    // Pushes out what the printer left in the buffer, so that it belongs to this capture and not
    // to the next.
    fflush(stdout);
    return {rc, testing::internal::GetCapturedStdout()};
}

size_t count_of(const std::string& text, const std::string& what) {
    size_t n = 0;
    // The search resumes one character after each hit, so overlapping matches would be counted
    // too.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Used as a format string with one conversion, the checksum; a percent sign added to the text
// would have to be doubled.
const char* kSummary =
    "Package File Length    : 1677 bytes\n"
    "Package Description    : Rich test package\n"
    "Package Version        : 2.1\n"
    "Package Checksum       : 0x%08X\n"
    "Requires Installed-Pkg : 2.0\n"
    "Supported Device IDs   : 1234 5678 \n"
    "Subsystem Vendor ID    : 1028\n"
    "Subsystem ID           : 0001\n"
    "Minimum Chip Revision  : 01\n"
    "Maximum Chip Revision  : 05\n"
    "Manifest Items         : 7\n";

std::string summary(const bytes& pkg) {
    char buf[1024];
    snprintf(buf, sizeof buf, kSummary, le32(pkg, pkg.size() - 4));
    return buf;
}

}  // namespace

TEST(PackageDisplay, SummaryAtDetail0) {
    bytes pkg = package(rich_package_description());
    Shown s = dump(pkg, 0, 0);
    EXPECT_EQ(s.code, 0);
    // With filter 0 and detail 0 no item is listed, and comparing the whole text proves that
    // nothing follows the summary.
    EXPECT_EQ(s.text, summary(pkg));
}

TEST(PackageDisplay, PropertiesAndItemsAtDetail2) {
    bytes pkg = package(rich_package_description());
    Shown s = dump(pkg, 0, 2);
    ASSERT_EQ(s.code, 0);
    // The lengths can be checked by hand: each of the 8 properties has a 3-byte head, which takes
    // 24 of the 57 stream bytes and leaves 33 for the values, 17 of them for the first.
    EXPECT_NE(s.text.find("Package File Length    : 1677 bytes\n"
                          "Trailer Length         : 4 bytes\n"
                          "Property Stream Length : 57 bytes\n"
                          "Property Stream Data   : 57 bytes\n"
                          "Properties             : 8\n"
                          "Property #1       Type : 1\n"
                          "                Length : 17 bytes\n"
                          "                 Value : 52 69 63 68 20 74 65 73 74 20 70 61 63 6B 61 67 65 \n"
                          "Property #2       Type : 9\n"),
              std::string::npos);
    // The manifest begins at 12 header bytes + 57 property bytes = 69. Its head takes 20 bytes and
    // the seven records 88 each, 616 together, so the first item's data starts at 69 + 20 + 616 =
    // 705.
    EXPECT_NE(s.text.find("Manifest Offset        : 69 bytes\n"
                          "Manifest Items         : 7\n"
                          "Item #1           Type : zuntaBoot (4): Zunta Boot Firmware\n"
                          "               Ordinal : 0\n"
                          "       Extension Flags : 0x0000 \n"
                          "       Attribute Flags : 0x0000 \n"
                          "              Location : 705 bytes\n"
                          "                Length : 416 bytes\n"
                          "           Data Length : 352 bytes\n"
                          "              Checksum : 0x2144DF1C\n"
                          "             Directive : Install (0): Always-Install\n"
                          "      Item Description : boot code\n"
                          "               Version : 1.2.3.4\n"
                          "     Secondary Version : FW 1.2.3.4\n"
                          "            BIN Header\n"
                          "             Code Type : 5\n"
                          "                Device : 19\n"
                          "                 Media : 0\n"
                          "                 Flags : 0x00\n"
                          "           Version Str : FW 1.2.3.4\n"
                          "           Version Num : 1.2.3.4\n"
                          "Item #2           Type : AVS (7): Adaptive Voltage Scaling Firmware\n"),
              std::string::npos);
    EXPECT_NE(s.text.find("       Attribute Flags : 0x0010 Trailer \n"), std::string::npos);
    // Item #3 follows the version line at once, which shows that item 2 gets no secondary version
    // and no BIN header block.
    EXPECT_NE(s.text.find("               Version : 1.2.3.4\nItem #3"), std::string::npos);
    EXPECT_NE(s.text.find("               Version : 10.11.12.13\n"), std::string::npos);
    EXPECT_NE(s.text.find("VPD Image Version: 10002\nVPD Resource Tag (82) ID \"Test NIC\"\n"), std::string::npos);
    EXPECT_NE(s.text.find("    VPD-R Field 3  'RV' (1   bytes): \n"), std::string::npos);
    EXPECT_NE(s.text.find("{text}\nwrite 0x10 0x20\n{/text}\n"), std::string::npos);
    EXPECT_NE(s.text.find("Directive : Remove (3): Remove-If-Present\n      Item Description : \n"), std::string::npos);
    // Higher detail values act as 2.
    EXPECT_EQ(dump(pkg, 0, 0xFFFFFFFFu).text, s.text);
}

TEST(PackageDisplay, Detail1AndFilters) {
    bytes pkg = package(rich_package_description());
    Shown d1 = dump(pkg, 0, 1);
    EXPECT_EQ(d1.code, 0);
    EXPECT_EQ(count_of(d1.text, "Property #"), 0u);
    // Detail 1 prints the VPD fields as short quoted pairs, where detail 2 numbers them and gives
    // their lengths.
    EXPECT_NE(d1.text.find("VPD Resource Tag (90) VPD-R (23 bytes)\n    PN: \"PN-001\"\n    SN: \"SN12345\"\n    RV: \"D\"\n"),
              std::string::npos);
    // Six of the seven items have a description.
    EXPECT_EQ(count_of(d1.text, "      Item Description : "), 6u);  // the empty one is shown only at detail 2

    // The all-ones filter lists all seven items even at detail 0, but without BIN headers or text
    // contents, which belong to higher detail.
    Shown all = dump(pkg, 0xFFFFFFFFu, 0);
    EXPECT_EQ(all.code, 0);
    EXPECT_EQ(count_of(all.text, "Item #"), 7u);
    EXPECT_EQ(count_of(all.text, "BIN Header"), 0u);
    EXPECT_EQ(count_of(all.text, "{text}"), 0u);
    EXPECT_EQ(all.text.substr(0, summary(pkg).size()), summary(pkg));

    Shown vpd = dump(pkg, 5, 0);
    EXPECT_EQ(count_of(vpd.text, "Item #"), 1u);
    // The item keeps its number within the package: the one match is shown as #4, not as #1.
    EXPECT_NE(vpd.text.find("Item #4           Type : VPD (5): Vital Product Data\n"), std::string::npos);
}

TEST(PackageDisplay, FaultsAndOddRecords) {
    // 65 items are more than the printer accepts. Each has its own ordinal, so the items differ
    // and their number is the only thing out of the ordinary.
    PackageDescription many;
    for (int i = 0; i < 65; ++i) {
        Item it;
        it.type = 46;
        it.ordinal = uint16_t(i);
        it.data = bytes(4, uint8_t(i));
        many.items.push_back(it);
    }
    Shown m = dump(package(many), 0, 1);
    EXPECT_EQ(m.code, HVCRETVAL_FAILURE);
    // The last 28 characters are exactly the count line, so printing stops right after it and no
    // item appears.
    EXPECT_EQ(m.text.substr(m.text.size() - 28), "Manifest Items         : 65\n");

    PackageDescription beyond = rich_package_description();
    // Index 4 is item #5. Its heading is still printed before the location far outside the file is
    // noticed, and items 6 and 7 are not reached: five headings in all.
    beyond.items[4].location = 100000;
    Shown b = dump(package(beyond), 0, 1);
    EXPECT_EQ(b.code, HVCRETVAL_INVALID_DATA_LENGTH);
    EXPECT_EQ(count_of(b.text, "Item #"), 5u);

    // A bad BIN header shows "!ERROR" and is the result unless a later BIN header is good.
    Item bad;
    bad.type = 10;
    // 20 bytes are fewer than the 28 a BIN header needs, so the failure is about the header's size
    // and not its signature.
    bad.data = bytes(20, 0);
    Item good;
    good.type = 4;
    good.data = bin_image(BinImage{});
    PackageDescription bad_then_good;
    // The two orders together show that the last BIN header decides the result: bad then good
    // returns 0, good then bad returns the error. In both, printing goes on past the bad item.
    bad_then_good.items = {bad, good};
    Shown bg = dump(package(bad_then_good), 0, 1);
    EXPECT_EQ(bg.code, 0);
    EXPECT_NE(bg.text.find("            BIN Header\n!ERROR: INVALID_FILE_HEADER\n"), std::string::npos);
    PackageDescription good_then_bad;
    good_then_bad.items = {good, bad};
    EXPECT_EQ(dump(package(good_then_bad), 0, 1).code, HVCRETVAL_INVALID_FILE_HEADER);

    // No property stream: no property lines and no checksum line. An unnamed type and directive print "(null)";
    // a 63-byte description without a NUL is printed without running into the entry.
    Item odd;
    odd.type = 23;
    odd.directive = 9;
    odd.description = std::string(63, 'D');
    odd.data = bytes(8, 1);
    PackageDescription bare;
    // props stays empty here, which is what removes the checksum line.
    bare.items = {odd};
    Shown o = dump(package(bare), 0, 1);
    EXPECT_EQ(o.code, 0);
    EXPECT_EQ(count_of(o.text, "Checksum       :"), 0u);
    EXPECT_NE(o.text.find("Item #1           Type : (null) (23): <Unrecognized directory entry type: 23>\n"),
              std::string::npos);
    EXPECT_NE(o.text.find("Directive : (null) (9): Unknown\n"), std::string::npos);
    EXPECT_NE(o.text.find("Item Description : " + std::string(63, 'D') + "\n"), std::string::npos);
    // A VPD record with fewer than 4 bytes shows no VPD block.
    Item tiny;
    tiny.type = 5;
    tiny.data = bytes(3, 0x78);
    PackageDescription t;
    t.items = {tiny};
    Shown ts = dump(package(t), 0, 2);
    // Data that is too short for a VPD block is no error; the block is left out and the result
    // stays 0.
    EXPECT_EQ(ts.code, 0);
    EXPECT_EQ(count_of(ts.text, "VPD Image Version"), 0u);
}

TEST(PackageDisplay, RepeatedPropertyShowsTheFirstValue) {
    PackageDescription s;
    // Two properties of the same type with different values, to tell a lookup by type from reading
    // each record's own bytes.
    s.props = {text_prop(5, "alice"), text_prop(5, "bob")};
    Shown d = dump(package(s), 0, 2);
    EXPECT_EQ(d.code, 0);
    const std::string first = "                Length : 5 bytes\n                 Value : 61 6C 69 63 65 \n";
    // Both entries show the first value, since a lookup by type stops at the first match. The
    // second record still gets a line and a number of its own.
    EXPECT_NE(d.text.find("Property #1       Type : 5\n" + first + "Property #2       Type : 5\n" + first),
              std::string::npos);
    EXPECT_EQ(count_of(d.text, "Created By             : alice\n"), 1u);
    EXPECT_EQ(count_of(d.text, "bob"), 0u);
}

TEST(PackageDisplay, BinHeaders) {
    // Calls the header printer directly on bare image bytes, with the same flushing around the
    // capture as in dump.
    auto show = [](const bytes& b) {
        fflush(stdout);
        testing::internal::CaptureStdout();
        int32_t rc = qrelnvmDumpBinHeader(b.data(), b.size());
        fflush(stdout);
        return Shown{rc, testing::internal::GetCapturedStdout()};
    };
    BinImage blk;
    blk.flags = 0x10;
    blk.version_text = "block";
    Shown s = show(bin_image(blk));
    EXPECT_EQ(s.code, 0);
    EXPECT_EQ(s.text,
              "            BIN Header\n"
              "             Code Type : 5\n"
              "                Device : 19\n"
              "                 Media : 0\n"
              "                 Flags : 0x10\n"
              "           Version Str : block\n"
              "           Version Num : 1.2.3.4\n");
    bytes far = bin_image(blk);
    // A number this close to the top of the 32-bit range would wrap to a small one if something
    // were added to it, and could then pass a bounds check.
    put32(far, 20, 0xFFFFFFF0u);
    EXPECT_EQ(show(far).code, HVCRETVAL_INVALID_FILE_HEADER);
    // The size is tested before the signature: 27 bytes are too short, while 28 zero bytes are
    // long enough and fail on the signature.
    EXPECT_EQ(show(bytes(27, 0)).code, HVCRETVAL_INVALID_FILE_HEADER);
    EXPECT_EQ(show(bytes(28, 0)).code, HVCRETVAL_INVALID_SIGNATURE);
    BinImage notext;
    notext.version_text = "";
    Shown n = show(bin_image(notext));
    // With an empty version text the line is left out altogether instead of being printed without
    // a value.
    EXPECT_EQ(n.text.find("Version Str"), std::string::npos);
}
