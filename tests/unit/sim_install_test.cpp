// The simulated firmware's install engine: the directives, failures, power loss, reboots that activate what they
// cover, and the sample package on the default machine.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "image/nvm_types.h"
#include "sim/default_machine.h"
#include "sim/install_engine.h"
#include "sim/reset_machine.h"
#include "tests/unit/sim_test_util.h"
#include "pkgkit/images.h"
#include "pkgkit/package.h"
#include "pkgkit/reader.h"

namespace {

using pkgkit::bytes;

// Copies the characters alone, with no terminating zero, so a seeded text item has exactly as many
// bytes as the string has characters.
bytes text(const std::string& s) { return bytes(s.begin(), s.end()); }

// The directives used here are 0 Always-Install, 1 Replace, 2 Create, 3 Remove and 4 Patch.
// Replace and Patch act on an item that is present, Create on one that is absent.
pkgkit::Item item(uint16_t type, uint8_t directive, bytes data, uint16_t ordinal = 0) {
    pkgkit::Item it;
    it.type = type;
    it.ordinal = ordinal;
    it.directive = directive;
    it.description = "item";
    it.data = std::move(data);
    // The size must come from it.data, because data was moved from just above. A 24-byte payload
    // gives a length of 56.
    it.length = uint32_t(it.data.size() + 32);
    return it;
}

// The two text properties come back in the log line the firmware writes: property 1 as the package
// name, property 9 as the version. The version is also what becomes pending and later active.
bytes package(std::vector<pkgkit::Item> items, const std::string& version = "225.0.1.0") {
    pkgkit::PackageDescription desc;
    desc.props = {pkgkit::text_prop(1, "Test Firmware Package"), pkgkit::text_prop(9, version)};
    desc.items = std::move(items);
    return pkgkit::package(desc);
}

// Ends with a newline, so a line appended by an install follows directly and a test can expect
// OLD_LOG plus the new line.
const std::string OLD_LOG = "2026-12-01 09:30:00\tPackage\t224.1.30.0\t12\tSuccess\t0\n";

// Fixture for one adapter with one function. A test fills the builder, stages a package, calls
// start() and then install(); the helpers below read the outcome back through the driver or from
// the NVM.
class SimInstall : public SimMachineTest {
protected:
    void SetUp() override {
        builder.add_adapter_with_functions(sim::AdapterSetup(), 1);
        sim::FirmwareState& fw = builder.machine().adapters[0].firmware;
        fw.active_package_version = "224.1.30.0";
        // A fixed clock makes the log text predictable: these fields appear there as "2027-01-02
        // 03:04:05".
        fw.time.set = true;
        fw.time.year = 2027;
        fw.time.month = 1;
        fw.time.day = 2;
        fw.time.hour = 3;
        fw.time.minute = 4;
        fw.time.second = 5;
        // The log gets 4096 bytes of room, far more than its text, because an install appends a
        // line to it.
        seed(NVM_TYPE_PKGLOG, 0, text(OLD_LOG), 4096);
        // Both SRT copies start out equal, so a mismatch reported later was caused by the install.
        seed(NVM_TYPE_SRTIMAGE, 0, old_srt);
        seed(NVM_TYPE_SRTIMAGE, 1, old_srt);
        // Longer than the 24 bytes that replace it in the tests, so old bytes left behind the new
        // data would show up in the comparison.
        seed(NVM_TYPE_SYSTEMCFG, 0, bytes(40, 0x11));
        seed(NVM_TYPE_MGMTDATA, 0, bytes(16, 0x22));
        seed(NVM_TYPE_MODPARTNUMS, 0, bytes(8, 0x33));
        // Eight different letters show which bytes a patch touched and which it kept.
        seed(NVM_TYPE_PCICFG, 0, text("ABCDEFGH"));
    }
    // The attributes are 0, so these items carry a checksum that expect_consistent_nvm verifies.
    void seed(uint16_t type, uint16_t ordinal, const bytes& data, uint32_t room = 0) {
        builder.add_nvm_item("a0", type, ordinal, 0, 0, data, room);
    }
    // The package in the staging area, followed by stale bytes of an earlier, longer package.
    void stage(bytes pkg) {
        // The stored item is 100 bytes longer than the package, so the install has to take the
        // length from the package itself. The filler 0xEE differs from the erased value 0xFF, so
        // expect_erased_update_area would notice any of it left behind.
        pkg.resize(pkg.size() + 100, 0xEE);
        builder.add_nvm_item("a0", NVM_TYPE_UPDATE, 0, 0, NVM_ATTR_NO_CHKSUM, pkg, 0x40000);
    }
    // Two outcomes come back: ok tells whether the driver call was answered, and the number
    // "result" tells how the install went. A failed install still has ok set.
    DriverAnswer install() { return driver_call("a0.f0", "HLVN_NVRAMAccess", "InstallUpdate", {{"install_type", 0}}); }
    // The update area reads as erased: it holds no data and every byte of its room is 0xFF.
    void expect_erased_update_area() {
        // Held in a local because the entry reference below points into it.
        sim::NvmImage image = nvm();
        const int32_t index = image.find(NVM_TYPE_UPDATE, 0, 0);
        // A failing ASSERT leaves just this helper; the calling test carries on.
        ASSERT_GE(index, 0);
        const nvm_dir_entry& e = image.entries()[size_t(index)];
        EXPECT_EQ(e.data_length, 0u);
        bytes raw;
        // Reads the whole room by e.length. Going by data_length would read nothing here, as it is
        // 0, and leftover bytes would go unseen.
        image.read(uint32_t(index), 0, e.length, raw);
        EXPECT_EQ(raw, bytes(e.length, 0xFF));
    }
    // An absent item and an empty one both give empty bytes. A test that must tell them apart asks
    // find(), which answers -1 for an absent item.
    bytes item_data(uint16_t type, uint16_t ordinal = 0) {
        sim::NvmImage image = nvm();
        const int32_t index = image.find(type, ordinal, 0);
        return index < 0 ? bytes() : image.data_of(uint32_t(index));
    }
    // The text ends at the first zero byte, or at the end of the data if there is none.
    std::string log_text() {
        const bytes b = item_data(NVM_TYPE_PKGLOG);
        return std::string(b.begin(), std::find(b.begin(), b.end(), uint8_t(0)));
    }
    uint32_t health() { return driver_call("a0.f0", "HLVN_NVRAMAccess", "GetFwHealthStatus").number("FwHealthStatus"); }
    // What the pending install still waits for: 0 nothing, 1 a device reset, 2 a reboot, 3 a cold
    // boot.
    uint32_t reset_type() {
        return driver_call("a0.f0", "HLVN_NVRAMAccess", "QueryFwStatus", {{"processor_type", 0}}).number("reset_type");
    }
    // Relies on the version being the first value the object lists; at(0) throws if there is none.
    // Narrowing each UTF-16 unit to a char is enough for digits and dots.
    std::string active_version() {
        const std::unique_ptr<sim::SimObject> o = driver_properties("a0.f0", "HLVN_NVRAMPackage");
        const auto values = o->values();
        std::string out;
        for (char16_t c : values.at(0).second.text) out += char(c);
        return out;
    }
    // Every item's directory checksum matches the data it names.
    void expect_consistent_nvm() {
        sim::NvmImage image = nvm();
        for (uint32_t i = 0; i < image.entries().size(); ++i) {
            const nvm_dir_entry& e = image.entries()[i];
            // Unused entries name no data, and No-Chksum items keep whatever checksum they were
            // given, so neither can be compared. The update area is such an exempt item, which is
            // why it has its own check.
            if (e.type == NVM_TYPE_UNUSED || (e.attr & NVM_ATTR_NO_CHKSUM)) continue;
            const bytes data = image.data_of(i);
            EXPECT_EQ(e.checksum, sim::nvm_crc32(data.data(), data.size())) << "item type " << e.type;
        }
    }
    // Members are initialised before SetUp runs, so SetUp can already seed old_srt. The two images
    // share type and size and differ in their marker value.
    const bytes old_srt = pkgkit::marker_image(NVM_TYPE_SRTIMAGE, 0xE0011E00, 128);
    const bytes new_srt = pkgkit::marker_image(NVM_TYPE_SRTIMAGE, 0xE1000100, 128);
};

// Runs the five directives in one package, mostly against both a present and an absent item, then
// takes the two steps that finish the update: the device reset activates the version and the sync
// copies the new SRT image to ordinal 1.
TEST_F(SimInstall, EachDirectiveAppliesAndTheVersionWaitsForTheReset) {
    stage(package({item(NVM_TYPE_SRTIMAGE, 0, new_srt),                       // 0 Always-Install
                   item(NVM_TYPE_SYSTEMCFG, 1, bytes(24, 0x44)),              // 1 Replace, present
                   item(NVM_TYPE_FACTORYCFG, 1, bytes(24, 0x55)),             // 2 Replace, absent
                   item(NVM_TYPE_MGMTDATA, 2, bytes(16, 0x66)),               // 3 Create, present
                   item(NVM_TYPE_MGMTCFG, 2, bytes(12, 0x77)),                // 4 Create, absent
                   item(NVM_TYPE_MODPARTNUMS, 3, {}),                         // 5 Remove, present
                   item(NVM_TYPE_PCICFG, 4, text("xy")),                      // 6 Patch, present
                   item(NVM_TYPE_UPDATE, 0, bytes(8, 0x99))}));               // 7 the placeholder
    start();
    const DriverAnswer a = install();
    ASSERT_TRUE(a.ok) << a.error;
    EXPECT_EQ(a.number("result"), 0u);
    EXPECT_EQ(a.number("problem_item"), sim::INSTALL_NO_ITEM);
    EXPECT_EQ(a.number("reset_required"), 1u);
    // Bit n stands for item n: 1 + 2 + 0x10 + 0x20 + 0x40 = 0x73. Items 2 and 3 were skipped
    // because their condition did not hold, which is no error, and the placeholder in item 7 is
    // not counted either.
    EXPECT_EQ(a.number("installed_items_0"), 0x73u);  // items 0, 1, 4, 5, 6
    EXPECT_EQ(a.number("installed_items_1"), 0u);

    EXPECT_EQ(item_data(NVM_TYPE_SRTIMAGE, 0), new_srt);
    EXPECT_EQ(item_data(NVM_TYPE_SRTIMAGE, 1), old_srt);  // the secondary waits for the sync
    EXPECT_EQ(item_data(NVM_TYPE_SYSTEMCFG), bytes(24, 0x44));
    EXPECT_TRUE(item_data(NVM_TYPE_FACTORYCFG).empty());
    EXPECT_EQ(item_data(NVM_TYPE_MGMTDATA), bytes(16, 0x22));
    EXPECT_EQ(item_data(NVM_TYPE_MGMTCFG), bytes(12, 0x77));
    EXPECT_EQ(nvm().find(NVM_TYPE_MODPARTNUMS, 0, 0), -1);
    // A patch overwrites from the start of the item and keeps the rest, so two bytes change and
    // the length stays 8. The checksum must follow, which expect_consistent_nvm covers.
    EXPECT_EQ(item_data(NVM_TYPE_PCICFG), text("xyCDEFGH"));
    expect_erased_update_area();
    expect_consistent_nvm();
    // The 5 is the number of bits set in 0x73, so skipped items are not counted in the log.
    EXPECT_EQ(log_text(), OLD_LOG + "2027-01-02 03:04:05\tTest Firmware Package\t225.0.1.0\t5\tSuccess\tF\n");

    // Pending until a device reset; the SRT copies differ until the images are synchronised.
    EXPECT_EQ(active_version(), "224.1.30.0");
    // The package holds both configuration and firmware. Installed alone they would wait with 2
    // and 1; together they report 1.
    EXPECT_EQ(reset_type(), 1u);
    EXPECT_EQ(health() & sim::HEALTH_IMAGE_MISMATCH_BITS, 0x8u);
    ASSERT_TRUE(driver_call("a0.f0", "HLVN_NVRAMAccess", "ResetFw",
                            {{"processor_type", 6}, {"reset_type", 1}, {"reset_flag", 1}}).ok);
    EXPECT_EQ(active_version(), "225.0.1.0");
    EXPECT_EQ(reset_type(), 0u);
    ASSERT_TRUE(driver_call("a0.f0", "HLVN_NVRAMAccess", "SyncFwImages", {{"sync_actions", 0x8000003F}}).ok);
    EXPECT_EQ(health(), 0u);
    EXPECT_EQ(item_data(NVM_TYPE_SRTIMAGE, 1), new_srt);
}

// Each case checks the answer and also that the failure left the old items in place, with no reset
// or version pending.
TEST_F(SimInstall, FailuresAnswerTheirResultAndProblemItem) {
    const bytes good = package({item(NVM_TYPE_SYSTEMCFG, 0, bytes(24, 0x44)), item(NVM_TYPE_MGMTCFG, 0, bytes(8, 1))});
    bytes bad_item = good;
    bad_item[pkgkit::record_offset(bad_item, 1) + pkgkit::ENTRY_AT + 20] ^= 1;  // item 1's CRC
    // With the package checksum made right again, the item checksum is the one thing wrong, so the
    // answer can name item 1. Without this step the package as a whole would fail its check too.
    ASSERT_TRUE(pkgkit::fix_pkg_crc(bad_item));
    bytes bad_crc = good;
    bad_crc[bad_crc.size() - 1] ^= 1;
    // Made to fit the staging area but not the NVM beside it. Of 0x60000 bytes the area takes
    // 0x40000, which leaves at most 0x20000 for an item of 0x30000. Item 0 still fits, so the
    // problem item is 1.
    const bytes too_big = package({item(NVM_TYPE_SYSTEMCFG, 0, bytes(24, 0x44)), item(NVM_TYPE_MGMTCFG, 0, bytes(0x30000, 1))});
    const struct {
        const char* name;
        const bytes* staged;  // null: no staging area
        uint32_t forced;      // a firmware.install rule's result, 0 for none
        uint32_t nvm_size;
        uint32_t result, problem;
        // In these cases a package that fails its checks leaves the log alone, while a failure
        // after that point adds a line.
        bool logged;
    } cases[] = {
        {"nothing staged", nullptr, 0, 0x800000, sim::INSTALL_BAD_PACKAGE, sim::INSTALL_NO_ITEM, false},
        {"item checksum", &bad_item, 0, 0x800000, sim::INSTALL_BAD_PACKAGE, 1, false},
        {"package checksum", &bad_crc, 0, 0x800000, sim::INSTALL_BAD_PACKAGE, sim::INSTALL_NO_ITEM, false},
        {"no room", &too_big, 0, 0x60000, sim::INSTALL_NO_SPACE, 1, true},
        {"forced 3", &good, 3, 0x800000, 3, 0, true},
        {"forced 17", &good, 17, 0x800000, 17, 0, true},
        {"forced 99", &good, 99, 0x800000, 99, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The builder outlives the loop pass, so without clearing, the rule from "forced 3" would
        // still be there for "forced 17". Clearing the seeds also drops those from SetUp, so the
        // log and the configuration item are seeded again.
        builder.machine().faults.clear();
        builder.machine().adapters[0].nvm_seed.clear();
        builder.machine().adapters[0].nvm_size = c.nvm_size;
        seed(NVM_TYPE_PKGLOG, 0, text(OLD_LOG), 4096);
        seed(NVM_TYPE_SYSTEMCFG, 0, bytes(40, 0x11));
        if (c.staged != nullptr) stage(*c.staged);
        if (c.forced != 0) {
            sim::FaultRule& r = builder.add_fault("firmware.install");
            // The rule's error becomes the install result and its value becomes the problem item,
            // hence problem 0 in the forced cases.
            r.error = c.forced;
            r.has_value = true;
            r.value = 0;
        }
        start();
        const DriverAnswer a = install();
        ASSERT_TRUE(a.ok);
        EXPECT_EQ(a.number("result"), c.result);
        EXPECT_EQ(a.number("problem_item"), c.problem);
        EXPECT_EQ(a.number("reset_required"), 0u);
        EXPECT_EQ(reset_type(), 0u);
        EXPECT_EQ(live_adapter().firmware.pending_package_version, "");
        // A failed install names nothing it wrote (the items before the one at fault included): the old
        // directory stays, with a failed log line where the firmware logs one, and the update area erased.
        EXPECT_EQ(item_data(NVM_TYPE_SYSTEMCFG), bytes(40, 0x11));
        const std::string failed = OLD_LOG + "2027-01-02 03:04:05\tTest Firmware Package\t225.0.1.0\t0\tFailed\tF\n";
        EXPECT_EQ(log_text(), c.logged ? failed : OLD_LOG);
        EXPECT_EQ(a.number("installed_items_0"), 0u);
        // With nothing staged there is no update item, and the helper would fail to find one.
        if (c.staged != nullptr) expect_erased_update_area();
        expect_consistent_nvm();
    }
}

TEST_F(SimInstall, PowerLossWhileApplyingLeavesAConsistentBootableAdapter) {
    stage(package({item(NVM_TYPE_SYSTEMCFG, 0, bytes(24, 0x44)), item(NVM_TYPE_SRTIMAGE, 0, new_srt),
                   item(NVM_TYPE_MGMTCFG, 0, bytes(12, 0x77))}));
    // Stops the process inside InstallUpdate; error is the exit code that EXPECT_EXIT waits for.
    sim::FaultRule& stop = builder.add_fault("process.stop", "HLVN_NVRAMAccess.InstallUpdate");
    stop.skip = 1;  // the first item reaches its new room, power goes in the middle of the second
    stop.times = 1;
    stop.error = 9;
    start();
    // The install runs in a child process, so its exit does not end the test. What the child
    // changed in memory is lost to this process; the machine folder alone carries over.
    EXPECT_EXIT(install(), ::testing::ExitedWithCode(9), "");

    sim::use_machine_dir(dir.path());  // the next boot
    expect_consistent_nvm();
    EXPECT_EQ(item_data(NVM_TYPE_SYSTEMCFG), bytes(40, 0x11));  // nothing is named before the whole install is
    EXPECT_EQ(item_data(NVM_TYPE_SRTIMAGE, 0), old_srt);  // the old primary still boots
    EXPECT_EQ(item_data(NVM_TYPE_SRTIMAGE, 1), old_srt);
    EXPECT_EQ(nvm().find(NVM_TYPE_MGMTCFG, 0, 0), -1);
    EXPECT_EQ(log_text(), OLD_LOG);
    EXPECT_EQ(reset_type(), 0u);
    EXPECT_EQ(active_version(), "224.1.30.0");
    // The stop rule was used up and saved before the process ended, so the next install is not
    // stopped again.
    EXPECT_TRUE(sim::current_machine().faults.empty());

    // Nothing is staged anew: the package survived the power loss and can simply be installed
    // again.
    const DriverAnswer again = install();
    EXPECT_EQ(again.number("result"), 0u);
    EXPECT_EQ(item_data(NVM_TYPE_SRTIMAGE, 0), new_srt);
    EXPECT_EQ(item_data(NVM_TYPE_MGMTCFG), bytes(12, 0x77));
    expect_consistent_nvm();
}

TEST_F(SimInstall, RebootAndColdBootActivateWhatTheyCover) {
    const struct {
        uint16_t type;
        uint8_t forced;     // install_reset_type
        uint32_t pending;   // QueryFwStatus after the install
        bool after_reboot;  // active after a reboot
    } cases[] = {
        {NVM_TYPE_SYSTEMCFG, 0, 2, true},           // configuration: a reboot
        {NVM_TYPE_SRTIMAGE, 0, 1, true},            // firmware: a device reset, or anything more
        {NVM_TYPE_PCIEUCODE, 0, 3, false},          // PCIe microcode: a cold boot
        {NVM_TYPE_SYSTEMCFG, 3, 3, false},          // forced by the firmware state
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        // Without the seeds the items under test do not exist yet. Directive 0 installs them
        // regardless.
        builder.machine().adapters[0].nvm_seed.clear();
        builder.machine().adapters[0].firmware.install_reset_type = c.forced;
        pkgkit::TrailerImage microcode;
        microcode.image_type = NVM_TYPE_PCIEUCODE;
        const bytes data = c.type == NVM_TYPE_SRTIMAGE ? new_srt
                           : c.type == NVM_TYPE_PCIEUCODE ? pkgkit::trailer_image(microcode)
                                                          : bytes(16, 1);
        pkgkit::Item it = item(c.type, 0, data);
        // The attribute goes with the data: the microcode image is the one built with a trailer.
        if (c.type == NVM_TYPE_PCIEUCODE) it.attr = NVM_ATTR_TRAILER;
        stage(package({it}));
        start();
        ASSERT_EQ(install().number("result"), 0u);
        EXPECT_EQ(reset_type(), c.pending);
        // The second argument selects a cold boot; false is a plain reboot.
        sim::reboot_machine(sim::current_machine(), false);
        EXPECT_EQ(active_version(), c.after_reboot ? "225.0.1.0" : "224.1.30.0");
        // What a reboot does not activate keeps waiting for a cold boot, so 3 is the one value
        // that can remain.
        EXPECT_EQ(reset_type(), c.after_reboot ? 0u : 3u);
        sim::reboot_machine(sim::current_machine(), true);
        EXPECT_EQ(active_version(), "225.0.1.0");
        EXPECT_EQ(reset_type(), 0u);
    }
}

TEST(SimDefaultMachine, SamplePackageInstallsOnEachAdapter) {
    TempDir dir;
    sim::Machine m = sim::make_default_machine();
    std::string error;
    ASSERT_TRUE(sim::save_machine(dir.path(), m, error)) << error;
    sim::use_machine_dir(dir.path());
    const struct {
        const char* adapter;
        const char* function;
        // 0x28 is 0x08, the bit seen for differing SRT copies, plus 0x20. The package for a1
        // leaves no mismatch.
        uint32_t mismatch;
    } cases[] = {{"a0", "a0.f0", 0x28}, {"a1", "a1.f1", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.adapter);
        // A reference into the live machine, so the checks after the install see the updated
        // firmware state. A copy would still hold the old one.
        const sim::Adapter& a = *sim::current_machine().find_adapter(c.adapter);
        const uint16_t device = sim::adapter_device_id(sim::current_machine(), c.adapter);
        sim::NvmImage image(dir.path(), a);
        ASSERT_TRUE(image.load());
        // Written straight into the machine folder through a separate image object; the driver
        // call below works on the same folder and finds it there.
        ASSERT_EQ(image.put_item(NVM_TYPE_UPDATE, 0, 0, NVM_ATTR_NO_CHKSUM, 0x100000,
                                 sim::sample_package(device, device == 0x1661)),
                  0);
        const DriverAnswer r = driver_call(c.function, "HLVN_NVRAMAccess", "InstallUpdate", {{"install_type", 0}});
        EXPECT_EQ(r.number("result"), 0u);
        EXPECT_EQ(a.firmware.pending_package_version, sim::SAMPLE_PACKAGE_VERSION);
        EXPECT_EQ(a.firmware.active_package_version, sim::DEFAULT_PACKAGE_VERSION);
        EXPECT_EQ(a.firmware.pending_reset_type, 1u);
        const uint32_t health =
            driver_call(c.function, "HLVN_NVRAMAccess", "GetFwHealthStatus").number("FwHealthStatus");
        EXPECT_EQ(health, c.mismatch);
    }
}

// A package followed by other bytes yields its own length. One cut short by a single byte, or with
// a damaged first byte, yields 0 instead of a partial length.
TEST(SimStagedPackage, LengthComesFromTheManifestNotTheArea) {
    bytes pkg = package({item(NVM_TYPE_SYSTEMCFG, 0, bytes(25, 0x44))});
    const size_t length = pkg.size();
    pkg.resize(length + 64, 0xEE);
    EXPECT_EQ(pkgkit::package_length(pkg.data(), pkg.size()), length);
    EXPECT_EQ(pkgkit::package_length(pkg.data(), length - 1), 0u);
    pkg[0] = 'X';
    EXPECT_EQ(pkgkit::package_length(pkg.data(), pkg.size()), 0u);
}

}  // namespace
