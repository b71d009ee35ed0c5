// Package loading and the readers of header, manifest, item records and properties.
#include <gtest/gtest.h>

#include <cstring>

#include "image/loaded_package.h"
#include "image/package_reader.h"
#include "image/status_codes.h"
#include "image_test_util.h"
#include "platform/files.h"
#include "tests/support/temp_dir.h"
#include "pkgkit/package.h"

using namespace pkgkit;

namespace {

// A copy of the bytes on the heap at their exact size, so that the sanitizer build catches any over-read.
struct Exact {
    // An empty input still gets one byte, so there is an allocation to point to while size stays
    // 0. The copy needs no such care, since it uses the real size.
    explicit Exact(const bytes& b) : size(b.size()), data(new uint8_t[b.size() ? b.size() : 1]) {
        memcpy(data.get(), b.data(), b.size());
    }
    size_t size;
    std::unique_ptr<uint8_t[]> data;
    // The pointer is valid as long as this object lives, so tests keep the object in a named
    // variable across the calls.
    const uint8_t* p() const { return data.get(); }
};

// Builds a bare package header: the magic, t as the trailer length, p as the end of the
// properties, then zeros up to total. A total below 12 cuts the header itself, which is how the
// 11-byte case is made.
bytes header(uint32_t t, uint32_t p, size_t total) {
    bytes b = {'P', 'K', 'G', '0'};
    append32(b, t);
    append32(b, p);
    b.resize(total, 0);
    return b;
}

}  // namespace

TEST(PackageReader, GoldenLayout) {
    bytes pkg = package(golden_description());
    // The size adds up from the parts: 12 header + 6 property bytes = 18, + 20 manifest head = 38,
    // + 88 for one record = 126, + 8 for the data area = 134, + 4 trailer = 138. Fixed numbers
    // matter here because the other tests build their input with the same helper, and a change
    // shared by builder and reader would go unnoticed there.
    ASSERT_EQ(pkg.size(), 138u);
    // The same number is expected below as the item's checksum, which ties that field to a CRC
    // over its five data bytes.
    EXPECT_EQ(crc32(text_bytes("ABCDE")), 0x72D31AD5u);
    EXPECT_EQ(le32(pkg, 134), 0xAB1F0073u);
    pkg_header h;
    ASSERT_EQ(qrelnvmGetPkgHeader(pkg.data(), pkg.size(), &h), HVCRETVAL_SUCCESS);
    EXPECT_EQ(h.trailer_length, 4u);
    EXPECT_EQ(h.prop_end, 18u);
    uint32_t n = 0;
    ASSERT_EQ(qrelnvmGetPkgItemCount(pkg.data(), pkg.size(), &n), HVCRETVAL_SUCCESS);
    EXPECT_EQ(n, 1u);
    manifest_item item;
    // On success the result is the number of items written, not a status of 0.
    ASSERT_EQ(qrelnvmGetPkgItems(pkg.data(), pkg.size(), 1, &item), 1);
    EXPECT_STREQ(item.description, "cfg");
    EXPECT_EQ(item.entry.type, 20);
    EXPECT_EQ(item.entry.location, 126u);
    EXPECT_EQ(item.entry.length, 16u);
    EXPECT_EQ(item.entry.data_length, 5u);
    EXPECT_EQ(item.entry.checksum, 0x72D31AD5u);
    uint8_t sum[4];
    ASSERT_EQ(qrelnvmGetPkgChecksum(pkg.data(), pkg.size(), sum), HVCRETVAL_SUCCESS);
    // The checksum is handed out as the four raw trailer bytes in file order, so it is compared as
    // memory and not as a number.
    EXPECT_EQ(memcmp(sum, pkg.data() + 134, 4), 0);
    EXPECT_EQ(qrelnvmGetPkgChecksum(pkg.data(), pkg.size(), nullptr), HVCRETVAL_INVALID_POINTER_PARAMETER);
    char v[8];
    // The result is the length of the value without a terminator; one is added when there is room,
    // which the string comparison relies on.
    EXPECT_EQ(qrelnvmGetProp(pkg.data(), pkg.size(), 9, v, sizeof v), 3);
    EXPECT_STREQ(v, "1.0");
}

