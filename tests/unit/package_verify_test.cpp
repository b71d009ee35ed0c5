// Whether a package applies to an adapter, its prerequisite, and the full verification.
#include <gtest/gtest.h>

#include <cstring>

#include "image/package_reader.h"
#include "image/package_verify.h"
#include "image/status_codes.h"
#include "image_test_util.h"

using namespace pkgkit;

namespace {

bytes with_props(std::vector<Prop> props) {
    PackageDescription s;
    s.props = std::move(props);
    return package(s);
}

struct Verdict {
    int32_t code;
    int32_t index;
};

Verdict verify(const bytes& b) {
    std::unique_ptr<uint8_t[]> p(new uint8_t[b.size()]);
    memcpy(p.get(), b.data(), b.size());
    Verdict v{0, 99};
    v.code = qrelnvmVerifyPkg(p.get(), b.size(), &v.index);
    return v;
}

// The rich package with one change to its desc.
template <typename F>
bytes rich(F change) {
    PackageDescription s = rich_package_description();
    change(s);
    return package(s);
}

// The rich package with bytes changed after layout and the package checksum made right again, so that only the
// change is at fault.
template <typename F>
bytes rich_patched(F change) {
    bytes b = package(rich_package_description());
    change(b);
    EXPECT_TRUE(fix_pkg_crc(b));
    return b;
}

}  // namespace

TEST(PackageDevice, Applicability) {
    const uint16_t adapter[4] = {0x14E4, 0x5678, 0x1028, 0x0001};
    struct Case {
        const char* name;
        bytes pkg;
        int32_t chip;
        int32_t code;
    } cases[] = {
        {"no properties", with_props({}), 3, 0},
        {"device listed", with_props({u16_prop(2, {0x1111, 0x5678})}), 3, 0},
        {"device not listed", with_props({u16_prop(2, {0x1111})}), 3, HVCRETVAL_UNSUPPORTED_DEVICE_ID},
        {"one-byte id list accepts all", with_props({Prop{2, {0x11}, {}}}), 3, 0},
        {"id list cut by P", with_props({Prop{2, {0x11, 0x11}, 4}}), 3, HVCRETVAL_UNSUPPORTED_DEVICE_ID},
        {"below minimum", with_props({Prop{3, {4}, {}}}), 3, HVCRETVAL_UNSUPPORTED_CHIP_REV},
        {"at minimum", with_props({Prop{3, {3}, {}}}), 3, 0},
        {"above maximum", with_props({Prop{4, {2}, {}}}), 3, HVCRETVAL_UNSUPPORTED_CHIP_REV},
        {"unknown revision skips the range", with_props({Prop{4, {2}, {}}}), -1, 0},
        {"empty maximum accepts only 0", with_props({Prop{4, {}, {}}}), 1, HVCRETVAL_UNSUPPORTED_CHIP_REV},
        {"empty maximum, revision 0", with_props({Prop{4, {}, {}}}), 0, 0},
        {"subsystem vendor differs", with_props({u16_prop(10, {0x1029})}), 3, HVCRETVAL_UNSUPPORTED_SUBSYS_VENDOR},
        {"subsystem vendor any", with_props({u16_prop(10, {0xFFFF})}), 3, 0},
        {"subsystem vendor one byte", with_props({Prop{10, {0x28}, {}}}), 3, HVCRETVAL_UNSUPPORTED_SUBSYS_VENDOR},
        {"subsystem id differs", with_props({u16_prop(11, {0x0002})}), 3, HVCRETVAL_UNSUPPORTED_SUBSYS_ID},
        {"order: device before revision",
         with_props({u16_prop(2, {0x1111}), Prop{3, {9}, {}}}), 3, HVCRETVAL_UNSUPPORTED_DEVICE_ID},
        {"rich package", package(rich_package_description()), 3, 0},
        {"not a package", bytes(20, 0), 3, HVCRETVAL_INVALID_FILE_HEADER},
    };
    for (const auto& c : cases) {
        std::unique_ptr<uint8_t[]> p(new uint8_t[c.pkg.size()]);
        memcpy(p.get(), c.pkg.data(), c.pkg.size());
        EXPECT_EQ(qrelnvmCheckPkgDevice(p.get(), c.pkg.size(), adapter, c.chip), c.code) << c.name;
    }
    // An adapter whose subsystem values are unknown accepts any package value.
    const uint16_t unknown[4] = {0x14E4, 0x5678, 0xFFFF, 0xFFFF};
    bytes pkg = with_props({u16_prop(10, {0x1029}), u16_prop(11, {0x0002})});
    EXPECT_EQ(qrelnvmCheckPkgDevice(pkg.data(), pkg.size(), unknown, 3), 0);
    // Another device id.
    const uint16_t other[4] = {0x14E4, 0x9999, 0x1028, 0x0001};
    bytes r = package(rich_package_description());
    EXPECT_EQ(qrelnvmCheckPkgDevice(r.data(), r.size(), other, 3), HVCRETVAL_UNSUPPORTED_DEVICE_ID);
}

