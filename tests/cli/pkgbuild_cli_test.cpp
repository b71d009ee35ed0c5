// The package builder program: packages and broken variants made from descriptions, judged by the library.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "image/package_reader.h"
#include "image/package_verify.h"
#include "image/status_codes.h"
#include "tests/support/temp_dir.h"

namespace {

// The good package: two BIN images, a trailer image, a VPD item, a configuration item; device id 0x5678.
const char* kPackage = R"({"package": {
  "properties": [{"type": 1, "text": "Builder test"}, {"type": 9, "text": "3.0"}, {"type": 2, "u16": [22136]}],
  "items": [
    {"type": 4, "description": "boot", "length": 2048, "data": {"bin": {"code_type": 5}}},
    {"type": 10, "ordinal": 1, "length": 2048, "data": {"bin": {"code_type": 7, "flags": 16}}},
    {"type": 8, "attr": 16, "length": 2048, "data": {"trailer": {"image_type": 8, "kind": 2, "version": "0a0b"}}},
    {"type": 5, "length": 512, "data": {"vpd": {"id": "Builder NIC", "read_only": [{"keyword": "PN", "text": "P1"},
                                                                              {"keyword": "SN", "text": "S1"}]}}},
    {"type": 46, "length": 64, "data": {"fill": {"size": 40, "byte": 7}}}
  ]%s}%s})";

struct Built {
    int tool_status;
    int32_t load;
    int32_t verify;
    int32_t index;
    int32_t device;
};

Built build(const TempDir& dir, const std::string& name, const std::string& extra_package,
            const std::string& extra_top = "", uint16_t device = 0x5678) {
    char desc[4096];
    snprintf(desc, sizeof desc, kPackage, extra_package.c_str(), extra_top.c_str());
    dir.write(name + ".json", desc);
    std::string cmd = std::string("'") + QRELNVM_PKGBUILD + "' '" + dir.file(name + ".json") + "' '" +
                      dir.file(name + ".pkg") + "'";
    Built b{system(cmd.c_str()), 1, 1, 99, 1};
    uint8_t* pkg = nullptr;
    size_t len = 0;
    b.load = qrelnvmLoadPkg(dir.file(name + ".pkg").c_str(), &pkg, &len);
    if (b.load != 0) return b;
    b.verify = qrelnvmVerifyPkg(pkg, len, &b.index);
    const uint16_t ids[4] = {0x14E4, device, 0xFFFF, 0xFFFF};
    b.device = qrelnvmCheckPkgDevice(pkg, len, ids, 0);
    free(pkg);
    return b;
}

}  // namespace