TEST(PackageReader, HeaderChecks) {
    struct Case {
        const char* name;
        bytes pkg;
        int32_t code;
    } cases[] = {
        {"11 bytes", header(0, 12, 11), HVCRETVAL_INVALID_LENGTH},
        {"bad magic", [] { bytes b = header(0, 12, 12); b[3] = '1'; return b; }(), HVCRETVAL_INVALID_SIGNATURE},
        {"P 11", header(0, 11, 20), HVCRETVAL_INVALID_FILE_HEADER},
        {"P beyond length", header(0, 21, 20), HVCRETVAL_INVALID_FILE_HEADER},
        {"T beyond length - P", header(9, 12, 20), HVCRETVAL_INVALID_FILE_HEADER},
        {"P equal to length", header(0, 20, 20), HVCRETVAL_SUCCESS},
        {"T huge", header(0xFFFFFFFFu, 12, 20), HVCRETVAL_INVALID_FILE_HEADER},
        {"P huge", header(0, 0xFFFFFFF0u, 20), HVCRETVAL_INVALID_FILE_HEADER},
    };
    // The limits are taken from both sides: 12 is the smallest valid P, P may equal the length,
    // and T = 9 is one more than the 20 - 12 = 8 bytes left. The huge T guards the form of the
    // check: 12 + 0xFFFFFFFF wraps to 11 in 32 bits, so comparing a sum with the length would let
    // it through.
    for (const auto& c : cases) {
        Exact e(c.pkg);
        // No place for the header is given, so the call serves as a check alone; the case that
        // succeeds shows that null is accepted then too.
        EXPECT_EQ(qrelnvmGetPkgHeader(e.p(), e.size, nullptr), c.code) << c.name;
    }
}

TEST(PackageReader, MinimalPackageHasNoPropertiesAndNoManifest) {
    // The smallest package that passes the header checks: the properties end where they begin, and
    // nothing follows.
    Exact e(header(0, 12, 12));
    uint8_t buf[16];
    for (uint32_t t : {1u, 9u, 20u}) EXPECT_EQ(qrelnvmGetProp(e.p(), e.size, t, buf, sizeof buf), HVCRETVAL_ITEM_NOT_FOUND);
    uint32_t n;
    manifest_item item;
    // A missing manifest is an error for these readers, unlike a manifest that holds no items.
    EXPECT_EQ(qrelnvmGetPkgItemCount(e.p(), e.size, &n), HVCRETVAL_INVALID_MANIFEST);
    EXPECT_EQ(qrelnvmGetPkgItems(e.p(), e.size, 1, &item), HVCRETVAL_INVALID_MANIFEST);
    EXPECT_EQ(qrelnvmFindPkgItem(e.p(), e.size, 1, 0, 0, &item), HVCRETVAL_INVALID_MANIFEST);
    // The trailer length is 0, so there is no checksum to hand out.
    EXPECT_EQ(qrelnvmGetPkgChecksum(e.p(), e.size, buf), HVCRETVAL_INVALID_TRAILER);
    // Starts at 99 so that the 0 below must have been written by the call: an empty property
    // stream is a success with size 0.
    uint32_t size = 99;
    EXPECT_EQ(qrelnvmGetPropStreamSize(e.p(), e.size, &size), HVCRETVAL_SUCCESS);
    EXPECT_EQ(size, 0u);
}