TEST(PackageRequirement, InstalledVersionAgainstRequirement) {
    struct Case {
        const char* installed;
        bytes pkg;
        bool ok;
    } cases[] = {
        {"224.1", with_props({text_prop(20, "224.0")}), true},
        {"225.0", with_props({text_prop(20, "225.0")}), true},
        {"224.1", with_props({text_prop(20, "225.0")}), false},
        {"", with_props({text_prop(20, "1.0")}), false},
        {"1.0", with_props({}), true},
        {"1.0", with_props({Prop{20, {}, {}}}), true},
        {"1.0", bytes(8, 0), true},
        // A requirement that runs past the stream counts only its bytes within the stream.
        {"9", with_props({Prop{20, {'5'}, 30}}), true},
    };
    for (const auto& c : cases) {
        std::unique_ptr<uint8_t[]> p(new uint8_t[c.pkg.size()]);
        memcpy(p.get(), c.pkg.data(), c.pkg.size());
        EXPECT_EQ(qrelnvmCheckRequiredPkg(p.get(), c.pkg.size(), c.installed, nullptr, 0), c.ok) << c.installed;
    }
    bytes pkg = with_props({text_prop(20, "224.0")});
    char copy[4] = {'x', 'x', 'x', 'x'};
    qrelnvmCheckRequiredPkg(pkg.data(), pkg.size(), "224.1", copy, sizeof copy);
    EXPECT_STREQ(copy, "224");
}

TEST(PackageFlags, LivePatchAndOnboardConfig) {
    bytes empty23 = with_props({Prop{23, {}, {}}});
    bytes zero23 = with_props({Prop{23, {0}, {}}, Prop{21, {0}, {}}});
    EXPECT_FALSE(qrelnvmIsLivePatchPkg(empty23.data(), empty23.size()));
    EXPECT_TRUE(qrelnvmIsLivePatchPkg(zero23.data(), zero23.size()));
    EXPECT_TRUE(qrelnvmRequiresOnboardCfg(zero23.data(), zero23.size()));
    EXPECT_FALSE(qrelnvmRequiresOnboardCfg(empty23.data(), empty23.size()));
    bytes junk(30, 0);
    EXPECT_FALSE(qrelnvmIsLivePatchPkg(junk.data(), junk.size()));
}

TEST(PackageVerify, SoundPackagePasses) {
    Verdict v = verify(package(rich_package_description()));
    EXPECT_EQ(v.code, 0);
    EXPECT_EQ(v.index, -1);
    // Without a package checksum (T = 0).
    Verdict t0 = verify(rich([](PackageDescription& s) { s.trailer_length = 0; }));
    EXPECT_EQ(t0.code, 0);
    // Two records with one identity: allowed when the entries are identical or the directives differ.
    Verdict same = verify(rich([](PackageDescription& s) { s.items.push_back(s.items[6]); }));
    EXPECT_EQ(same.code, 0);
    Verdict other_directive = verify(rich([](PackageDescription& s) {
        Item it = s.items[4];
        it.data = bytes(8, 0x22);
        it.directive = 1;
        s.items.push_back(it);
    }));
    EXPECT_EQ(other_directive.code, 0);
}

