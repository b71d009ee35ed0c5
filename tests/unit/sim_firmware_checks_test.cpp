// The simulated firmware checks a staged package on its own: for its device, readable, records and data inside
// the package it finds in the staging area whatever follows it there, and names the record at fault.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "device/nvm_methods.h"
#include "image/nvm_types.h"
#include "image/package_verify.h"
#include "pkgkit/images.h"
#include "pkgkit/package.h"
#include "sim/install_engine.h"
#include "sim/nvm_image.h"
#include "sim/option_store.h"
#include "tests/support/sim_fixture.h"

namespace {

using pkgkit::bytes;

// Builds packages with pkgkit, installs them through qrel_nvm_install_update and checks what the
// simulated firmware decides by itself. Each install yields a result and a problem item, and the
// directory is then read from the machine folder to see what was written. SetUp gives the adapter
// a package log, one configuration item and the staging area. Refused packages must leave every
// entry but the staging area's as it was, while accepted ones may also set options and a pending
// version.
constexpr uint16_t OWN_DEVICE = 0x1661;
const std::string OLD_LOG = "2026-12-01 09:30:00\tPackage\t224.1.30.0\t12\tSuccess\t0\n";

pkgkit::Item config_item(uint16_t type, uint16_t ordinal, bytes data) {
    pkgkit::Item it;
    it.type = type;
    it.ordinal = ordinal;
    it.description = "configuration";
    it.data = std::move(data);
    // The length is taken from it.data because the parameter has been moved from by now. It is 16
    // more than the data, so 24 bytes of data give 40.
    it.length = uint32_t(it.data.size() + 16);
    return it;
}

pkgkit::PackageDescription package_for(uint16_t device, std::vector<pkgkit::Item> items) {
    pkgkit::PackageDescription desc;
    // Property 9 is the version that the last test reads back as the pending one. Property 2 lists
    // the devices the package is for, and the firmware compares it with its own.
    desc.props = {pkgkit::text_prop(1, "Checked package"), pkgkit::text_prop(9, "225.3.0.0"),
                  pkgkit::u16_prop(2, {device})};
    desc.items = std::move(items);
    return desc;
}

class SimFirmwareChecks : public SimFixture {
protected:
    void SetUp() override {
        SimFixture::SetUp();
        aid = add_single_function_adapter(name);
        builder.add_nvm_item(aid, NVM_TYPE_PKGLOG, 0, 0, 0, bytes(OLD_LOG.begin(), OLD_LOG.end()), 4096);
        builder.add_nvm_item(aid, NVM_TYPE_SYSTEMCFG, 0, 0, 0, bytes(40, 0x11), 128);
        // The staging area has 2 MiB of room, enough for the package of about 1.3 MB that leaves
        // stale bytes behind.
        builder.add_nvm_item(aid, NVM_TYPE_UPDATE, 0, 0, NVM_ATTR_NO_CHKSUM, {}, 0x200000);
        start();
    }
    struct Outcome {
        int32_t result;
        int32_t problem;
    };
    // Stages `staged` bytes through the driver and has the firmware install them.
    Outcome install(const bytes& staged) {
        // The start value of -1 is neither a record index nor the 255 the tests expect for no
        // record, so an install that never sets the problem would show.
        int32_t problem = -1;
        const int32_t result = qrel_nvm_install_update(name.c_str(), staged.data(), staged.size(), &problem, nullptr, 0);
        return {result, problem};
    }
    sim::NvmImage nvm() {
        // The image is loaded from the machine folder on each call, so the tests see what was
        // stored and not a copy kept from before the install.
        sim::NvmImage image(machine_dir.path(), *sim::current_machine().find_adapter(aid));
        EXPECT_TRUE(image.load());
        return image;
    }
    // Every entry but the staging area's.
    std::vector<nvm_dir_entry> items() {
        std::vector<nvm_dir_entry> out;
        // The image is given a name so that it outlives the loop over its entries. The staging
        // entry is left out because staging alone may change it, even when the package is then
        // refused.
        const sim::NvmImage image = nvm();
        for (const nvm_dir_entry& e : image.entries())
            if (e.type != NVM_TYPE_UPDATE) out.push_back(e);
        return out;
    }
    bool same(const std::vector<nvm_dir_entry>& a, const std::vector<nvm_dir_entry>& b) {
        // The sizes are compared first so that the loop never reads past the end of b. The entries
        // are then compared byte by byte, so a change in any field counts.
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (std::memcmp(&a[i], &b[i], sizeof a[i]) != 0) return false;
        return true;
    }
    std::string aid, name;
};

TEST_F(SimFirmwareChecks, PackageForAnotherDeviceIsRefusedWithNothingWritten) {
    const bytes foreign = pkgkit::package(package_for(0x1641, {config_item(NVM_TYPE_SYSTEMCFG, 0, bytes(24, 0x44))}));
    int32_t bad = 0;
    ASSERT_EQ(qrelnvmVerifyPkg(foreign.data(), foreign.size(), &bad), 0);  // sound, only not for this device
    const std::vector<nvm_dir_entry> before = items();
    const Outcome o = install(foreign);
    EXPECT_EQ(o.result, sim::INSTALL_BAD_PACKAGE);
    EXPECT_EQ(o.problem, sim::INSTALL_NO_ITEM);
    EXPECT_TRUE(same(items(), before));
    EXPECT_TRUE(sim::current_machine().find_adapter(aid)->firmware.pending_package_version.empty());
}

TEST_F(SimFirmwareChecks, StagedAreasGiveTheResultTheirPackageShould) {
    // The data is 21 bytes long, which is not a multiple of four.
    const bytes small = pkgkit::package(package_for(OWN_DEVICE, {config_item(NVM_TYPE_SYSTEMCFG, 0, bytes(21, 0x44))}));
    const bytes large =
        pkgkit::package(package_for(OWN_DEVICE, {config_item(NVM_TYPE_SYSTEMCFG, 1, bytes(1300000, 0x66))}));
    // Loses its last three bytes. When it is staged over the larger package, old bytes stand where
    // the missing ones should be, and the firmware must not take them for the end of this package.
    bytes torn(small.begin(), small.end() - 3);
    const struct {
        const char* name;
        const bytes* first;  // staged and installed before, or none
        const bytes& staged;
        int32_t result;
    } cases[] = {
        {"exact", nullptr, small, 0},
        {"smaller after larger: stale bytes follow it", &large, small, 0},
        {"torn tail", nullptr, torn, sim::INSTALL_BAD_PACKAGE},
        {"torn tail over a larger package", &large, torn, sim::INSTALL_BAD_PACKAGE},
    };
    for (const auto& c : cases) {
        // Each case starts the machine again, so that only its own first package can leave bytes
        // in the staging area.
        start();
        if (c.first != nullptr) {
            // The larger package has to go in successfully, or the case would not test stale bytes
            // at all.
            ASSERT_EQ(install(*c.first).result, 0) << c.name;
        }
        const Outcome o = install(c.staged);
        EXPECT_EQ(o.result, c.result) << c.name;
        EXPECT_EQ(o.problem, sim::INSTALL_NO_ITEM) << c.name;
    }
}

TEST_F(SimFirmwareChecks, TheProblemItemNamesTheRecordOrNone) {
    // Data whose checksum is wrong: record 1.
    pkgkit::PackageDescription bad_item = package_for(
        OWN_DEVICE, {config_item(NVM_TYPE_SYSTEMCFG, 0, bytes(8, 1)), config_item(NVM_TYPE_SYSTEMCFG, 1, bytes(8, 2))});
    // Sets a checksum in place of the one pkgkit would work out. Records count from 0, so the
    // second item is reported as 1.
    bad_item.items[1].checksum = 1;
    // Data past the staged bytes: no package can be found that holds them.
    pkgkit::PackageDescription outside = bad_item;
    // Restores the right checksum so that the location is the only thing wrong. 0x10000 lies far
    // beyond a package with two items of 8 bytes each.
    outside.items[1].checksum.reset();
    outside.items[1].location = 0x10000;
    // 256 records cannot all be named: refused as a whole.
    std::vector<pkgkit::Item> removals;
    // 255 stands for no record, which leaves 0 to 254 as names. With 256 records the last would
    // have index 255 and could not be told from that.
    for (uint16_t i = 0; i < 256; ++i) {
        pkgkit::Item remove = config_item(NVM_TYPE_MGMTDATA, i, {});
        remove.directive = 3;
        // config_item gives even an empty item a length of 16; a removal carries neither data nor
        // room, so it is set to 0.
        remove.length = 0;
        removals.push_back(remove);
    }
    const struct {
        const char* name;
        bytes staged;
        int32_t problem;
    } cases[] = {
        {"an item that fails its check", pkgkit::package(bad_item), 1},
        {"data outside the staged bytes", pkgkit::package(outside), 255},
        {"more records than can be named", pkgkit::package(package_for(OWN_DEVICE, removals)), 255},
        {"no package at all", bytes(600, 0x5A), 255},
    };
    // One snapshot serves all four cases, so a write by any of them shows in the comparison at the
    // end.
    const std::vector<nvm_dir_entry> before = items();
    for (const auto& c : cases) {
        const Outcome o = install(c.staged);
        EXPECT_EQ(o.result, sim::INSTALL_BAD_PACKAGE) << c.name;
        EXPECT_EQ(o.problem, c.problem) << c.name;
    }
    EXPECT_TRUE(same(items(), before));
}

TEST_F(SimFirmwareChecks, FunctionConfigurationItemsSetTheMacAddressTheyCarry) {
    const bytes mac = {0x02, 0x11, 0x22, 0x33, 0x44, 0x55};
    bytes carried = mac;
    // The address fills the first six bytes of the item, and the filler behind it must not end up
    // in the option's value.
    carried.resize(48, 0x20);
    const bytes pkg = pkgkit::package(package_for(
        OWN_DEVICE, {config_item(NVM_TYPE_FUNCCFG, 1, carried), config_item(NVM_TYPE_FUNCCFG, 2, bytes(48, 0))}));
    ASSERT_EQ(install(pkg).result, 0);
    sim::Adapter& a = *sim::current_machine().find_adapter(aid);
    // The item's ordinal is the first element of the option's instance, so ordinal 1 is looked up
    // with {1, 0, 0, 0}.
    const uint16_t one[4] = {1, 0, 0, 0}, two[4] = {2, 0, 0, 0};
    ASSERT_NE(sim::find_option(a, 1, 1, one), nullptr);
    EXPECT_EQ(sim::find_option(a, 1, 1, one)->value, sim::mac_option_value(mac));
    EXPECT_EQ(sim::find_option(a, 1, 1, two), nullptr);  // an item of zeros leaves the address alone
}

TEST_F(SimFirmwareChecks, AnInstallStoppedAfterItsDirectorySwitchIsTakenInByTheNextProcess) {
    const bytes mac = {0x02, 0x11, 0x22, 0x33, 0x44, 0x66};
    bytes carried = mac;
    carried.resize(48, 0x20);
    const bytes pkg = pkgkit::package(package_for(
        OWN_DEVICE, {config_item(NVM_TYPE_FUNCCFG, 0, carried),
                     config_item(NVM_TYPE_SRTIMAGE, 0, pkgkit::marker_image(NVM_TYPE_SRTIMAGE, 0xE1000100, 128))}));
    sim::FaultRule& stop = builder.add_fault("process.stop", "HLVN_NVRAMAccess.InstallUpdate");
    // The package has two items, and a skip of 2 lets the stop points of both go by before the
    // third ends the process.
    stop.skip = 2;  // the items pass; the process stops after the switch, before the firmware state
    stop.times = 1;
    stop.error = 9;
    start();
    // The install runs in a child process that exits with the rule's error, 9. What it wrote to
    // the machine folder stays, but this process's memory knows nothing of it.
    EXPECT_EXIT(install(pkg), ::testing::ExitedWithCode(9), "");

    // Opening the folder again takes in the committed install, so the checks that follow read its
    // effects from the newly loaded machine.
    sim::use_machine_dir(machine_dir.path());  // the next process
    const sim::Adapter& a = *sim::current_machine().find_adapter(aid);
    EXPECT_EQ(a.firmware.pending_package_version, "225.3.0.0");
    EXPECT_EQ(a.firmware.pending_reset_type, 1u);  // a firmware image: a device reset
    EXPECT_EQ(a.firmware.interrupted_boot_images, 0u);  // the new primary is whole and named
    const uint16_t first[4] = {0, 0, 0, 0};
    EXPECT_EQ(sim::find_option(const_cast<sim::Adapter&>(a), 1, 1, first)->value, sim::mac_option_value(mac));
    // Three items come from SetUp, and the package adds the function configuration and the image.
    EXPECT_EQ(nvm().entries().size(), 5u);  // the new items are named
    // Taken in once: a later process finds nothing more to take.
    EXPECT_FALSE(sim::recover_committed_install(machine_dir.path(), *sim::current_machine().find_adapter(aid)));
}

}  // namespace