TEST(PackageReader, ManifestChecks) {
    PackageDescription s = golden_description();
    auto build = [&](auto change) {
        PackageDescription c = s;
        change(c);
        return package(c);
    };
    bytes good = package(s);
    bytes bad_magic = good;
    // The manifest starts at 18, right behind the properties, so the offsets 18 + 4, + 8 and + 12
    // used below are fields of its head.
    bad_magic[18] = 'X';
    // Leaves 19 bytes after the properties, one fewer than the manifest head needs.
    bytes cut = bytes(good.begin(), good.begin() + 18 + 19);
    cut[4] = 0;  // T = 0 so that the header holds
    // Two results per package, because the two calls check different amounts. The count needs a
    // valid manifest head and returns N as stored, while reading items also requires the records
    // to lie inside the data area. A good head with impossible records therefore gives 0 for the
    // first and an error for the second.
    struct Case {
        const char* name;
        bytes pkg;
        int32_t count_code;  // qrelnvmGetPkgItemCount
        int32_t items_code;  // qrelnvmGetPkgItems
    } cases[] = {
        {"good", good, 0, 1},
        {"fewer than 20 bytes", cut, HVCRETVAL_INVALID_MANIFEST, HVCRETVAL_INVALID_MANIFEST},
        {"bad magic", bad_magic, HVCRETVAL_INVALID_SIGNATURE, HVCRETVAL_INVALID_SIGNATURE},
        {"H too large", [&] { bytes b = good; put32(b, 18 + 4, 200); return b; }(), HVCRETVAL_INVALID_MANIFEST,
         HVCRETVAL_INVALID_MANIFEST},
        {"H at the data end", build([](PackageDescription& c) { c.first_offset = 60; c.items.clear(); }), 0, 0},
        {"A larger than the file", [&] { bytes b = good; put32(b, 18 + 12, 1000); return b; }(), 0,
         HVCRETVAL_INVALID_MANIFEST},
        {"record past the data area", [&] { bytes b = good; put32(b, 18 + 8, 3); return b; }(), 0,
         HVCRETVAL_INVALID_MANIFEST},
        {"N huge, stride wraps", [&] {
             bytes b = good;
             // The count is still reported as stored. Multiplying it by the record size does not
             // fit in 32 bits, so a check done in that width could wrap and pass.
             put32(b, 18 + 8, 0xFFFFFFFFu);
             return b;
         }(), 0, HVCRETVAL_INVALID_MANIFEST},
    };
    for (const auto& c : cases) {
        Exact e(c.pkg);
        uint32_t n;
        EXPECT_EQ(qrelnvmGetPkgItemCount(e.p(), e.size, &n), c.count_code) << c.name;
        // Room for four while the package has at most one real record; the good case returns 1,
        // the number found and not the room offered.
        manifest_item items[4];
        EXPECT_EQ(qrelnvmGetPkgItems(e.p(), e.size, 4, items), c.items_code) << c.name;
    }
}

TEST(PackageReader, RecordPartsOfOtherSizes) {
    PackageDescription s = golden_description();
    Item second = s.items[0];
    second.ordinal = 1;
    second.description = std::string(40, 'd');
    s.items.push_back(second);
    // The first part of each record, which holds the description, is made shorter than usual, so
    // the reader has to take its size from the manifest.
    s.part_one = 32;
    bytes a32 = package(s);
    manifest_item items[2];
    ASSERT_EQ(qrelnvmGetPkgItems(a32.data(), a32.size(), 2, items), 2);
    // 40 letters do not fit in 32 bytes: 31 are kept and the last place goes to the terminator.
    EXPECT_EQ(std::string(items[1].description), std::string(31, 'd'));  // bytes 32..63 are zero
    EXPECT_EQ(items[1].entry.ordinal, 1);

    // Now the part is larger than the reader's own field; the surplus must be skipped for the
    // fields behind it to be read correctly.
    s.part_one = 100;
    bytes a100 = package(s);
    ASSERT_EQ(qrelnvmGetPkgItems(a100.data(), a100.size(), 2, items), 2);
    // The second item is the telling one: its place depends on the size of the whole record before
    // it.
    EXPECT_EQ(items[1].entry.ordinal, 1);
    EXPECT_EQ(items[1].entry.data_length, 5u);
    // Reading starts at index 1 and asks for five, but one item is left. That limit is what keeps
    // the call inside an array of two; the item is written to the front of the array.
    EXPECT_EQ(qrelnvmReadPkgItems(a100.data(), a100.size(), 1, 5, items), 1);
    EXPECT_EQ(items[0].entry.ordinal, 1);
    EXPECT_EQ(qrelnvmReadPkgItems(a100.data(), a100.size(), 0, 0, items), 0);
}

