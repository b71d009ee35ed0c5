// FmsgPt: the firmware's request/response interface. Each request is a 16-byte header (u16 request type at 0)
// and a body; each answer starts with u16 error code, u16 request type, u16 sequence number and u16 length.
#include <cstdio>

#include "sim/driver_call.h"
#include "sim/faults.h"
#include "sim/live_patch.h"
#include "sim/reset_machine.h"
#include "sim/wmi_driver.h"

namespace sim {

namespace {

constexpr size_t REQUEST_HEADER = 16;

void put16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    put16(b, at, v & 0xFFFF);
    put16(b, at + 2, v >> 16);
}
uint16_t le16(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}

// The function's position among its adapter's functions: its port.
uint16_t port_of(const DriverCall& c) {
    uint16_t n = 0;
    for (const Function& f : current_machine().functions) {
        if (&f == &c.function) return n;
        if (f.adapter == c.adapter.id) ++n;
    }
    return 0;
}

// Synchronous Ethernet configuration (only on firmware whose capability byte 88 has bit 7): body byte 16 says
// which of the profile (17), primary (18) and secondary (19) clock states it sets; only those change. A profile
// other than 25 MHz (1), a state other than 0 or 1, or a clock output enabled while no profile is configured is
// refused and changes nothing.
bool configure_synce(DriverCall& c, const std::vector<uint8_t>& req) {
    const uint8_t enables = req[16];
    if ((enables & ~0x07u) != 0) return c.fail(DRIVER_ERROR_INVALID_PARAMETER);
    SynceSettings next = c.function.firmware.synce;
    if (enables & 0x01) {
        if (req[17] != 1) return c.fail(DRIVER_ERROR_INVALID_PARAMETER);
        next.frequency_profile = req[17];
    }
    for (int clock = 0; clock < 2; ++clock) {
        if (!(enables & (0x02 << clock))) continue;
        const uint8_t state = req[18 + clock];
        if (state > 1) return c.fail(DRIVER_ERROR_INVALID_PARAMETER);
        next.clock_states = static_cast<uint8_t>(state ? (next.clock_states | (1u << clock))
                                                       : (next.clock_states & ~(1u << clock)));
    }
    if (next.clock_states != 0 && next.frequency_profile == 0) return c.fail(DRIVER_ERROR_INVALID_PARAMETER);
    c.function.firmware.synce = next;
    persist_description();
    return true;
}

// The function of the adapter at `port` (the calling function when there is none).
const Function& function_at_port(const DriverCall& c, uint16_t port) {
    uint16_t n = 0;
    for (const Function& f : current_machine().functions) {
        if (f.adapter != c.adapter.id) continue;
        if (n++ == port) return f;
    }
    return c.function;
}

// The answer to one request, or false with the driver's error.
bool answer(DriverCall& c, const std::vector<uint8_t>& req, std::vector<uint8_t>& resp) {
    FirmwareState& fw = c.adapter.firmware;
    const uint16_t type = le16(req, 0);
    auto sized = [&](size_t n) {
        resp.assign(n, 0);
        put16(resp, 2, type);
        put16(resp, 4, le16(req, 4));
        put16(resp, 6, static_cast<uint32_t>(n));
    };
    switch (type) {
    case 0x000C:  // error-recovery configuration
        sized(208);
        put32(resp, 200, fw.error_recovery_address);
        return true;
    case 0x0015:  // function capabilities
        sized(96);
        put16(resp, 10, port_of(c));
        put32(resp, 12, fw.capability_flags);
        put32(resp, 80, fw.capability_ext_flags);
        resp[88] = fw.capability_clock_flags;
        return true;
    case 0x0016:  // function configuration
        sized(112);
        put16(resp, 14, fw.config_flags);
        put16(resp, 74, registered_vfs_now(c.adapter, c.function));
        return true;
    case 0x0027:  // PHY configuration of the port at 16; byte 36 = 1 refuses the PRBS test
        sized(104);
        put16(resp, 16, le16(req, 16));
        resp[36] = function_at_port(c, le16(req, 16)).firmware.prbs_refused ? 1 : 0;
        return true;
    case 0x00BE:  // live-patch query of the target at 16
        sized(80);
        return answer_live_patch_query(c, req, resp);
    case 0x00BF:  // live-patch operation
        if (req.size() < 32) return c.fail(DRIVER_ERROR_INVALID_PARAMETER);
        sized(16);
        answer_live_patch_operation(c, req, resp);
        return true;
    case 0x01AB:  // synchronous Ethernet configuration
        if (!(fw.capability_clock_flags & 0x80)) return c.fail(DRIVER_ERROR_NOT_SUPPORTED);
        if (!configure_synce(c, req)) return false;
        sized(16);
        return true;
    case 0x01AC:  // synchronous Ethernet query: profile at 8, clock states at 9
        if (!(fw.capability_clock_flags & 0x80)) return c.fail(DRIVER_ERROR_NOT_SUPPORTED);
        sized(16);
        resp[8] = c.function.firmware.synce.frequency_profile;
        resp[9] = c.function.firmware.synce.clock_states;
        return true;
    case 0xFF1D:  // crash-dump time
        sized(64);
        put32(resp, 16, fw.crash_dump_time);
        return true;
    default:
        return c.fail(DRIVER_ERROR_NOT_SUPPORTED);
    }
}

bool fmsg_pt(DriverCall& c) {
    std::vector<uint8_t> req = c.in->bytes("hw_msg");
    const uint32_t length = c.in->number("msg_length");
    if (req.size() > length) req.resize(length);
    if (req.size() < REQUEST_HEADER + 8) return c.fail(DRIVER_ERROR_INVALID_PARAMETER);
    if (!firmware_answers(c.adapter, c.function)) return c.fail(DRIVER_ERROR_BUSY);
    char target[8];
    std::snprintf(target, sizeof target, "0x%04x", le16(req, 0));
    FaultRule rule;
    std::vector<uint8_t> resp;
    if (take_fault("fmsg.request", target, c.function.id, &rule)) {
        if (rule.data.empty()) return c.fail(static_cast<uint16_t>(rule.error));
        resp = rule.data;  // a short or long answer
    } else if (!answer(c, req, resp)) {
        return false;
    }
    c.out.set_number("msg_length", static_cast<uint32_t>(resp.size()));
    c.out.set_bytes("hw_msg", resp);
    return true;
}

}  // namespace

const DriverMethodTable& fmsg_driver_methods() {
    static const DriverMethodTable table = {{"HLVN_HwDeviceAccess.FmsgPt", fmsg_pt}};
    return table;
}

}  // namespace sim
