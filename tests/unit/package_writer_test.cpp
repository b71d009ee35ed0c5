// The property setters and the package writer, checked against the independent builder's layout.
#include <gtest/gtest.h>

#include <cstring>

#include "image/package_reader.h"
#include "image/package_verify.h"
#include "image/package_writer.h"
#include "image/status_codes.h"
#include "image_test_util.h"

using namespace pkgkit;

namespace {

manifest_item record_of(const Item& it) {
    manifest_item r{};
    r.directive = it.directive;
    memcpy(r.description, it.description.data(), std::min<size_t>(it.description.size(), 63));
    r.entry.type = it.type;
    r.entry.ordinal = it.ordinal;
    r.entry.ext = it.ext;
    r.entry.attr = it.attr;
    r.entry.length = it.length ? *it.length : uint32_t(it.data.size());
    r.entry.data_length = it.data_length ? *it.data_length : uint32_t(it.data.size());
    return r;
}

struct Written {
    int32_t code;
    int32_t index;
    bytes file;
    std::vector<manifest_item> records;
};

// Writes the items of a builder desc (and its property stream) with the library's writer.
Written write(const PackageDescription& desc, bool check_images = true, std::vector<const uint8_t*>* data_override = nullptr,
              bool null_stream = false) {
    bytes stream = property_stream(desc.props, desc.end_record);
    Written w{};
    std::vector<const uint8_t*> data;
    for (const auto& it : desc.items) {
        w.records.push_back(record_of(it));
        data.push_back(it.data.empty() ? nullptr : it.data.data());
    }
    if (data_override) data = *data_override;
    FILE* f = temp_stream();
    if (f == nullptr) {
        ADD_FAILURE() << "no temporary stream";
        return w;
    }
    fputs("old contents that must go away, longer than the package may be ..........................", f);
    w.index = 77;
    w.code = qrelnvmWritePkg(f, uint32_t(stream.size()), null_stream ? nullptr : stream.data(),
                             uint32_t(w.records.size()), w.records.data(), data.data(), &w.index, check_images);
    fflush(f);
    rewind(f);
    int c;
    while ((c = fgetc(f)) != EOF) w.file.push_back(uint8_t(c));
    fclose(f);
    return w;
}

}  // namespace

TEST(PackageWriter, SameBytesAsTheBuilder) {
    Written g = write(golden_description());
    ASSERT_EQ(g.code, 0);
    EXPECT_EQ(g.index, -1);
    EXPECT_EQ(g.file, package(golden_description()));
    EXPECT_EQ(g.file.size(), 138u);

    PackageDescription rich = rich_package_description();
    Written w = write(rich);
    ASSERT_EQ(w.code, 0);
    EXPECT_EQ(w.file, package(rich));
}

TEST(PackageWriter, ReadsBackItemForItem) {
    PackageDescription rich = rich_package_description();
    Written w = write(rich);
    ASSERT_EQ(w.code, 0);
    const bytes& f = w.file;
    int32_t idx = 5;
    EXPECT_EQ(qrelnvmVerifyPkg(f.data(), f.size(), &idx), 0);
    EXPECT_EQ(le32(f, f.size() - 4), crc32(f.data(), f.size() - 4));
    uint32_t n = 0;
    ASSERT_EQ(qrelnvmGetPkgItemCount(f.data(), f.size(), &n), 0);
    ASSERT_EQ(n, rich.items.size());
    std::vector<manifest_item> back(n);
    ASSERT_EQ(qrelnvmGetPkgItems(f.data(), f.size(), n, back.data()), int32_t(n));
    for (size_t i = 0; i < n; ++i) {
        const Item& it = rich.items[i];
        const manifest_item& r = back[i];
        EXPECT_EQ(r.directive, it.directive) << i;
        EXPECT_EQ(std::string(r.description), it.description) << i;
        EXPECT_EQ(r.entry.type, it.type) << i;
        EXPECT_EQ(r.entry.attr, it.attr) << i;
        EXPECT_EQ(r.entry.data_length, it.data.size()) << i;
        EXPECT_EQ(memcmp(&r.entry, &w.records[i].entry, sizeof r.entry), 0) << i;
        ASSERT_LE(r.entry.location + r.entry.data_length, f.size());
        EXPECT_EQ(bytes(f.begin() + r.entry.location, f.begin() + r.entry.location + r.entry.data_length), it.data);
        if (!it.data.empty()) {
            EXPECT_EQ(r.entry.checksum, crc32(it.data)) << i;
        }
    }
    for (const auto& p : rich.props) {
        std::vector<uint8_t> v(p.value.size() + 1);
        EXPECT_EQ(qrelnvmGetProp(f.data(), f.size(), p.type, v.data(), v.size()), int32_t(p.value.size()));
        EXPECT_EQ(memcmp(v.data(), p.value.data(), p.value.size()), 0);
    }
}