TEST(PackageReader, FindItemMatchesTheWholeIdentity) {
    PackageDescription s = golden_description();
    s.items[0].ext = 2;
    Item plain = s.items[0];
    plain.ext = 0;
    plain.ordinal = 3;
    s.items.push_back(plain);
    bytes pkg = package(s);
    manifest_item item;
    // Both items match in part: the first has the type and ordinal but ext 2, the second has the
    // type and ext but ordinal 3. Neither may be returned.
    EXPECT_EQ(qrelnvmFindPkgItem(pkg.data(), pkg.size(), 20, 0, 0, &item), HVCRETVAL_ITEM_NOT_FOUND);
    ASSERT_EQ(qrelnvmFindPkgItem(pkg.data(), pkg.size(), 20, 0, 2, &item), HVCRETVAL_SUCCESS);
    EXPECT_EQ(item.entry.ext, 2);
    ASSERT_EQ(qrelnvmFindPkgItem(pkg.data(), pkg.size(), 20, 3, 0, &item), HVCRETVAL_SUCCESS);
    PackageDescription empty;
    bytes none = package(empty);
    // This package has a manifest with no items in it, so the answer is not found rather than an
    // invalid manifest.
    EXPECT_EQ(qrelnvmFindPkgItem(none.data(), none.size(), 20, 0, 0, &item), HVCRETVAL_ITEM_NOT_FOUND);
}

TEST(PackageReader, PropertyLookups) {
    PackageDescription s = golden_description();
    // Type 5 occurs twice, so the lookup has to settle on one; it takes the first.
    s.props = {text_prop(5, "first"), text_prop(5, "second"), text_prop(1, "desc")};
    bytes pkg = package(s);
    char buf[16];
    EXPECT_EQ(qrelnvmGetProp(pkg.data(), pkg.size(), 5, buf, sizeof buf), 5);
    EXPECT_STREQ(buf, "first");
    // The value is cut to the room, but the result is still the full length, so a caller can tell
    // by a result above the room that something is missing. No terminator fits in this case, hence
    // the comparison of exactly two bytes.
    EXPECT_EQ(qrelnvmGetProp(pkg.data(), pkg.size(), 1, buf, 2), 4);  // the value length, more than the room
    EXPECT_EQ(std::string(buf, 2), "de");
    EXPECT_EQ(qrelnvmGetProp(pkg.data(), pkg.size(), 0, buf, sizeof buf), HVCRETVAL_ITEM_NOT_FOUND);
    EXPECT_EQ(qrelnvmGetProp(pkg.data(), pkg.size(), 7, buf, sizeof buf), HVCRETVAL_ITEM_NOT_FOUND);
    const uint8_t* ptr = nullptr;
    EXPECT_EQ(qrelnvmGetPropPtr(pkg.data(), pkg.size(), 1, &ptr), 4);
    EXPECT_EQ(memcmp(ptr, "desc", 4), 0);

    uint32_t size = 0;
    ASSERT_EQ(qrelnvmGetPropStreamSize(pkg.data(), pkg.size(), &size), HVCRETVAL_SUCCESS);
    // Three records with 3-byte heads: 8 + 9 + 7 = 24 bytes.
    EXPECT_EQ(size, 3u + 5 + 3 + 6 + 3 + 4);
    uint8_t stream[64];
    // The stream as a whole is not cut to fit: one byte too little is refused, where a single
    // value would be shortened.
    EXPECT_EQ(qrelnvmGetPropStream(pkg.data(), pkg.size(), size - 1, stream), HVCRETVAL_INVALID_LENGTH_PARAMETER);
    ASSERT_EQ(qrelnvmGetPropStream(pkg.data(), pkg.size(), sizeof stream, stream), HVCRETVAL_SUCCESS);
    uint8_t types[2];
    // As with values, the result is the number present, 3, while no more than the two types there
    // is room for are written.
    EXPECT_EQ(qrelnvmListPropTypes(stream, size, types, 2), 3);
    EXPECT_EQ(types[1], 5);
    EXPECT_EQ(qrelnvmGetPropDataLength(stream, size), int32_t(size));

    // Bare-stream mode: an offset and a length inside a caller's buffer.
    bytes bare = {0xEE, 0xEE, 7, 2, 0, 'h', 'i', 0, 0, 0};
    EXPECT_EQ(qrelnvmGetPropAt(bare.data(), 2, 8, 7, buf, sizeof buf), 2);
    EXPECT_EQ(std::string(buf), "hi");
    // A type of 0 ends the stream, so the length counts the 3 + 2 bytes of the record and not the
    // zeros behind it.
    EXPECT_EQ(qrelnvmGetPropDataLength(bare.data() + 2, 8), 5);
    EXPECT_EQ(qrelnvmListPropTypes(bare.data() + 2, 8, nullptr, 0), 1);
}