TEST(PackageBuilder, GoodPackageAndBrokenVariants) {
    TempDir dir;
    Built good = build(dir, "good", "");
    ASSERT_EQ(good.tool_status, 0);
    ASSERT_EQ(good.load, 0);
    EXPECT_EQ(good.verify, 0);
    EXPECT_EQ(good.index, -1);
    EXPECT_EQ(good.device, 0);
    EXPECT_EQ(build(dir, "other-device", "", "", 0x9999).device, HVCRETVAL_UNSUPPORTED_DEVICE_ID);
    Built enveloped = build(dir, "env", "", R"(, "envelope": {"length": 40})");
    EXPECT_EQ(enveloped.load, 0);
    EXPECT_EQ(enveloped.verify, 0);
    EXPECT_EQ(build(dir, "env-crc", "", R"(, "envelope": {"bad_crc": true})").load, HVCRETVAL_INVALID_CHECKSUM);

    struct Case {
        const char* name;
        std::string top;  // changes after layout ("break"); the package CRC is made right again unless noted
        int32_t verify;
        int32_t index;
    } cases[] = {
        {"package-crc", R"(, "break": [{"flip": 100}])", HVCRETVAL_INVALID_CHECKSUM, -1},
        {"truncated", R"(, "break": [{"truncate": 1000}])", HVCRETVAL_INVALID_MANIFEST, 1},
        {"oversized-location", R"(, "break": [{"set_u32": [%LOC%, 4000000000]}, "fix_crc"])",
         HVCRETVAL_INVALID_MANIFEST, 0},
        {"data-length-above-length", R"(, "break": [{"set_u32": [%LEN%, 1]}, "fix_crc"])",
         HVCRETVAL_INVALID_DATA_LENGTH, 0},
    };
    // Entry fields of record 0: the stream is 3+12 + 3+3 + 3+2 = 26 bytes, so P = 38 and record 0 at 58.
    for (auto c : cases) {
        std::string top = c.top;
        size_t at;
        if ((at = top.find("%LOC%")) != std::string::npos) top.replace(at, 5, std::to_string(58 + 64 + 8));
        if ((at = top.find("%LEN%")) != std::string::npos) top.replace(at, 5, std::to_string(58 + 64 + 12));
        Built b = build(dir, c.name, "", top);
        ASSERT_EQ(b.tool_status, 0) << c.name;
        ASSERT_EQ(b.load, 0) << c.name;
        EXPECT_EQ(b.verify, c.verify) << c.name;
        EXPECT_EQ(b.index, c.index) << c.name;
    }

    // Broken items, described in the package itself.
    struct ItemCase {
        const char* name;
        const char* item;
        int32_t verify;
    } items[] = {
        {"bin-crc", R"({"type": 12, "length": 999, "data": {"bin": {"code_type": 17, "bad_crc": true}}})",
         HVCRETVAL_INVALID_CHECKSUM},
        {"bin-signature", R"({"type": 12, "length": 999, "data": {"bin": {"code_type": 17, "signer": "foreign"}}})",
         HVCRETVAL_INVALID_RSA_SIGNATURE},
        {"bin-sha1", R"({"type": 12, "length": 999, "data": {"bin": {"code_type": 17, "signer": "sha1"}}})",
         HVCRETVAL_INVALID_RSA_SIGNATURE},
        {"bin-device", R"({"type": 12, "length": 999, "data": {"bin": {"code_type": 17, "device": 18}}})",
         HVCRETVAL_INVALID_FILE_HEADER},
        {"trailer-crc", R"({"type": 9, "attr": 16, "length": 999, "data": {"trailer": {"image_type": 9,
                            "bad_crc": true}}})", HVCRETVAL_INVALID_ITEM_CHECKSUM},
        {"trailer-unsigned", R"({"type": 9, "attr": 16, "length": 999, "data": {"trailer": {"image_type": 9,
                            "trailer_length": 32}}})", HVCRETVAL_INVALID_TRAILER},
        {"item-crc", R"({"type": 47, "length": 99, "checksum": 1, "data": {"text": "abc"}})",
         HVCRETVAL_INVALID_CHECKSUM},
        {"duplicate", R"({"type": 46, "length": 64, "data": {"text": "other"}})", HVCRETVAL_DUPLICATE_ITEM},
        {"overlapping", R"({"type": 47, "length": 64, "location": 12, "data_length": 40,
                            "checksum": 0, "data": {"text": "x"}})", HVCRETVAL_INVALID_CHECKSUM},
    };
    for (const auto& c : items) {
        // The extra item goes at the end of the items list.
        char desc[4096];
        snprintf(desc, sizeof desc, kPackage, "", "");
        std::string s = desc;
        size_t end = s.rfind("]}");
        s.insert(end, std::string(",\n    ") + c.item);
        dir.write(std::string(c.name) + ".json", s);
        std::string cmd = std::string("'") + QRELNVM_PKGBUILD + "' '" + dir.file(std::string(c.name) + ".json") +
                          "' '" + dir.file(std::string(c.name) + ".pkg") + "'";
        ASSERT_EQ(system(cmd.c_str()), 0) << c.name;
        uint8_t* pkg = nullptr;
        size_t len = 0;
        ASSERT_EQ(qrelnvmLoadPkg(dir.file(std::string(c.name) + ".pkg").c_str(), &pkg, &len), 0) << c.name;
        int32_t idx = 0;
        EXPECT_EQ(qrelnvmVerifyPkg(pkg, len, &idx), c.verify) << c.name;
        EXPECT_EQ(idx, 5) << c.name;
        free(pkg);
    }
}

