#include "sim/faults.h"

#include "sim/machine.h"

using nlohmann::json;

namespace sim {

json fault_to_json(const FaultRule& r) {
    json j = {{"call", r.call}};
    if (!r.target.empty()) j["target"] = r.target;
    if (!r.instance.empty()) j["instance"] = r.instance;
    if (r.skip != 0) j["skip"] = r.skip;
    j["times"] = r.times;
    j["error"] = r.error;
    if (!r.refuse_vt.empty()) j["refuse_vt"] = r.refuse_vt;
    if (r.has_value) j["value"] = r.value;
    if (!r.data.empty()) {
        static const char digits[] = "0123456789abcdef";
        std::string hex;
        for (uint8_t b : r.data) {
            hex += digits[b >> 4];
            hex += digits[b & 15];
        }
        j["data"] = hex;
    }
    return j;
}

bool fault_from_json(const json& j, FaultRule& r, std::string& error) {
    try {
        r = FaultRule();
        r.call = j.at("call").get<std::string>();
        r.target = j.value("target", std::string());
        r.instance = j.value("instance", std::string());
        r.skip = j.value("skip", 0);
        r.times = j.value("times", -1);
        r.error = j.value("error", 1u);
        r.refuse_vt = j.value("refuse_vt", std::vector<uint16_t>());
        r.has_value = j.contains("value");
        r.value = j.value("value", 0u);
        const std::string hex = j.value("data", std::string());
        for (size_t i = 0; i + 1 < hex.size(); i += 2)
            r.data.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
        if (hex.size() % 2 != 0) {
            error = "fault data must be pairs of hex digits";
            return false;
        }
    } catch (const std::exception& e) {
        error = std::string("fault rule: ") + e.what();
        return false;
    }
    return true;
}

bool take_fault(const std::string& call, const std::string& target, const std::string& instance, FaultRule* out) {
    Machine& m = current_machine();
    for (size_t i = 0; i < m.faults.size(); ++i) {
        FaultRule& r = m.faults[i];
        if (r.call != call) continue;
        if (!r.target.empty() && r.target != target) continue;
        if (!r.instance.empty() && r.instance != instance) continue;
        if (r.times == 0) continue;
        if (r.skip > 0) {
            --r.skip;
            persist_faults();
            return false;
        }
        if (out != nullptr) *out = r;
        if (r.times > 0) {
            --r.times;
            if (r.times == 0) m.faults.erase(m.faults.begin() + static_cast<long>(i));
            persist_faults();
        }
        return true;
    }
    return false;
}

}  // namespace sim