TEST(PackageReader, MalformedPropertiesStayInBounds) {
    // A value that overruns the stream (into the manifest): found, but refused by the readers that hand it out.
    PackageDescription s = golden_description();
    // The second property has 2 bytes of data but claims 40.
    s.props = {text_prop(1, "ab"), Prop{2, {1, 2}, 40}};
    bytes pkg = package(s);
    Exact e(pkg);
    size_t at = 0;
    // The search reports the claimed length unchecked against the end of the properties, so
    // callers have to check it before they touch the value.
    EXPECT_EQ(qrelnvmFindProp(e.p(), 0, e.size, 2, &at), 40);
    uint8_t buf[64];
    EXPECT_EQ(qrelnvmGetProp(e.p(), e.size, 2, buf, sizeof buf), HVCRETVAL_INVALID_PROP_LENGTH);
    const uint8_t* ptr = nullptr;
    EXPECT_EQ(qrelnvmGetPropPtr(e.p(), e.size, 2, &ptr), HVCRETVAL_INVALID_PROP_LENGTH);
    // The record in front of the bad one is still readable, since the search stops at its match
    // and does not look further.
    EXPECT_EQ(qrelnvmGetProp(e.p(), e.size, 1, buf, sizeof buf), 2);

    // A record head cut by the end of the range: not read.
    bytes cut = {'P', 'K', 'G', '0', 0, 0, 0, 0, 14, 0, 0, 0, 5, 3};
    Exact c(cut);
    EXPECT_EQ(qrelnvmGetProp(c.p(), c.size, 5, buf, sizeof buf), HVCRETVAL_ITEM_NOT_FOUND);
    bytes bare = {5, 3};
    Exact b(bare);
    EXPECT_EQ(qrelnvmFindProp(b.p(), 0, b.size, 5, nullptr), HVCRETVAL_ITEM_NOT_FOUND);
    // Listing treats the cut head as the end and finds nothing, while measuring the length calls
    // the same bytes invalid.
    EXPECT_EQ(qrelnvmListPropTypes(b.p(), b.size, nullptr, 0), 0);
    EXPECT_EQ(qrelnvmGetPropDataLength(b.p(), b.size), HVCRETVAL_INVALID_PROP_STREAM);
    // The head is complete but claims 9 bytes where 1 is left.
    bytes over = {5, 9, 0, 'a'};
    Exact o(over);
    EXPECT_EQ(qrelnvmGetPropDataLength(o.p(), o.size), HVCRETVAL_INVALID_PROP_STREAM);
}