// Whole descriptions: the documented example builds; a description or a change that does not fit its bytes
// ends with exit code 1 and a message, never with a crash or an output file.
TEST(PackageBuilder, BuildsOrRefusesWholeDescriptions) {
    TempDir dir;
    const std::string example =
        R"({"package": {"properties": [{"type": 9, "text": "1.0"}, {"type": 2, "u16": [5678]},
                            {"type": 3, "hex": "01"}],
             "items": [{"type": 4, "directive": 0, "description": "boot", "attr": 0, "data": {"hex": "00112233"},
                        "length": 4096}],
             "trailer_length": 4, "end_record": false, "part_one": 64, "part_two": 24, "first_offset": 20},
            "envelope": {"length": 23, "version": 1, "bad_crc": false},
            "break": [{"flip": 100, "mask": 1}, {"truncate": 160}, {"set_u32": [8, 1000]}, {"append": "00ff"},
                      "fix_crc"]})";
    struct Case {
        const char* name;
        std::string description;
        int status;
        const char* message;  // part of what the builder prints on standard error
    } cases[] = {
        {"documented-example", example, 0, ""},
        {"fix-crc-after-empty-envelope", R"({"package": {}, "envelope": {}, "break": ["fix_crc"]})", 0, ""},
        {"neither", R"({"neither": 1})", 1, "a description names a \"package\" or an \"image\""},
        {"fix-crc-after-truncate", R"({"package": {}, "break": [{"truncate": 0}, "fix_crc"]})", 1,
         "fix_crc: no package header with a trailer of 4 bytes or more at offset 0 of 0 bytes"},
        // Ten bytes left: a trailer of 4 at the end would overwrite the trailer length it was found by.
        {"fix-crc-trailer-over-header", R"({"package": {}, "break": [{"truncate": 10}, "fix_crc"]})", 1,
         "fix_crc: no package header with a trailer of 4 bytes or more at offset 0 of 10 bytes"},
        {"fix-crc-cut-envelope", R"({"package": {}, "envelope": {}, "break": [{"truncate": 30}, "fix_crc"]})", 1,
         "fix_crc: no package header with a trailer of 4 bytes or more at offset 23 of 30 bytes"},
        {"fix-crc-without-trailer", R"({"package": {"trailer_length": 0}, "break": ["fix_crc"]})", 1, "fix_crc:"},
        {"fix-crc-of-an-image", R"({"image": {"hex": "00112233445566778899"}, "break": ["fix_crc"]})", 1,
         "fix_crc:"},
        {"set-u32-wrapping", R"({"package": {}, "break": [{"set_u32": [18446744073709551614, 1]}]})", 1,
         "set_u32 beyond the end"},
        {"set-u32-on-nothing", R"({"package": {}, "break": [{"truncate": 2}, {"set_u32": [0, 1]}]})", 1,
         "set_u32 beyond the end"},
        {"flip-beyond", R"({"package": {}, "break": [{"flip": 1000}]})", 1, "flip beyond the end"},
        {"truncate-beyond", R"({"image": {"hex": "0011223344"}, "break": [{"truncate": 9}]})", 1,
         "truncate 9 cuts nothing from 5 bytes"},
        {"truncate-to-the-end", R"({"image": {"hex": "0011223344"}, "break": [{"truncate": 5}]})", 1,
         "truncate 5 cuts nothing from 5 bytes"},
        {"marker-of-another-type", R"({"image": {"marker": {"type": 60}}})", 1,
         "a marker image is of type 61, 62 or 63, not 60"},
        {"fraction", R"({"package": {"items": [{"type": 1e300}]}})", 1, "\"type\" must be a whole number"},
        {"out-of-range", R"({"package": {"items": [{"type": 65536}]}})", 1, "from 0 to 65535, not 65536"},
        {"rom-without-units", R"({"image": {"rom": [{"units": 0}]}})", 1, "at least one unit of 512 bytes"},
        {"vpd-adjust-out-of-range", R"({"image": {"vpd": {"checksum_adjust": -2147483648}}})", 1,
         "from -32768 to 32767"},
    };
    for (const Case& c : cases) {
        dir.write(std::string(c.name) + ".json", c.description);
        const std::string out = dir.file(std::string(c.name) + ".bin"), err = std::string(c.name) + ".err";
        const std::string cmd = std::string("'") + QRELNVM_PKGBUILD + "' '" + dir.file(std::string(c.name) + ".json") +
                                "' '" + out + "' 2>'" + dir.file(err) + "'";
        const int status = system(cmd.c_str());
        ASSERT_TRUE(WIFEXITED(status)) << c.name;
        EXPECT_EQ(WEXITSTATUS(status), c.status) << c.name;
        EXPECT_NE(dir.read(err).find(c.message), std::string::npos) << c.name << ": " << dir.read(err);
        EXPECT_EQ(dir.exists(std::string(c.name) + ".bin"), c.status == 0) << c.name;
    }
    // The example's package, past its envelope, carries a checksum made right after the changes.
    const std::string built = dir.read("documented-example.bin");
    EXPECT_EQ(built.size(), 160u + 2u);  // the 166 bytes cut to 160, two appended
    const std::vector<uint8_t> pkg(built.begin() + 23, built.end());
    int32_t index = 0;
    EXPECT_NE(qrelnvmVerifyPkg(pkg.data(), pkg.size(), &index), HVCRETVAL_INVALID_CHECKSUM);
    EXPECT_NE(system((std::string("'") + QRELNVM_PKGBUILD + "' 2>/dev/null").c_str()), 0);
}
