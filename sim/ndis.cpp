// The driver's device objects: "\\.\Global\<NetCfgInstanceId>" of each function whose driver is loaded.
#include "platform/ndis.h"

#include <cstdio>

#include "platform/system.h"
#include "sim/faults.h"
#include "sim/machine.h"
#include "sim/process_state.h"

namespace platform {

namespace {

// Stores the value little-endian and grows the buffer with zeros if it is too short, so an answer
// built on an empty vector is 4 bytes long: 0x12345678 becomes 78 56 34 12.
void put32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    if (out.size() < at + 4) out.resize(at + 4, 0);
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Keeps the function's id instead of a pointer to it and looks the function up on each call,
// because the machine's objects may be replaced between calls.
class SimDeviceObject : public DeviceObject {
public:
    explicit SimDeviceObject(std::string function_id) : id_(std::move(function_id)) {}

    bool device_io_control(uint32_t code, const std::vector<uint8_t>& in, std::vector<uint8_t>& out,
                           uint32_t out_room) override {
        sim::tick_device_call();
        out.clear();
        sim::Function* f = sim::current_machine().find_function(id_);
        // The query's input begins with the OID in four little-endian bytes, so anything shorter
        // is refused before it is read.
        if (f == nullptr || code != IOCTL_NDIS_QUERY_GLOBAL_STATS || in.size() < 4) {
            set_last_error(87);  // ERROR_INVALID_PARAMETER
            return false;
        }
        const uint32_t oid = static_cast<uint32_t>(in[0]) | static_cast<uint32_t>(in[1]) << 8 |
                             static_cast<uint32_t>(in[2]) << 16 | static_cast<uint32_t>(in[3]) << 24;
        char target[16];
        std::snprintf(target, sizeof target, "0x%08x", oid);
        sim::FaultRule rule;
        if (sim::take_fault("ndis.query", target, id_, &rule)) {
            // A rule without data fails the query with its own error. A rule with data replaces
            // the answer, even for an OID that answer() does not support.
            if (rule.data.empty()) {
                set_last_error(rule.error);
                return false;
            }
            out = rule.data;  // a short or long answer
        } else if (!answer(*f, oid, out)) {
            set_last_error(0x32);  // ERROR_NOT_SUPPORTED
            return false;
        }
        // Applies to injected answers as well. An answer that does not fit is dropped whole, not
        // cut to the room.
        if (out.size() > out_room) {
            out.clear();
            set_last_error(ERROR_INSUFFICIENT_BUFFER);
            return false;
        }
        return true;
    }

private:
    static bool answer(const sim::Function& f, uint32_t oid, std::vector<uint8_t>& out) {
        const sim::NdisFacts& n = f.ndis;
        switch (oid) {
            case OID_802_3_CURRENT_ADDRESS: out = n.current_mac; return true;
            case OID_802_3_PERMANENT_ADDRESS: out = n.permanent_mac; return true;
            case OID_GEN_DRIVER_VERSION:
                out = {static_cast<uint8_t>(n.driver_version), static_cast<uint8_t>(n.driver_version >> 8)};
                return true;
            case OID_GEN_MEDIA_CONNECT_STATUS: put32(out, 0, n.media_connect_status); return true;
            case OID_GEN_PHYSICAL_MEDIUM_EX: put32(out, 0, n.physical_medium); return true;
            case OID_GEN_LINK_SPEED: put32(out, 0, n.link_speed); return true;
            case OID_GEN_MAXIMUM_FRAME_SIZE: put32(out, 0, n.max_frame_size); return true;
            case OID_GEN_LINK_STATE: {
                out.assign(LINK_STATE_SIZE, 0);
                put32(out, LINK_STATE_MEDIA_CONNECT_STATE_OFFSET, n.media_connect_status == 0 ? 1 : 2);
                put32(out, LINK_STATE_MEDIA_DUPLEX_STATE_OFFSET, n.duplex);
                // The speed is in units of 100 bit/s and is widened before the multiplication:
                // 100,000,000 units are 10,000,000,000 bit/s, which no longer fits 32 bits and is
                // stored as low word 1410065408 and high word 2.
                const uint64_t bits = static_cast<uint64_t>(n.link_speed) * 100;
                put32(out, LINK_STATE_XMIT_LINK_SPEED_OFFSET, static_cast<uint32_t>(bits));
                put32(out, LINK_STATE_XMIT_LINK_SPEED_OFFSET + 4, static_cast<uint32_t>(bits >> 32));
                put32(out, LINK_STATE_RCV_LINK_SPEED_OFFSET, static_cast<uint32_t>(bits));
                put32(out, LINK_STATE_RCV_LINK_SPEED_OFFSET + 4, static_cast<uint32_t>(bits >> 32));
                return true;
            }
            case OID_GEN_PCI_DEVICE_CUSTOM_PROPERTIES:
                out.assign(PCI_CUSTOM_PROPERTIES_SIZE, 0);
                put32(out, PCI_CUSTOM_CURRENT_LINK_SPEED_OFFSET, n.pcie_link_speed);
                put32(out, PCI_CUSTOM_CURRENT_LINK_WIDTH_OFFSET, n.pcie_link_width);
                return true;
            default: return false;
        }
    }

    std::string id_;
};

}  // namespace

std::unique_ptr<DeviceObject> create_file(const std::string& path, uint32_t access, uint32_t share,
                                          uint32_t disposition, uint32_t attributes) {
    sim::tick_device_call();
    for (const sim::Function& f : sim::current_machine().functions) {
        // A function with no NetCfgInstanceId is skipped, since its path would be the bare prefix
        // and an open of that prefix would match it.
        if (f.net_cfg_id.empty() || path != "\\\\.\\Global\\" + f.net_cfg_id) continue;
        sim::FaultRule rule;
        // Asked before the driver check, so a rule can also fail the open of a function whose
        // driver is not loaded. Without a rule, such a function gives the same error as an unknown
        // path.
        if (sim::take_fault("ndis.open", "", f.id, &rule)) {
            set_last_error(rule.error);
            return nullptr;
        }
        if (!f.driver_loaded) break;
        return std::unique_ptr<DeviceObject>(new SimDeviceObject(f.id));
    }
    set_last_error(ERROR_FILE_NOT_FOUND);
    return nullptr;
}

}  // namespace platform
