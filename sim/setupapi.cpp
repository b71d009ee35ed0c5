// Device enumeration of the simulated machine: one network device per function, in the machine's order.
#include "platform/setupapi.h"

#include <cstdio>
#include <cstring>

#include "platform/system.h"
#include "sim/faults.h"
#include "sim/machine.h"
#include "sim/process_state.h"

namespace platform {

// All 16 bytes are compared, so two texts that differ only in the case of their hex digits give
// equal Guids once parse_guid has read them.
bool Guid::operator==(const Guid& other) const { return std::memcmp(bytes, other.bytes, 16) == 0; }

// Accepts the braced form only: 32 hex digits, four hyphens and two braces make 38 characters.
// Exactly 11 conversions must succeed; the twelfth field, tail, exists so that a character left
// over after the closing brace raises the count to 12 and rejects the text. On failure out keeps
// its old bytes.
bool parse_guid(const std::string& text, Guid& out) {
    unsigned int d1 = 0, d2 = 0, d3 = 0, d4[8] = {0};
    char tail = 0;
    if (text.size() != 38 ||
        std::sscanf(text.c_str(), "{%8x-%4x-%4x-%2x%2x-%2x%2x%2x%2x%2x%2x}%c", &d1, &d2, &d3, &d4[0], &d4[1], &d4[2],
                    &d4[3], &d4[4], &d4[5], &d4[6], &d4[7], &tail) != 11)
        return false;
    // The first three fields are stored with the low byte first, as a Windows GUID lies in memory:
    // a first field of 12345678 becomes 78 56 34 12.
    const uint8_t head[8] = {static_cast<uint8_t>(d1),       static_cast<uint8_t>(d1 >> 8),
                             static_cast<uint8_t>(d1 >> 16), static_cast<uint8_t>(d1 >> 24),
                             static_cast<uint8_t>(d2),       static_cast<uint8_t>(d2 >> 8),
                             static_cast<uint8_t>(d3),       static_cast<uint8_t>(d3 >> 8)};
    std::memcpy(out.bytes, head, 8);
    // The last eight bytes stay in the order in which the text gives them.
    for (int i = 0; i < 8; ++i) out.bytes[8 + i] = static_cast<uint8_t>(d4[i]);
    return true;
}

// Undoes the byte order of parse_guid: bytes 3 to 0, then 5 and 4, then 7 and 6, and the rest in
// sequence. The result is 38 characters in upper case, so with its terminator it fits the 40-byte
// buffer.
std::string guid_to_string(const Guid& g) {
    char text[40];
    const uint8_t* b = g.bytes;
    std::snprintf(text, sizeof text, "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}", b[3], b[2],
                  b[1], b[0], b[5], b[4], b[7], b[6], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
    return text;
}

namespace {

// The name is both the key into a function's properties and the subject that a fault rule can
// match. An unknown property gives an empty name, which the caller answers with
// ERROR_INVALID_DATA.
const char* property_name(uint32_t property) {
    switch (property) {
        case SPDRP_DEVICEDESC: return "DEVICEDESC";
        case SPDRP_SERVICE: return "SERVICE";
        case SPDRP_DRIVER: return "DRIVER";
        case SPDRP_FRIENDLYNAME: return "FRIENDLYNAME";
        case SPDRP_BUSTYPEGUID: return "BUSTYPEGUID";
        case SPDRP_LEGACYBUSTYPE: return "LEGACYBUSTYPE";
        case SPDRP_BUSNUMBER: return "BUSNUMBER";
        case SPDRP_ADDRESS: return "ADDRESS";
        default: return "";
    }
}

// Keeps function ids rather than pointers, so each query looks the function up again in the
// current machine. The ids and their order are fixed when the list is made.
class SimDeviceInfoList : public DeviceInfoList {
public:
    explicit SimDeviceInfoList(std::vector<std::string> ids) : ids_(std::move(ids)) {}

    // The end of the list is checked before the fault rules, because a rule is matched against the
    // id at this index. On success only the index goes into data, and the other queries find their
    // function through it.
    bool enum_device_info(uint32_t index, DeviceInfoData& data) override {
        sim::tick_device_call();
        if (index >= ids_.size()) {
            set_last_error(ERROR_NO_MORE_ITEMS);
            return false;
        }
        sim::FaultRule rule;
        if (sim::take_fault("setupapi.enum", "", ids_[index], &rule)) {
            set_last_error(rule.error);
            return false;
        }
        data.index = index;
        return true;
    }

    // Gives the value as raw bytes with its registry type: REG_BINARY (3) for the bus GUID,
    // REG_DWORD (4) for a number, REG_SZ (1) for text. The order is fault rule, then presence of
    // the property, then size.
    bool get_device_registry_property(const DeviceInfoData& data, uint32_t property, uint32_t& type,
                                      std::vector<uint8_t>& value, uint32_t room) override {
        sim::Function* f = function(data);
        const std::string name = property_name(property);
        sim::FaultRule rule;
        if (f != nullptr && sim::take_fault("setupapi.property", name, f->id, &rule)) {
            set_last_error(rule.error);
            return false;
        }
        if (f == nullptr || name.empty() || !f->properties.contains(name)) {
            set_last_error(ERROR_INVALID_DATA);
            return false;
        }
        // The check for the key has to come first, since the subscript would insert an entry for a
        // missing one and so change the machine.
        const nlohmann::json* it = &f->properties[name];
        value.clear();
        if (name == "BUSTYPEGUID") {
            Guid guid;
            if (!it->is_string() || !parse_guid(it->get<std::string>(), guid)) {
                set_last_error(ERROR_INVALID_DATA);
                return false;
            }
            value.assign(guid.bytes, guid.bytes + 16);
            type = 3;
        } else if (it->is_number()) {
            // Numbers go out as four bytes with the low byte first: 258 becomes 02 01 00 00.
            const uint32_t v = it->get<uint32_t>();
            value = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                     static_cast<uint8_t>(v >> 24)};
            type = 4;
        } else {
            const std::string text = it->get<std::string>();
            value.assign(text.begin(), text.end());
            // The terminating zero counts towards the size, so a text of three characters needs
            // room for four bytes.
            value.push_back(0);
            type = 1;
        }
        // On this failure value is emptied, but type has already been written.
        if (value.size() > room) {
            value.clear();
            set_last_error(ERROR_INSUFFICIENT_BUFFER);
            return false;
        }
        return true;
    }

    bool get_device_instance_id(const DeviceInfoData& data, std::string& id, uint32_t room) override {
        sim::Function* f = function(data);
        sim::FaultRule rule;
        if (f == nullptr || sim::take_fault("setupapi.instance_id", "", f->id, &rule)) {
            // For an unknown device the fault rules were not consulted and rule holds no error of
            // theirs, so the code is chosen by the same null test.
            set_last_error(f == nullptr ? ERROR_INVALID_DATA : rule.error);
            return false;
        }
        // room includes the terminator: an id of 10 characters needs 11. id is written only on
        // success.
        if (f->instance_id.size() + 1 > room) {
            set_last_error(ERROR_INSUFFICIENT_BUFFER);
            return false;
        }
        id = f->instance_id;
        return true;
    }

private:
    // Null when the index lies outside the list or the machine has no such function; callers test
    // for it before they use the result.
    sim::Function* function(const DeviceInfoData& data) {
        return data.index < ids_.size() ? sim::current_machine().find_function(ids_[data.index]) : nullptr;
    }
    std::vector<std::string> ids_;
};

}  // namespace

// Null means that a fault rule refused the call. A class other than the network class still gives
// a list, only an empty one, whose first enumeration ends with ERROR_NO_MORE_ITEMS.
std::unique_ptr<DeviceInfoList> setup_get_class_devs(const Guid& class_guid, uint32_t flags) {
    sim::FaultRule rule;
    if (sim::take_fault("setupapi.class_devs", "", "", &rule)) {
        set_last_error(rule.error);
        return nullptr;
    }
    Guid net;
    parse_guid(GUID_DEVCLASS_NET_TEXT, net);
    std::vector<std::string> ids;
    if (class_guid == net)
        for (const sim::Function& f : sim::current_machine().functions) ids.push_back(f.id);
    return std::unique_ptr<DeviceInfoList>(new SimDeviceInfoList(ids));
}

}  // namespace platform