TEST(PackageReader, LoadBareAndEnveloped) {
    TempDir dir;
    bytes pkg = package(golden_description());
    auto load = [&](const std::string& name, const bytes& file, bytes* out) {
        write_file_bytes(dir.file(name), file);
        // Starting values that no result would have by chance, so the failure branch proves that
        // the loader resets both outputs.
        uint8_t* buf = reinterpret_cast<uint8_t*>(1);
        size_t len = 99;
        int32_t rc = qrelnvmLoadPkg(dir.file(name).c_str(), &buf, &len);
        if (rc == 0) {
            out->assign(buf, buf + len);
            // On success the buffer belongs to the caller and is released with free; after a
            // failure there is nothing to release.
            free(buf);
        } else {
            EXPECT_EQ(buf, nullptr);
            EXPECT_EQ(len, 0u);
        }
        return rc;
    };
    bytes got;
    EXPECT_EQ(load("bare.pkg", pkg, &got), 0);
    EXPECT_EQ(got, pkg);
    EXPECT_EQ(load("env.pkg", envelope(pkg, {}), &got), 0);
    EXPECT_EQ(got, pkg);
    // A longer envelope head: the package must be found by the length stored in the head and not
    // at the usual 23 bytes.
    EXPECT_EQ(load("env40.pkg", envelope(pkg, {40, 1, false}), &got), 0);
    EXPECT_EQ(got, pkg);
    EXPECT_EQ(load("badcrc.pkg", envelope(pkg, {23, 1, true}), &got), HVCRETVAL_INVALID_CHECKSUM);
    bytes long_l = envelope(pkg, {});
    // The 16-bit head length at offset 17 is set one past the end of the file, and further down to
    // 22, one below the smallest head. Both are refused.
    put16(long_l, 17, uint16_t(long_l.size() + 1));
    EXPECT_EQ(load("longl.pkg", long_l, &got), HVCRETVAL_INVALID_FILE_HEADER);
    bytes short_l = envelope(pkg, {});
    put16(short_l, 17, 22);
    EXPECT_EQ(load("shortl.pkg", short_l, &got), HVCRETVAL_INVALID_FILE_HEADER);
    // Version 2 and a 35-byte file are read as bare packages, which then fail the magic test.
    EXPECT_EQ(load("v2.pkg", envelope(pkg, {23, 2, false}), &got), HVCRETVAL_INVALID_SIGNATURE);
    bytes env = envelope(pkg, {});
    // The cut falls one byte short of the 36 at which a file is taken for an envelope, as the next
    // case with its different error shows.
    EXPECT_EQ(load("35.pkg", bytes(env.begin(), env.begin() + 35), &got), HVCRETVAL_INVALID_SIGNATURE);
    // An envelope and nothing after it.
    EXPECT_EQ(load("empty-proper.pkg", bytes(env.begin(), env.begin() + 23 + 13), &got), HVCRETVAL_INVALID_FILE_HEADER);

    EXPECT_EQ(load("empty.pkg", {}, &got), HVCRETVAL_INVALID_LENGTH);
    uint8_t* buf;
    size_t len;
    // buf and len have no starting values here, so these calls are checked by their result code
    // alone.
    EXPECT_EQ(qrelnvmLoadPkg(dir.file("missing.pkg").c_str(), &buf, &len), HVCRETVAL_FILE_OPEN_FAILURE);
    EXPECT_EQ(read_whole_file(dir.path().c_str(), &buf, &len), HVCRETVAL_INVALID_LENGTH);  // a folder
    // A pipe and a file larger than any package are refused before they are read.
    dir.make_fifo("fifo.pkg");
    EXPECT_EQ(qrelnvmLoadPkg(dir.file("fifo.pkg").c_str(), &buf, &len), HVCRETVAL_INVALID_LENGTH);
    // One byte over the limit, so the refusal can come from the size alone; the file is sparse and
    // takes up hardly any disk space.
    dir.make_sparse("huge.pkg", platform::WHOLE_FILE_MAX_BYTES + 1);
    EXPECT_EQ(qrelnvmLoadPkg(dir.file("huge.pkg").c_str(), &buf, &len), HVCRETVAL_INVALID_LENGTH);
}

TEST(PackageReader, DirectiveNames) {
    const char* names[][2] = {{"Always-Install", "Install"}, {"Replace-If-Present", "Replace"},
                              {"Create-If-Absent", "Create"}, {"Remove-If-Present", "Remove"},
                              {"Patch-If-Present", "Patch"}};
    // The five known directives are numbered 0 to 4 without gaps, so the index doubles as the
    // directive.
    for (uint32_t d = 0; d < 5; ++d) {
        EXPECT_STREQ(qrelnvmGetDirectiveName(d), names[d][0]);
        EXPECT_STREQ(qrelnvmGetDirectiveAbbrev(d), names[d][1]);
    }
    EXPECT_STREQ(qrelnvmGetDirectiveName(5), "Unknown");
    // An unknown directive has a long name but no abbreviation; callers that print the short form
    // have to expect null.
    EXPECT_EQ(qrelnvmGetDirectiveAbbrev(5), nullptr);
}

