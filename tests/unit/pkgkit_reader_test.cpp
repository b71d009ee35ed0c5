// The package kit's own reader and verifier, which the simulated firmware checks packages and images with.
#include <gtest/gtest.h>

#include "pkgkit/images.h"
#include "pkgkit/package.h"
#include "pkgkit/reader.h"
#include "pkgkit/verify.h"

namespace {

using pkgkit::bytes;

pkgkit::Item data_item(uint16_t type, bytes data, uint16_t attr = 0) {
    pkgkit::Item it;
    it.type = type;
    it.description = "item";
    it.attr = attr;
    it.data = std::move(data);
    return it;
}

pkgkit::PackageDescription two_items() {
    pkgkit::PackageDescription desc;
    desc.props = {pkgkit::text_prop(1, "Kit package"), pkgkit::text_prop(9, "1.2.3"), pkgkit::u16_prop(2, {0x1661})};
    desc.items = {data_item(4, pkgkit::bin_image({})), data_item(46, bytes(13, 0x42))};
    return desc;
}

TEST(PkgkitReader, CrcContinuesAcrossPieces) {
    const bytes digits = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(pkgkit::crc32(digits), 0xCBF43926u);
    EXPECT_EQ(pkgkit::crc32_continue(pkgkit::crc32(digits.data(), 4), digits.data() + 4, 5), 0xCBF43926u);
    EXPECT_EQ(pkgkit::crc32(nullptr, 0), 0u);
}

TEST(PkgkitReader, ReadsHeaderPropertiesAndRecords) {
    const bytes pkg = pkgkit::package(two_items());
    pkgkit::PackageContents c;
    ASSERT_TRUE(pkgkit::read_package(pkg.data(), pkg.size(), c).ok());
    ASSERT_EQ(c.records.size(), 2u);
    EXPECT_EQ(c.records[1].entry.type, 46);
    EXPECT_EQ(c.records[1].entry.data_length, 13u);
    EXPECT_EQ(c.records[1].description, "item");
    EXPECT_EQ(pkgkit::package_text_property(pkg.data(), pkg.size(), 9), "1.2.3");
    EXPECT_FALSE(pkgkit::package_property(pkg.data(), pkg.size(), 20));
    EXPECT_EQ(pkgkit::package_device_ids(pkg.data(), pkg.size()), std::vector<uint16_t>{0x1661});
    EXPECT_TRUE(pkgkit::package_applies_to(pkg.data(), pkg.size(), 0x1661));
    EXPECT_FALSE(pkgkit::package_applies_to(pkg.data(), pkg.size(), 0x1641));

    // A record count that runs past the package names the first record that does not fit.
    pkgkit::PackageDescription many = two_items();
    many.count = 40;
    const bytes broken = pkgkit::package(many);
    const pkgkit::ReadResult r = pkgkit::read_package(broken.data(), broken.size(), c);
    EXPECT_EQ(r.fault, pkgkit::ReadFault::record);
    EXPECT_GT(r.bad_record, 1);
}

// The package's own length, whatever the area holds after it.
TEST(PkgkitReader, PackageLengthFromItsOwnLayout) {
    pkgkit::PackageDescription no_data;  // records end at an odd offset and the trailer follows them
    no_data.props = {pkgkit::text_prop(1, "odd")};
    pkgkit::Item remove = data_item(40, {});
    remove.directive = 3;
    no_data.items = {remove};
    const bytes with_data = pkgkit::package(two_items());
    const bytes odd = pkgkit::package(no_data);
    ASSERT_NE(odd.size() % 4, 0u);
    const struct {
        const char* name;
        bytes package;
        size_t stale;   // bytes after the package
        size_t torn;    // bytes missing at its end
        bool found;
    } cases[] = {
        {"exact", with_data, 0, 0, true},
        {"stale bytes after it", with_data, 300, 0, true},
        {"odd length with stale bytes", odd, 3, 0, true},
        {"torn tail", with_data, 0, 3, false},
        {"torn tail, stale area", with_data, 0, 40, false},
    };
    for (const auto& c : cases) {
        bytes area = c.package;
        area.resize(area.size() - c.torn);
        area.resize(area.size() + c.stale, 0xEE);
        EXPECT_EQ(pkgkit::package_length(area.data(), area.size()), c.found ? c.package.size() : 0u) << c.name;
    }
}

TEST(PkgkitVerify, SignedImages) {
    const bytes bin = pkgkit::bin_image({});
    const bytes trailer = pkgkit::trailer_image({});
    EXPECT_TRUE(pkgkit::verify_bin_image(bin.data(), bin.size()));
    EXPECT_TRUE(pkgkit::verify_trailer_image(trailer.data(), trailer.size()));
    EXPECT_TRUE(pkgkit::verify_signed_image(bin.data(), bin.size()));
    EXPECT_TRUE(pkgkit::verify_signed_image(trailer.data(), trailer.size()));
    EXPECT_EQ(pkgkit::image_claimed_type(bin.data(), bin.size()), 4);
    EXPECT_EQ(pkgkit::image_claimed_type(trailer.data(), trailer.size()), 7);

    pkgkit::BinImage foreign;
    foreign.signer = pkgkit::Signer::foreign;
    pkgkit::BinImage bad_crc;
    bad_crc.bad_crc = true;
    pkgkit::TrailerImage sha1;
    sha1.signer = pkgkit::Signer::sha1_digest_info;
    pkgkit::TrailerImage unsigned_trailer;
    unsigned_trailer.trailer_length = 32;
    for (const bytes& image : {pkgkit::bin_image(foreign), pkgkit::bin_image(bad_crc), pkgkit::trailer_image(sha1),
                               pkgkit::trailer_image(unsigned_trailer), bytes(100, 0)})
        EXPECT_FALSE(pkgkit::verify_signed_image(image.data(), image.size()));
}

TEST(PkgkitVerify, PackageFaultsNameTheirRecord) {
    const struct {
        const char* name;
        void (*change)(pkgkit::PackageDescription&);
        bool sound;
        int bad_record;
    } cases[] = {
        {"sound", [](pkgkit::PackageDescription&) {}, true, -1},
        {"item checksum", [](pkgkit::PackageDescription& d) { d.items[1].checksum = 1; }, false, 1},
        {"data beyond the package", [](pkgkit::PackageDescription& d) { d.items[1].location = 0x100000; }, false, 1},
        {"data length over its room", [](pkgkit::PackageDescription& d) { d.items[1].length = 4; }, false, 1},
        {"unknown directive", [](pkgkit::PackageDescription& d) { d.items[0].directive = 7; }, false, 0},
        {"patch of a firmware image", [](pkgkit::PackageDescription& d) { d.items[0].directive = 4; }, false, 0},
        {"foreign signature",
         [](pkgkit::PackageDescription& d) {
             pkgkit::BinImage b;
             b.signer = pkgkit::Signer::foreign;
             d.items[0].data = pkgkit::bin_image(b);
         },
         false, 0},
        {"conflicting duplicate",
         [](pkgkit::PackageDescription& d) { d.items.push_back(data_item(46, bytes(13, 0x43))); }, false, 2},
        {"property beyond its stream", [](pkgkit::PackageDescription& d) { d.props[0].length = 400; }, false, -1},
    };
    for (const auto& c : cases) {
        pkgkit::PackageDescription desc = two_items();
        c.change(desc);
        const bytes pkg = pkgkit::package(desc);
        const pkgkit::PackageCheck check = pkgkit::verify_package(pkg.data(), pkg.size());
        EXPECT_EQ(check.sound, c.sound) << c.name;
        EXPECT_EQ(check.bad_record, c.bad_record) << c.name;
    }
    bytes pkg = pkgkit::package(two_items());
    pkg[pkg.size() - 1] ^= 1;  // the package checksum
    const pkgkit::PackageCheck check = pkgkit::verify_package(pkg.data(), pkg.size());
    EXPECT_FALSE(check.sound);
    EXPECT_EQ(check.bad_record, -1);
}

}  // namespace
