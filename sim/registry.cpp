// The simulated registry: keys of HKEY_LOCAL_MACHINE with typed values, names compared without regard to case.
#include "platform/registry.h"


#include "platform/system.h"
#include "platform/text_codec.h"
#include "sim/faults.h"
#include "sim/hex.h"
#include "sim/machine.h"
#include "sim/machine_lock.h"

namespace platform {

namespace {

std::string join(const std::string& parent, const std::string& path) {
    return parent.empty() ? path : parent + "\\" + path;
}

// The access rights of a key handle that the calls below need.
constexpr uint32_t KEY_QUERY_VALUE = 0x1, KEY_SET_VALUE = 0x2, KEY_CREATE_SUB_KEY = 0x4, KEY_ENUMERATE_SUB_KEYS = 0x8;
constexpr uint32_t ERROR_INVALID_PARAMETER = 87;

class SimRegKey : public RegKey {
public:
    SimRegKey(std::string path, uint32_t access) : path_(std::move(path)), access_(access) {}

    uint32_t open_subkey(const std::string& path, uint32_t access, std::unique_ptr<RegKey>& out) override {
        return open(join(path_, path), access, out);
    }

    static uint32_t open(const std::string& full, uint32_t access, std::unique_ptr<RegKey>& out) {
        sim::FaultRule rule;
        if (sim::take_fault("registry.open", sim::lower(full), "", &rule)) return rule.error;
        sim::RegKeyData* key = sim::current_machine().find_key(full);
        if (key == nullptr) return ERROR_FILE_NOT_FOUND;
        if (key->deny_open) return ERROR_ACCESS_DENIED;
        out.reset(new SimRegKey(key->path, access));
        return ERROR_SUCCESS;
    }

    uint32_t query_value(const std::string& name, uint32_t& type, std::vector<uint8_t>& data, uint32_t room) override {
        const sim::RegValue* value = nullptr;
        const uint32_t error = find_value(name, value);
        if (error != ERROR_SUCCESS) return error;
        type = value->type;
        data.clear();
        if (value->data.is_number()) {
            const uint32_t v = value->data.get<uint32_t>();
            data = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                    static_cast<uint8_t>(v >> 24)};
        } else if (value->data.is_string() && value->type == REG_BINARY) {
            sim::from_hex(value->data.get<std::string>(), data);
        } else if (value->data.is_string()) {
            const std::string text = value->data.get<std::string>();
            data.assign(text.begin(), text.end());
            data.push_back(0);
        }
        if (data.size() > room) {
            data.clear();
            return ERROR_MORE_DATA;
        }
        return ERROR_SUCCESS;
    }

    uint32_t query_value_w(const std::u16string& name, uint32_t& type, std::u16string& text, uint32_t room) override {
        const sim::RegValue* value = nullptr;
        const uint32_t error = find_value(wide_to_ansi(name), value);
        if (error != ERROR_SUCCESS) return error;
        if (!value->data.is_string() || (value->type != REG_SZ && value->type != REG_EXPAND_SZ))
            return ERROR_INVALID_DATA;
        const std::u16string wide = ansi_to_wide(value->data.get<std::string>());
        if ((wide.size() + 1) * 2 > room) return ERROR_MORE_DATA;
        type = value->type;
        text = wide;
        return ERROR_SUCCESS;
    }

    uint32_t query_info_key(uint32_t& subkey_count) override {
        if (!(access_ & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
        subkey_count = static_cast<uint32_t>(sim::current_machine().child_keys(path_).size());
        return ERROR_SUCCESS;
    }

    uint32_t enum_key(uint32_t index, std::u16string& name, uint32_t room) override {
        if (!(access_ & KEY_ENUMERATE_SUB_KEYS)) return ERROR_ACCESS_DENIED;
        sim::Machine& machine = sim::current_machine();
        const std::vector<size_t>& children = machine.child_keys(path_);
        if (index >= children.size()) return ERROR_NO_MORE_ITEMS;
        const std::string& path = machine.registry[children[index]].path;
        const std::u16string child = ansi_to_wide(path.substr(path.rfind('\\') + 1));
        if (child.size() + 1 > room) return ERROR_MORE_DATA;
        name = child;
        return ERROR_SUCCESS;
    }

    uint32_t create_subkey(const std::string& path, std::unique_ptr<RegKey>& out) override {
        if (!(access_ & KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
        return create(join(path_, path), out);
    }

    static uint32_t create(const std::string& full, std::unique_ptr<RegKey>& out) {
        const sim::MachineCall call;
        sim::FaultRule rule;
        if (sim::take_fault("registry.create", sim::lower(full), "", &rule)) return rule.error;
        const bool exists = sim::current_machine().find_key(full) != nullptr;
        sim::RegKeyData& key = sim::current_machine().ensure_key(full);
        out.reset(new SimRegKey(key.path, KEY_ALL_ACCESS));  // what RegCreateKeyExA is asked for
        if (!exists) sim::persist_registry();
        return ERROR_SUCCESS;
    }

    uint32_t set_value(const std::string& name, uint32_t type, const std::vector<uint8_t>& data) override {
        const sim::MachineCall call;
        sim::FaultRule rule;
        if (sim::take_fault("registry.set", name, "", &rule)) return rule.error;
        if (!(access_ & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
        if (type == REG_DWORD && data.size() != 4) return ERROR_INVALID_PARAMETER;
        nlohmann::json value;
        if (type == REG_DWORD)
            value = static_cast<uint32_t>(data[0]) | static_cast<uint32_t>(data[1]) << 8 |
                    static_cast<uint32_t>(data[2]) << 16 | static_cast<uint32_t>(data[3]) << 24;
        else if (type == REG_SZ || type == REG_EXPAND_SZ)
            value = std::string(data.begin(), data.end()).c_str();
        else
            value = sim::to_hex(data);
        if (sim::current_machine().set_reg_value(path_, name, type, value)) sim::persist_registry();
        return ERROR_SUCCESS;
    }

private:
    uint32_t find_value(const std::string& name, const sim::RegValue*& out) {
        if (!(access_ & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
        sim::FaultRule rule;
        if (sim::take_fault("registry.query", name, "", &rule)) return rule.error;
        sim::RegKeyData* key = sim::current_machine().find_key(path_);
        if (key == nullptr) return ERROR_FILE_NOT_FOUND;
        for (const sim::RegValue& v : key->values) {
            if (sim::lower(v.name) == sim::lower(name)) {
                out = &v;
                return ERROR_SUCCESS;
            }
        }
        return ERROR_FILE_NOT_FOUND;
    }

    std::string path_;
    uint32_t access_;
};

}  // namespace

uint32_t reg_open_key(const std::string& path, uint32_t access, std::unique_ptr<RegKey>& out) {
    return SimRegKey::open(path, access, out);
}

uint32_t reg_create_key(const std::string& path, std::unique_ptr<RegKey>& out) { return SimRegKey::create(path, out); }

}  // namespace platform