TEST(PackageWriter, Layout) {
    // Three records, one of type 0: N = 2; data of lengths 5 and 8 take 8 bytes each.
    PackageDescription s;
    Item a;
    a.type = 46;
    a.data = bytes(5, 1);
    a.length = 5;
    Item gone = a;
    gone.type = 0;
    Item b = a;
    b.type = 47;
    b.data = bytes(8, 2);
    b.length = 8;
    Item remove;
    remove.type = 48;
    remove.directive = ITEM_DIRECTIVE_REMOVE_IF_PRESENT;
    remove.length = 0;
    s.items = {a, gone, b, remove};
    Written w = write(s);
    ASSERT_EQ(w.code, 0);
    uint32_t n = 0;
    ASSERT_EQ(qrelnvmGetPkgItemCount(w.file.data(), w.file.size(), &n), 0);
    EXPECT_EQ(n, 3u);
    manifest_item r[3];
    ASSERT_EQ(qrelnvmGetPkgItems(w.file.data(), w.file.size(), 3, r), 3);
    EXPECT_EQ(r[0].entry.location, 12u + 20 + 3 * 88);
    EXPECT_EQ(r[1].entry.location, r[0].entry.location + 8);
    EXPECT_EQ(r[2].entry.location, 0u);
    EXPECT_EQ(w.file.size(), 12u + 20 + 3 * 88 + 16 + 4);
    EXPECT_EQ(qrelnvmVerifyPkg(w.file.data(), w.file.size(), nullptr), 0);
    // Without a stream buffer the stream bytes are skipped (and read back as zeros).
    PackageDescription with_room = s;
    with_room.props = {Prop{0, bytes(29, 0), {}}};  // a 32-byte stream
    Written skipped = write(with_room, true, nullptr, true);
    ASSERT_EQ(skipped.code, 0);
    EXPECT_EQ(le32(skipped.file, 8), 12u + 32);
    EXPECT_EQ(bytes(skipped.file.begin() + 12, skipped.file.begin() + 44), bytes(32, 0));
}