TEST(PackageVerify, FaultsWithTheirItemIndex) {
    struct Case {
        const char* name;
        bytes pkg;
        int32_t code;
        int32_t index;
    } cases[] = {
        {"bad magic", rich_patched([](bytes& b) { b[0] = 'Q'; }), HVCRETVAL_INVALID_FILE_HEADER, -1},
        {"11 bytes", bytes(11, 0), HVCRETVAL_INVALID_FILE_HEADER, -1},
        {"property past E", rich([](PackageDescription& s) { s.props.push_back(Prop{5, {}, 60000}); }),
         HVCRETVAL_INVALID_PROP_STREAM, -1},
        {"property crosses P", rich([](PackageDescription& s) { s.props.push_back(Prop{5, {}, 30}); }),
         HVCRETVAL_INVALID_PROP_STREAM, -1},
        {"end record at P", rich([](PackageDescription& s) { s.end_record = true; }), 0, -1},
        {"requires its own version", rich([](PackageDescription& s) { s.props[2] = text_prop(20, "2.1"); }),
         HVCRETVAL_INVALID_PREREQUISITE, -1},
        {"requires a longer version", rich([](PackageDescription& s) { s.props[2] = text_prop(20, "2.10"); }),
         HVCRETVAL_INVALID_PREREQUISITE, -1},
        {"bad manifest magic", rich_patched([](bytes& b) { b[record_offset(b, 0) - 20] = 'X'; }),
         HVCRETVAL_INVALID_MANIFEST, -1},
        {"record past E", rich_patched([](bytes& b) {
             size_t p = record_offset(b, 0) - 20;
             put32(b, p + 4, uint32_t(b.size() - 4 - p - 10));
         }), HVCRETVAL_INVALID_MANIFEST, 0},
        {"patch on a firmware type", rich([](PackageDescription& s) { s.items[0].directive = 4; }),
         HVCRETVAL_INVALID_DIRECTIVE, 0},
        {"replace with length 0", rich([](PackageDescription& s) { s.items[6].directive = 1; }),
         HVCRETVAL_ZERO_LENGTH_ITEM, 6},
        {"patch item data not checked", rich([](PackageDescription& s) { s.items[5].checksum = 1; }), 0, -1},
        {"data length above length", rich([](PackageDescription& s) { s.items[4].length = 39; }),
         HVCRETVAL_INVALID_DATA_LENGTH, 4},
        {"data beyond E", rich([](PackageDescription& s) { s.items[4].location = 100000; }), HVCRETVAL_INVALID_MANIFEST, 4},
        {"location + length wraps", rich([](PackageDescription& s) {
             s.items[4].location = 100;
             s.items[4].data_length = 0xFFFFFFF0u;
             s.items[4].length = 0xFFFFFFFFu;
         }), HVCRETVAL_INVALID_MANIFEST, 4},
        {"item checksum", rich([](PackageDescription& s) { s.items[4].checksum = 1; }), HVCRETVAL_INVALID_CHECKSUM, 4},
        {"BIN bad signature", rich([](PackageDescription& s) {
             BinImage b;
             b.signer = Signer::foreign;
             s.items[0].data = bin_image(b);
         }), HVCRETVAL_INVALID_RSA_SIGNATURE, 0},
        {"BIN bad CRC", rich([](PackageDescription& s) { BinImage b; b.bad_crc = true; s.items[0].data = bin_image(b); }),
         HVCRETVAL_INVALID_CHECKSUM, 0},
        {"BIN wrong device byte", rich([](PackageDescription& s) {
             BinImage b;
             b.device = 20;
             s.items[0].data = bin_image(b);
         }), HVCRETVAL_INVALID_FILE_HEADER, 0},
        {"BIN claims another type", rich([](PackageDescription& s) {
             BinImage b;
             b.code_type = 21;
             s.items[0].data = bin_image(b);
         }), HVCRETVAL_INVALID_TYPE_PARAMETER, 0},
        {"trailer item without attribute", rich([](PackageDescription& s) { s.items[1].attr = 0; }),
         HVCRETVAL_TRAILER_NOT_FOUND, 1},
        {"trailer signed by another key", rich([](PackageDescription& s) {
             TrailerImage t;
             t.signer = Signer::foreign;
             s.items[1].data = trailer_image(t);
         }), HVCRETVAL_INVALID_RSA_SIGNATURE, 1},
        {"truncated trailer image", rich([](PackageDescription& s) {
             bytes& d = s.items[1].data;
             d.resize(d.size() - 10);
         }), HVCRETVAL_INVALID_SIGNATURE, 1},
        {"VPD checksum", rich([](PackageDescription& s) {
             VpdImage v;
             v.checksum_adjust = 1;
             s.items[3].data = vpd_item(v);
         }), HVCRETVAL_INVALID_CHECKSUM, 3},
        {"VPD without END", rich([](PackageDescription& s) {
             VpdImage v;
             v.with_end = false;
             s.items[3].data = vpd_item(v);
         }), HVCRETVAL_END_TAG_NOT_FOUND, 3},
        {"duplicate item", rich([](PackageDescription& s) {
             Item it = s.items[4];
             it.data = bytes(8, 0x22);
             s.items.push_back(it);
         }), HVCRETVAL_DUPLICATE_ITEM, 7},
        {"package checksum", [] {
             bytes b = package(rich_package_description());
             b[b.size() - 1] ^= 1;
             return b;
         }(), HVCRETVAL_INVALID_CHECKSUM, -1},
        {"truncated package", [] {
             bytes b = package(rich_package_description());
             b.resize(b.size() - 100);
             return b;
         }(), HVCRETVAL_INVALID_MANIFEST, 3},
    };
    for (const auto& c : cases) {
        Verdict v = verify(c.pkg);
        EXPECT_EQ(v.code, c.code) << c.name;
        EXPECT_EQ(v.index, c.index) << c.name;
    }
}

