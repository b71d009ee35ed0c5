// Versions of items installed on a simulated adapter: which bytes are read and what they give.
#include <gtest/gtest.h>

#include "image/installed_version.h"
#include "image/status_codes.h"
#include "image_test_util.h"
#include "tests/support/sim_fixture.h"

using namespace pkgkit;

namespace {

class InstalledVersion : public SimFixture {
protected:
    void SetUp() override {
        // The base class has to be set up before the adapter is added, and the tests add their
        // items to the builder before they call start().
        SimFixture::SetUp();
        aid = add_single_function_adapter(name);
    }
    std::string version(uint32_t type, uint32_t ordinal, uint32_t which, int32_t* rc) {
        char out[128];
        // Filling the buffer with 'x' shows whether the call ends its text. It also makes the call
        // write an empty string on failure, as the missing item below expects.
        memset(out, 'x', sizeof out);
        *rc = qrelnvmReadItemVersion(name.c_str(), type, ordinal, 0, which, out, sizeof out);
        return out;
    }
    std::string aid, name;
};

}  // namespace

TEST_F(InstalledVersion, ReadsThePartThatHoldsTheVersion) {
    builder.add_nvm_item(aid, NVM_TYPE_ZUNTABOOT, 0, 0, 0, bin_image(BinImage{}));
    TrailerImage osd;
    osd.payload = bytes(500, 0x42);
    osd.kind = 0;
    osd.version = text_bytes("7.1");
    osd.image_type = 19;
    bytes osd_image = trailer_image(osd);
    builder.add_nvm_item(aid, NVM_TYPE_OSD, 0, 0, NVM_ATTR_TRAILER, osd_image);
    // Installed as ordinal 1 only, which makes the request for ordinal 0 below a missing item.
    builder.add_nvm_item(aid, NVM_TYPE_SRTIMAGE, 1, 0, 0, marker_image(62, 0x01020304, 256));
    builder.add_nvm_item(aid, NVM_TYPE_PKGLOG, 0, 0, 0,
                         install_log({{"2026-01-01", "Install", "224.1", "", "Success"}}), 4096);
    TrailerImage small;
    small.payload = {};
    // A bare tail with no payload and no signature. The entry has the trailer attribute, but the
    // item is too short for a 288-byte trailer, so the version request ends in trailer not found.
    small.trailer_length = 32;
    builder.add_nvm_item(aid, NVM_TYPE_ISCSIBOOT, 0, 0, NVM_ATTR_TRAILER, trailer_image(small));
    start();

    // Starts at a value that is not success, so the 0 checked below must have been written by the
    // call.
    int32_t rc = 1;
    EXPECT_EQ(version(NVM_TYPE_ZUNTABOOT, 0, 0, &rc), "1.2.3.4");
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(version(NVM_TYPE_ZUNTABOOT, 0, 1, &rc), "FW 1.2.3.4");
    EXPECT_EQ(version(NVM_TYPE_OSD, 0, 0, &rc), "7.1");
    EXPECT_EQ(rc, 0);
    // Only the trailer, the last 288 bytes, was read.
    EXPECT_EQ(exec_param("Read", "offset"), uint32_t(osd_image.size() - 288));
    // With a payload of 500 bytes the read starts at 500 and leaves the payload alone.
    EXPECT_EQ(exec_param("Read", "length"), 288u);
    EXPECT_EQ(version(NVM_TYPE_SRTIMAGE, 1, 0, &rc), "1.2.3.4");
    // The marker block is enough: 64 of the item's 256 bytes are read.
    EXPECT_EQ(exec_param("Read", "length"), 64u);
    EXPECT_EQ(version(NVM_TYPE_PKGLOG, 0, 0, &rc), "224.1");
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(version(NVM_TYPE_PKGLOG, 0, 3, &rc), "Install");

    EXPECT_EQ(version(NVM_TYPE_SRTIMAGE, 0, 0, &rc), "");
    EXPECT_EQ(rc, HVCRETVAL_ITEM_NOT_FOUND);
    // No such item was installed, yet the answer is not "item not found": a type without a version
    // is refused for its type.
    version(NVM_TYPE_PCICFG, 0, 0, &rc);
    EXPECT_EQ(rc, HVCRETVAL_UNSUPPORTED_DETAIL);
    version(NVM_TYPE_ISCSIBOOT, 0, 0, &rc);
    EXPECT_EQ(rc, HVCRETVAL_TRAILER_NOT_FOUND);
    // This item exists, but a marker holds a single version, so asking for a second one is
    // refused.
    version(NVM_TYPE_SRTIMAGE, 1, 1, &rc);
    EXPECT_EQ(rc, HVCRETVAL_UNSUPPORTED_DETAIL);
}