TEST(PackageWriter, FaultsNameTheRecord) {
    PackageDescription rich = rich_package_description();
    auto with = [&](auto change) {
        PackageDescription s = rich;
        change(s);
        return s;
    };
    struct Case {
        const char* name;
        PackageDescription desc;
        bool check;
        int32_t code;
        int32_t index;
    } cases[] = {
        {"prerequisite not below the version", with([](PackageDescription& s) { s.props[2] = text_prop(20, "2.2"); }), true,
         HVCRETVAL_INVALID_PREREQUISITE, -1},
        {"patch on a firmware type", with([](PackageDescription& s) { s.items[1].directive = 4; }), true,
         HVCRETVAL_INVALID_DIRECTIVE, 1},
        {"bad BIN image", with([](PackageDescription& s) { BinImage b; b.bad_crc = true; s.items[0].data = bin_image(b); }),
         true, HVCRETVAL_INVALID_CHECKSUM, 0},
        {"bad BIN image, not checked", with([](PackageDescription& s) {
             BinImage b;
             b.bad_crc = true;
             s.items[0].data = bin_image(b);
         }), false, 0, -1},
        {"trailer type without trailer", with([](PackageDescription& s) { s.items[1].data = bytes(400, 1); }), true,
         HVCRETVAL_INVALID_TRAILER, 1},
        {"trailer type without trailer, not checked", with([](PackageDescription& s) {
             s.items[1].data = bytes(400, 1);
             s.items[1].attr = 0;
         }), false, 0, -1},
        {"claimed trailer missing", with([](PackageDescription& s) { s.items[4].attr = NVM_ATTR_TRAILER; }), false,
         HVCRETVAL_TRAILER_NOT_FOUND, 4},
        {"trailer with a foreign signature", with([](PackageDescription& s) {
             TrailerImage t;
             t.signer = Signer::foreign;
             s.items[1].data = trailer_image(t);
         }), true, HVCRETVAL_INVALID_RSA_SIGNATURE, 1},
        {"an unsigned trailer on a plain item", with([](PackageDescription& s) {
             TrailerImage t;
             t.trailer_length = 32;
             t.image_type = 46;
             s.items[4].data = trailer_image(t);
         }), true, HVCRETVAL_INVALID_TRAILER, 4},
        {"zero length", with([](PackageDescription& s) { s.items[6].directive = 0; }), true, HVCRETVAL_ZERO_LENGTH_ITEM, 6},
        {"data length above length", with([](PackageDescription& s) { s.items[4].length = 10; }), true,
         HVCRETVAL_INVALID_DATA_LENGTH, 4},
    };
    for (const auto& c : cases) {
        Written w = write(c.desc, c.check);
        EXPECT_EQ(w.code, c.code) << c.name;
        EXPECT_EQ(w.index, c.index) << c.name;
    }
    // Data missing for a record with data length: refused before it is read (a checked and an unchecked record).
    for (size_t i : {size_t(0), size_t(4), size_t(2)}) {
        std::vector<const uint8_t*> data;
        for (const auto& it : rich.items) data.push_back(it.data.empty() ? nullptr : it.data.data());
        data[i] = nullptr;
        Written w = write(rich, true, &data);
        EXPECT_EQ(w.code, HVCRETVAL_INVALID_POINTER_PARAMETER) << i;
        EXPECT_EQ(w.index, int32_t(i));
    }
}

TEST(PackageWriter, WriteFailureIsReported) {
    PackageDescription s = golden_description();
    manifest_item r = record_of(s.items[0]);
    const uint8_t* data[1] = {s.items[0].data.data()};
    FILE* ro = fopen("/dev/full", "w");
    ASSERT_NE(ro, nullptr);
    int32_t idx = 0;
    int32_t rc = qrelnvmWritePkg(ro, 0, nullptr, 1, &r, data, &idx, true);
    EXPECT_TRUE(rc == HVCRETVAL_FILE_WRITE_FAILURE || rc == HVCRETVAL_FILE_TRUNCATE_FAILURE ||
                rc == HVCRETVAL_FILE_SEEK_FAILURE)
        << rc;
    fclose(ro);
}