// The package checksum is built from the CRCs the item checks computed: the bytes between and around the checked
// items (properties, records, unchecked item data) still count, and records whose data overlap or run backwards
// change nothing.
TEST(PackageVerify, PackageChecksumCoversEveryByteOfTheDataArea) {
    const bytes base = package(rich_package_description());
    std::vector<manifest_item> items(7);
    ASSERT_EQ(qrelnvmGetPkgItems(base.data(), base.size(), 7, items.data()), 7);
    const size_t record = record_offset(base, 0);
    struct Flip {
        const char* name;
        size_t at;
    } flips[] = {
        {"property text", 16},
        {"record description", record + 5},
        {"unchecked patch data", items[5].entry.location + 3},
        {"type 62 past its marker words", items[2].entry.location + 100},
        {"last byte before the trailer", base.size() - 5},
    };
    for (const Flip& f : flips) {
        bytes b = base;
        b[f.at] ^= 0x40;
        Verdict v = verify(b);
        EXPECT_EQ(v.code, HVCRETVAL_INVALID_CHECKSUM) << f.name;
        EXPECT_EQ(v.index, -1) << f.name;
    }

    // A last record naming bytes inside the first item's image.
    auto with_inner_record = [](uint32_t location, bytes data) {
        return rich([&](PackageDescription& s) {
            Item it;
            it.type = 46;
            it.ordinal = 1;
            it.data = std::move(data);
            it.length = uint32_t(it.data.size());
            it.location = location;
            s.items.push_back(it);
        });
    };
    const bytes draft = with_inner_record(0, bytes(32, 0));
    std::vector<manifest_item> drafted(8);
    ASSERT_EQ(qrelnvmGetPkgItems(draft.data(), draft.size(), 8, drafted.data()), 8);
    const uint32_t inner = drafted[0].entry.location + 100;
    const bytes overlapping = with_inner_record(inner, bytes(draft.begin() + inner, draft.begin() + inner + 32));
    Verdict v = verify(overlapping);
    EXPECT_EQ(v.code, 0);
    EXPECT_EQ(v.index, -1);
}