// The package files of a run are loaded once and shared: each answers what the loader answers, with the same
// bytes; a file that failed to load is tried again, and a dropped one is read anew.
TEST(PackageReader, SharedLoadAnswersAsTheLoaderAndKeepsTheFile) {
    TempDir dir;
    const bytes pkg = package(golden_description());
    bytes long_l = envelope(pkg, {}), short_l = envelope(pkg, {});
    put16(long_l, 17, uint16_t(long_l.size() + 1));
    put16(short_l, 17, 22);
    const bytes env = envelope(pkg, {});
    const std::vector<std::pair<std::string, bytes>> files = {
        {"bare.pkg", pkg},
        {"env40.pkg", envelope(pkg, {40, 1, false})},
        {"badcrc.pkg", envelope(pkg, {23, 1, true})},
        {"longl.pkg", long_l},
        {"shortl.pkg", short_l},
        {"v2.pkg", envelope(pkg, {23, 2, false})},
        {"empty-proper.pkg", bytes(env.begin(), env.begin() + 23 + 13)},
        {"empty.pkg", {}},
    };
    for (const auto& f : files) write_file_bytes(dir.file(f.first), f.second);
    // A folder and a missing file are included so that failures to read are compared as well as
    // failures to parse.
    std::vector<std::string> names = {dir.path(), dir.file("missing.pkg")};
    for (const auto& f : files) names.push_back(dir.file(f.first));
    for (const std::string& name : names) {
        uint8_t* buf = nullptr;
        size_t len = 0;
        const int32_t status = qrelnvmLoadPkg(name.c_str(), &buf, &len);
        const shared_package shared = qrelnvm_shared_pkg(name.c_str());
        EXPECT_EQ(shared.status, status) << name;
        // Has to hold before the comparison below, which reads len bytes from both buffers.
        ASSERT_EQ(shared.length, len) << name;
        if (status == 0) {
            EXPECT_EQ(memcmp(shared.data, buf, len), 0) << name;
        } else {
            EXPECT_EQ(shared.data, nullptr) << name;
        }
        // Releases the loader's own copy; the shared bytes are not the caller's to free.
        free(buf);
    }
    const shared_package first = qrelnvm_shared_pkg(dir.file("env40.pkg").c_str());
    // Equal addresses, not merely equal bytes, show that the file was not loaded a second time.
    EXPECT_EQ(qrelnvm_shared_pkg(dir.file("env40.pkg").c_str()).data, first.data);  // not read again
    // The loop above already asked for this name and failed. Success now means that the failure
    // was not remembered.
    write_file_bytes(dir.file("missing.pkg"), pkg);
    const shared_package late = qrelnvm_shared_pkg(dir.file("missing.pkg").c_str());
    EXPECT_EQ(late.status, 0);
    EXPECT_EQ(bytes(late.data, late.data + late.length), pkg);

    // A file replaced under its name: once dropped, the next step reads the new file; a holder taken before keeps
    // the old bytes, also after the file was cut short.
    PackageDescription changed = golden_description();
    // Removing the item makes the new package differ from the old one, so stale bytes cannot pass
    // for fresh ones.
    changed.items.pop_back();
    const bytes other = package(changed);
    write_file_bytes(dir.file("missing.pkg"), envelope(other, {40, 1, false}));
    // The file on disk has changed, but the shared copy does not follow until it is dropped. Code
    // that rewrites a package must therefore drop it before the next use.
    EXPECT_EQ(qrelnvm_shared_pkg(dir.file("missing.pkg").c_str()).data, late.data);  // kept until dropped
    qrelnvm_drop_shared_pkg(dir.file("missing.pkg").c_str());
    const shared_package replaced = qrelnvm_shared_pkg(dir.file("missing.pkg").c_str());
    ASSERT_EQ(replaced.status, 0);
    EXPECT_EQ(bytes(replaced.data, replaced.data + replaced.length), other);  // the envelope's package proper
    // The file is emptied while earlier results still point to its former contents, and the drop
    // comes after that.
    write_file_bytes(dir.file("missing.pkg"), {});
    qrelnvm_drop_shared_pkg(dir.file("missing.pkg").c_str());
    EXPECT_EQ(qrelnvm_shared_pkg(dir.file("missing.pkg").c_str()).status, HVCRETVAL_INVALID_LENGTH);
    // Both earlier results are still readable after their drops, so dropping must detach the name
    // without releasing the bytes.
    EXPECT_EQ(bytes(late.data, late.data + late.length), pkg);
    EXPECT_EQ(bytes(replaced.data, replaced.data + replaced.length), other);
}