TEST(PropertySetters, InPlaceGrowAndFull) {
    uint8_t s[32] = {};
    EXPECT_EQ(qrelnvmSetProp(s, sizeof s, 9, "1.2.3", 5), 5);
    EXPECT_EQ(qrelnvmSetProp(s, sizeof s, 1, "ab", 2), 2);
    // Shorter value: the record keeps its length, the rest is zero.
    EXPECT_EQ(qrelnvmSetProp(s, sizeof s, 9, "4.5", 3), 5);
    const uint8_t shrunk[] = {9, 5, 0, '4', '.', '5', 0, 0, 1, 2, 0, 'a', 'b', 0};
    EXPECT_EQ(memcmp(s, shrunk, sizeof shrunk), 0);
    // Longer value: moved to the end with its new length.
    EXPECT_EQ(qrelnvmSetProp(s, sizeof s, 9, "6.7.8.9.", 8), 8);
    const uint8_t grown[] = {1, 2, 0, 'a', 'b', 9, 8, 0, '6', '.', '7', '.', '8', '.', '9', '.', 0};
    EXPECT_EQ(memcmp(s, grown, sizeof grown), 0);
    // A null value writes zeros.
    EXPECT_EQ(qrelnvmSetProp(s, sizeof s, 3, nullptr, 2), 2);
    // Full: a new record that does not fit leaves the buffer unchanged.
    uint8_t before[32];
    memcpy(before, s, sizeof s);
    EXPECT_EQ(qrelnvmSetProp(s, sizeof s, 5, "0123456789", 10), HVCRETVAL_INSUFFICIENT_SPACE);
    EXPECT_EQ(memcmp(before, s, sizeof s), 0);
    // A grow that no longer fits has removed the old record.
    EXPECT_EQ(qrelnvmSetProp(s, sizeof s, 1, "0123456789abcdef", 16), HVCRETVAL_INSUFFICIENT_SPACE);
    EXPECT_EQ(qrelnvmFindProp(s, 0, sizeof s, 1, nullptr), HVCRETVAL_ITEM_NOT_FOUND);
    EXPECT_EQ(qrelnvmSetProp(s, sizeof s, 1, nullptr, 70000), HVCRETVAL_INVALID_PROP_LENGTH);
    // A record that overruns the buffer is refused, not moved.
    uint8_t bad[8] = {7, 20, 0, 1, 2, 3, 4, 5};
    EXPECT_EQ(qrelnvmSetProp(bad, sizeof bad, 7, "0123456789", 10), HVCRETVAL_INVALID_PROP_STREAM);
    EXPECT_EQ(qrelnvmSetProp(bad, sizeof bad, 8, "x", 1), HVCRETVAL_INVALID_PROP_STREAM);

    uint8_t t[16] = {};
    EXPECT_EQ(qrelnvmSetPropString(t, sizeof t, 5, "user", 6), 6);
    const uint8_t padded[] = {5, 6, 0, 'u', 's', 'e', 'r', 0, 0};
    EXPECT_EQ(memcmp(t, padded, sizeof padded), 0);
    EXPECT_EQ(qrelnvmSetPropString(t, sizeof t, 6, "longname", 3), 3);
    EXPECT_EQ(memcmp(t + 9, "\x06\x03\x00lon", 6), 0);
}

TEST(PackageWriter, BackupShapedPackage) {
    // A 512-byte zero-filled stream built with the setters, written whole.
    uint8_t stream[512] = {};
    ASSERT_EQ(qrelnvmSetPropString(stream, sizeof stream, 1, "Install", 7), 7);
    const uint8_t ids[6] = {0x78, 0x56, 0x34, 0x12, 0x11, 0x11};
    ASSERT_EQ(qrelnvmSetProp(stream, sizeof stream, 2, ids, 6), 6);
    ASSERT_EQ(qrelnvmSetPropString(stream, sizeof stream, 5, "tester", 6), 6);
    ASSERT_EQ(qrelnvmSetPropString(stream, sizeof stream, 9, "224.1", 5), 5);
    PackageDescription rich = rich_package_description();
    std::vector<manifest_item> records;
    std::vector<const uint8_t*> data;
    for (const auto& it : rich.items) {
        records.push_back(record_of(it));
        data.push_back(it.data.empty() ? nullptr : it.data.data());
    }
    FILE* f = temp_stream();
    ASSERT_NE(f, nullptr);
    int32_t idx;
    ASSERT_EQ(qrelnvmWritePkg(f, sizeof stream, stream, uint32_t(records.size()), records.data(), data.data(), &idx,
                              true),
              0);
    rewind(f);
    bytes file;
    int c;
    while ((c = fgetc(f)) != EOF) file.push_back(uint8_t(c));
    fclose(f);
    EXPECT_EQ(le32(file, 8), 524u);
    EXPECT_EQ(qrelnvmVerifyPkg(file.data(), file.size(), &idx), 0);
    const uint16_t adapter[4] = {0, 0x1234, 0xFFFF, 0xFFFF};
    EXPECT_EQ(qrelnvmCheckPkgDevice(file.data(), file.size(), adapter, -1), 0);
    char v[16];
    EXPECT_EQ(qrelnvmGetProp(file.data(), file.size(), 9, v, sizeof v), 5);
    EXPECT_STREQ(v, "224.1");
}
