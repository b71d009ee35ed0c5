// The package side of devid, pkgver, verify, list and view through the binary.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/sim_cli.h"
#include "pkgkit/images.h"
#include "pkgkit/package.h"

using namespace pkgkit;

namespace {

class PackageListingCli : public SimCliTest {
protected:
    void SetUp() override { use_adapters(0); }
    void write_package(const std::string& name, const PackageDescription& desc) {
        const bytes b = package(desc);
        work_.write(name, std::string(b.begin(), b.end()));
    }
    // A package with a boot image and an install log item, and the usual properties.
    PackageDescription sample() {
        PackageDescription desc;
        desc.props = {text_prop(9, "225.0.1.0"), text_prop(1, "Halvorin QR801 firmware"), u16_prop(2, {0x1661, 0x1662}),
                      u16_prop(10, {0x1F3A}), u16_prop(11, {0x8002}), text_prop(6, "2026-01-01 10:00:00Z"),
                      text_prop(8, "2026-02-01 11:00:00Z")};
        Item boot;
        boot.type = 4;
        boot.description = "boot code";
        boot.data = bin_image(BinImage{});
        boot.length = 4096;
        Item cfg;
        cfg.type = 46;
        cfg.directive = 1;
        cfg.data = bytes(100, 0x11);
        desc.items = {boot, cfg};
        return desc;
    }
};

}  // namespace

TEST_F(PackageListingCli, DevidPkgverAndVerify) {
    write_package("a.pkg", sample());
    PackageDescription plain = sample();
    plain.props = {text_prop(9, "1.0")};
    write_package("plain.pkg", plain);
    PackageDescription no_subsys = sample();
    no_subsys.props = {u16_prop(2, {0x1661}), u16_prop(11, {0xFFFF})};
    write_package("nosub.pkg", no_subsys);

    RunResult r = run({"devid", "a.pkg", "plain.pkg", "nosub.pkg"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out,
              "Package File: a.pkg\nTarget PCI-ID: 1f3a:1661:1f3a:8002\nTarget PCI-ID: 1f3a:1662:1f3a:8002\n"
              "---\nPackage File: plain.pkg\n---\nPackage File: nosub.pkg\nTarget PCI-ID: 1f3a:1661\n");

    r = run({"pkgver", "a.pkg", "plain.pkg", "-tab"});
    EXPECT_EQ(r.out, "a.pkg\n225.0.1.0\n---\nplain.pkg\n1.0\n");
    r = run({"pkgver", "a.pkg", "-v", "-v", "-v"});
    ASSERT_EQ(r.exit_code, 0);
    // The update time replaces the creation time.
    EXPECT_EQ(r.out.find("Package File: a.pkg\nPackage version: 225.0.1.0, Timestamp: 2026-02-01 11:00:00Z, "
                         "Checksum: "),
              0u)
        << r.out;
    EXPECT_NE(r.out.find(", Description: Halvorin QR801 firmware\n"), std::string::npos) << r.out;

    r = run({"verify", "a.pkg"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, "Package File: a.pkg\nPackage verification successful\n");
}

TEST_F(PackageListingCli, FailuresNameTheFileItemAndStatus) {
    PackageDescription bad = sample();
    bad.items[0].checksum = 0x12345678;
    write_package("bad.pkg", bad);
    write_package("good.pkg", sample());
    work_.write("junk.pkg", "not a package at all");

    RunResult r = run({"verify", "bad.pkg"});
    EXPECT_EQ(r.exit_code, exit_status(-26)) << r.err;
    EXPECT_EQ(r.err,
              "Packaged item #1 verification error: INVALID_CHECKSUM\n"
              "Command 'verify' error: INVALID_CHECKSUM\n");
    r = run({"list", "junk.pkg", "good.pkg"});
    EXPECT_EQ(r.exit_code, exit_status(-57));
    EXPECT_EQ(r.out, "Package File: junk.pkg\n");  // without -continue the loop ends at the first failure
    EXPECT_EQ(r.err, "Command 'list' error: UNSUPPORTED_FILE_TYPE\n");
    r = run({"list", "junk.pkg", "good.pkg", "-continue", "-v"});
    EXPECT_EQ(r.exit_code, exit_status(-57));
    EXPECT_NE(r.out.find("Package File: good.pkg\n"), std::string::npos);
    EXPECT_NE(r.err.find("Package 'junk.pkg' read error: "), std::string::npos) << r.err;
}

TEST_F(PackageListingCli, ListColumnsFilterAndTotals) {
    write_package("a.pkg", sample());
    PackageDescription empty;
    empty.props = {text_prop(9, "0.1")};
    write_package("empty.pkg", empty);

    RunResult r = run({"list", "a.pkg"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out,
              "Package File: a.pkg\n"
              "item type         ord.ext    data/length  attr version         \n"
              "   1 zuntaBoot       0.0       352/4096    0000 1.2.3.4         \n"
              "   2 systemCfg       0.0       100/100     0000                 \n");
    r = run({"list", "a.pkg", "-type=46", "-tot"});
    EXPECT_EQ(r.out,
              "Package File: a.pkg\n"
              "item type         ord.ext    data/length  attr version         \n"
              "   2 systemCfg       0.0       100/100     0000                 \n" +
                  std::string(26, ' ') + "---------------\n" + std::string(30, ' ') + "100/100\n");
    r = run({"list", "empty.pkg", "-tot", "-tab"});
    EXPECT_EQ(r.out, "empty.pkg\n" + std::string(26, ' ') + "---------------\n0\t0\n");
    r = run({"list", "empty.pkg", "-tot"});
    EXPECT_NE(r.out.find(std::string(32, ' ') + "0/0\n"), std::string::npos) << r.out;
    r = run({"list", "a.pkg", "-v", "-v"});
    EXPECT_NE(r.out.find("version" + std::string(33, ' ') + "  chksum  install_directive    item_description\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find(" boot code\n"), std::string::npos) << r.out;
    // -V widens the header's version column but not the rows', and reads no versions.
    r = run({"list", "a.pkg", "-V"});
    EXPECT_EQ(r.out,
              "Package File: a.pkg\n"
              "item type         ord.ext    data/length  attr version" + std::string(33, ' ') + "\n"
              "   1 zuntaBoot       0.0       352/4096    0000                 \n"
              "   2 systemCfg       0.0       100/100     0000                 \n");
}

TEST_F(PackageListingCli, ViewShowsThePackage) {
    write_package("a.pkg", sample());
    const RunResult r = run({"view", "a.pkg"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out.find("Package File: a.pkg\n"), 0u);
    EXPECT_GT(r.out.size(), std::string("Package File: a.pkg\n").size());
}
