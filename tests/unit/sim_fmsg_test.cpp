// The simulated firmware's request interface: each request's answer, the SyncE configuration, live patches and
// fault rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "image/nvm_types.h"
#include "tests/unit/sim_test_util.h"
#include "pkgkit/images.h"

namespace {

using bytes = std::vector<uint8_t>;

// Sends raw requests to the simulated firmware through the driver's FmsgPt method and checks the
// fields of each reply by their offset. request() fills the common header, send() passes the bytes
// to one function, a0.f1 unless told otherwise, and le() reads numbers out of the answer. SetUp
// gives the machine the values the replies should carry, so a change there needs the same change
// in the expected tables. The live patch tests share one adapter state, and the order of their
// steps decides which answers are right.
bytes request(uint16_t type, size_t length = 24) {
    bytes r(length, 0);
    r[0] = uint8_t(type);
    r[1] = uint8_t(type >> 8);
    r[2] = r[3] = r[6] = r[7] = 0xFF;
    if (length >= 18) r[16] = r[17] = 0xFF;  // the calling function
    return r;
}

uint32_t le(const bytes& b, size_t at, int width) {
    uint32_t v = 0;
    // Goes from the highest byte down, so the bytes 34 12 with a width of 2 give 0x1234. at()
    // throws when the reply is too short, so nothing is read past its end.
    for (int i = width - 1; i >= 0; --i) v = (v << 8) | b.at(at + size_t(i));
    return v;
}

class SimFmsg : public SimMachineTest {
protected:
    void SetUp() override {
        builder.add_adapter_with_functions(sim::AdapterSetup(), 2);
        sim::FirmwareState& fw = builder.machine().adapters[0].firmware;
        fw.capability_flags = (1u << 22) | (1u << 2);
        fw.capability_ext_flags = 0x408;
        fw.capability_clock_flags = 0x80;
        // Bits 5 and 9 are 0x20 and 0x200, which together make the 0x220 expected in the reply to
        // 0x0016.
        fw.config_flags = (1u << 5) | (1u << 9);
        fw.error_recovery_address = 0x00123401;
        fw.crash_dump_time = 1767000000;
        // Both firmwares hold a patch in NVM; the secure firmware's runs.
        builder.add_nvm_item("a0", NVM_TYPE_CRTLIVEPATCH, 0, 0, 0, patch(NVM_TYPE_CRTLIVEPATCH, 7));
        builder.add_nvm_item("a0", NVM_TYPE_SRTLIVEPATCH, 0, 0, 0, patch(NVM_TYPE_SRTLIVEPATCH, 8));
        // The index is the target number the requests use: 1 for the common firmware and 2 for the
        // secure one. Only 2 runs at the start, so target 1 has a stored patch that is not active.
        fw.live_patches[2].active = true;
        fw.live_patches[2].active_version = "1.0.0.8";
        // This is a0.f1, the function that send() uses by default, so its 6 is what the reply to
        // 0x0016 reports.
        builder.machine().functions[1].firmware.registered_vfs = 6;
    }
    // A signed patch image for the item type, version 1.0.0.<build>.
    static bytes patch(uint16_t type, uint8_t build, pkgkit::Signer signer = pkgkit::Signer::good) {
        pkgkit::TrailerImage d;
        d.image_type = type;
        // The build is the seventh of the eight version bytes, so a build of 7 reads back as
        // 1.0.0.7.
        d.version = {1, 0, 0, 0, 0, 0, build, 0};
        d.signer = signer;
        return pkgkit::trailer_image(d);
    }
    DriverAnswer send(const bytes& req, const std::string& fid = "a0.f1") {
        return driver_call(fid, "HLVN_HwDeviceAccess", "FmsgPt", {{"msg_length", uint32_t(req.size())}},
                           {{"hw_msg", req}});
    }
};

TEST_F(SimFmsg, EachRequestAnswersItsLengthAndFields) {
    start();
    // Each row gives the full length of the reply and one field in it, by offset and width in
    // bytes. A request type may come up several times to check different fields.
    const struct {
        uint16_t type;
        uint32_t length;
        size_t at;
        int width;
        uint32_t value;
    } cases[] = {
        {0x000C, 208, 200, 4, 0x00123401},
        {0x0015, 96, 10, 2, 1},  // the port of the second function
        {0x0015, 96, 12, 4, (1u << 22) | (1u << 2)},
        {0x0015, 96, 80, 4, 0x408},
        {0x0015, 96, 88, 1, 0x80},
        {0x0016, 112, 14, 2, 0x220},
        {0x0016, 112, 74, 2, 6},
        {0x0027, 104, 16, 2, 0xFFFF},
        {0x01AC, 16, 2, 2, 0x01AC},
        {0xFF1D, 64, 16, 4, 1767000000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        const DriverAnswer a = send(request(c.type));
        ASSERT_TRUE(a.ok);
        EXPECT_EQ(a.number("msg_length"), c.length);
        const bytes r = a.bytes("hw_msg");
        ASSERT_EQ(r.size(), c.length);
        EXPECT_EQ(le(r, 0, 2), 0u);  // the error code of a reply that passes
        EXPECT_EQ(le(r, c.at, c.width), c.value);
    }
    // An unknown type and a request that is too short fail the driver call itself, so there is no
    // reply with an error code to look at.
    EXPECT_FALSE(send(request(0x0BAD)).ok);
    EXPECT_FALSE(send(request(0x0015, 12)).ok);  // shorter than a request
}

TEST_F(SimFmsg, SynceConfigurationChangesOnlyTheEnabledFieldsOfTheFunction) {
    start();
    // The bits in enables say which of the following bytes count: 0x01 the profile, 0x02 the
    // primary clock and 0x04 the secondary. The result is 0 or the driver's error, so one
    // comparison covers both.
    auto configure = [&](uint8_t enables, uint8_t profile, uint8_t primary, uint8_t secondary) {
        bytes req = request(0x01AB);
        req[16] = enables;
        req[17] = profile;
        req[18] = primary;
        req[19] = secondary;
        const DriverAnswer a = send(req);
        if (a.ok) {
            EXPECT_EQ(a.number("msg_length"), 16u);
            EXPECT_EQ(le(a.bytes("hw_msg"), 2, 2), 0x01ABu);
        }
        return a.ok ? 0 : int(a.error);
    };
    // Byte 8 of the reply is the profile and byte 9 the clock states, with bit 0 for the primary
    // and bit 1 for the secondary.
    auto settings = [&](const std::string& fid) {
        const bytes r = send(request(0x01AC), fid).bytes("hw_msg");
        return std::make_pair(int(r.at(8)), int(r.at(9)));
    };
    EXPECT_EQ(configure(0x02, 0, 1, 0), 87);  // a clock output without a profile
    EXPECT_EQ(configure(0x01, 2, 0, 0), 87);  // no such profile
    EXPECT_EQ(configure(0x08, 1, 0, 0), 87);  // no such field
    // None of the three refused requests may have changed a part of the settings before it failed.
    EXPECT_EQ(settings("a0.f1"), std::make_pair(0, 0));
    EXPECT_EQ(configure(0x03, 1, 1, 1), 0);  // the secondary state is not enabled: left as it was
    EXPECT_EQ(settings("a0.f1"), std::make_pair(1, 0x01));
    // The secondary state is 2 here, which is neither off nor on.
    EXPECT_EQ(configure(0x04, 0, 0, 2), 87);
    // 0x06 enables both clocks but not the profile. The primary goes off and the secondary on, so
    // the states become 0x02, while the 0 in the profile byte is ignored and the profile stays 1.
    EXPECT_EQ(configure(0x06, 0, 0, 1), 0);
    EXPECT_EQ(settings("a0.f1"), std::make_pair(1, 0x02));
    EXPECT_EQ(settings("a0.f0"), std::make_pair(0, 0));  // each function has its own
    sim::Machine kept;
    std::string error;
    ASSERT_TRUE(sim::load_machine(dir.path(), kept, error)) << error;
    EXPECT_EQ(kept.find_function("a0.f1")->firmware.synce.clock_states, 0x02);  // kept in the machine folder

    live_adapter().firmware.capability_clock_flags = 0;
    // A profile is set by now, so this clock request would be valid. The missing capability is
    // what refuses it, with an error of its own.
    EXPECT_EQ(configure(0x02, 0, 1, 0), 50);
    EXPECT_FALSE(send(request(0x01AC)).ok);
}

TEST_F(SimFmsg, LivePatchOperationsFollowTheQueryBits) {
    start();
    auto query = [&](uint8_t target) {
        bytes req = request(0x00BE);
        req[16] = target;
        // request() puts 0xFF into bytes 16 and 17 for the calling function. This request has its
        // own fields there, so both bytes have to be overwritten.
        req[17] = 0;
        const DriverAnswer a = send(req);
        return a.ok ? a.bytes("hw_msg") : bytes();
    };
    auto text_at = [](const bytes& r, size_t at) { return std::string(reinterpret_cast<const char*>(&r.at(at))); };
    // Operation 1 starts the stored patch of the target and 2 stops it. Positive results are the
    // command error from byte 14 of the reply; negative ones mark a call that failed or a reply of
    // the wrong form, so they cannot be mistaken for a refusal.
    auto operate = [&](uint8_t op, uint8_t target) {
        bytes req = request(0x00BF, 32);
        req[16] = op;
        req[17] = target;
        req[18] = 1;
        // The request passes; a refusal is the reply's command error, with a non-zero error code.
        const DriverAnswer a = send(req);
        if (!a.ok) return -1;
        const bytes reply = a.bytes("hw_msg");
        if (reply.size() != 16) return -2;
        if ((reply[0] | reply[1] << 8) == 0) return reply[14] == 0 ? 0 : -3;
        return int(reply[14]);
    };
    bytes common = query(1);
    ASSERT_EQ(common.size(), 80u);
    // Bit 0 says that a patch is stored and bit 1 that one runs, so the value goes from 0x01 to
    // 0x03 once it is started. The running version is at offset 8 and the stored one at 40.
    EXPECT_EQ(common[72], 0x01);
    EXPECT_EQ(text_at(common, 40), "1.0.0.7");  // the patch in NVM
    EXPECT_EQ(text_at(common, 8), "");
    EXPECT_EQ(operate(2, 1), 5);  // nothing runs
    EXPECT_EQ(operate(1, 1), 0);
    EXPECT_EQ(operate(1, 1), 9);  // already running
    common = query(1);
    EXPECT_EQ(common[72], 0x03);
    EXPECT_EQ(text_at(common, 8), "1.0.0.7");
    EXPECT_EQ(text_at(query(2), 8), "1.0.0.8");
    // The secure firmware's patch has been active since SetUp, so it can be stopped without being
    // started first. Its flags then drop to 0x01, as the stored copy remains.
    EXPECT_EQ(operate(2, 2), 0);
    EXPECT_EQ(query(2).at(72), 0x01);
    EXPECT_TRUE(query(3).empty());
    EXPECT_TRUE(live_adapter().firmware.live_patches[1].active);  // kept in the machine
}

TEST_F(SimFmsg, LivePatchUpdateChecksThePatchAndLogsIt) {
    start();
    const bytes good = patch(NVM_TYPE_SRTLIVEPATCH, 9), foreign = patch(NVM_TYPE_SRTLIVEPATCH, 9, pkgkit::Signer::foreign),
                other_firmware = patch(NVM_TYPE_CRTLIVEPATCH, 9), no_image(300, 0x5A);
    // The length is passed apart from the data so that a case can state one that does not match.
    auto update = [&](uint32_t opcode, uint32_t target, const bytes& data, uint32_t length) {
        return driver_call("a0.f0", "HLVN_LivePatch", "LivePatch",
                           {{"opcode", opcode}, {"fw_target", target}, {"load_type", 2}, {"flags", 0},
                            {"data_length", length}},
                           {{"data", data}});
    };
    // The order matters, as the cases share one adapter. The eighth is the only one that succeeds,
    // and the same patch sent again in the ninth is refused with 9 because it now runs, just as
    // the first case is refused for the secure firmware.
    const struct {
        uint32_t opcode, target;
        const bytes* data;
        int length_delta;
        uint16_t error;  // 0: success
    } cases[] = {
        {1, 2, &good, 0, 9},  // the secure firmware's patch still runs
        {2, 2, &good, 0, 3}, {1, 3, &good, 0, 3}, {1, 1, &good, -1, 8}, {1, 1, &foreign, 0, 6},
        {1, 1, &no_image, 0, 6}, {1, 1, &good, 0, 7},  // a secure firmware patch for the common firmware
        {1, 1, &other_firmware, 0, 0}, {1, 1, &other_firmware, 0, 9},
    };
    const bytes stored_before = nvm().data_of(uint32_t(nvm().find(NVM_TYPE_CRTLIVEPATCH, 0, 0)));
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.opcode) + " " + std::to_string(c.target) + " " + std::to_string(c.error));
        // The sum is made in int so that a delta of -1 gives one byte less than the data.
        const DriverAnswer a = update(c.opcode, c.target, *c.data, uint32_t(int(c.data->size()) + c.length_delta));
        EXPECT_EQ(a.ok, c.error == 0);
        if (!a.ok) {
            EXPECT_EQ(a.error, c.error);
        }
    }
    EXPECT_TRUE(live_adapter().firmware.live_patches[1].active);
    EXPECT_EQ(live_adapter().firmware.live_patches[1].active_version, "1.0.0.9");
    sim::NvmImage image = nvm();
    // The patch ran without being put in NVM.
    EXPECT_EQ(image.data_of(uint32_t(image.find(NVM_TYPE_CRTLIVEPATCH, 0, 0))), stored_before);
    const bytes log = image.data_of(uint32_t(image.find(NVM_TYPE_PKGLOG, 0, 0)));
    // The item may be longer than its text, so the text ends at the first zero byte, or at the end
    // of the item when there is none.
    const std::string text(log.begin(), std::find(log.begin(), log.end(), uint8_t(0)));
    EXPECT_NE(text.find("\tCommon Firmware Live Patch\t1.0.0.9\t"), std::string::npos) << text;
    // One line for nine cases: the eight refused updates are not logged.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1);
}

TEST_F(SimFmsg, FaultRulesFailOrCutOneRequestType) {
    // The third argument ties the rule to a0.f1, so the same request still passes on a0.f0.
    builder.add_fault("fmsg.request", "0x0016", "a0.f1").error = 5;
    sim::FaultRule& cut = builder.add_fault("fmsg.request", "0x0015");
    // The rule's data takes the place of the reply, so the call succeeds with 40 bytes where this
    // request normally answers with 96.
    cut.data = bytes(40, 0xAB);
    start();
    const DriverAnswer failed = send(request(0x0016));
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(failed.error, 5);
    EXPECT_TRUE(send(request(0x0016), "a0.f0").ok);
    const DriverAnswer short_answer = send(request(0x0015));
    ASSERT_TRUE(short_answer.ok);
    EXPECT_EQ(short_answer.number("msg_length"), 40u);
    EXPECT_EQ(short_answer.bytes("hw_msg"), bytes(40, 0xAB));
}

}  // namespace
