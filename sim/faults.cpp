#include "sim/faults.h"

#include <algorithm>
#include <type_traits>

#include "sim/json_fields.h"
#include "sim/machine.h"

using nlohmann::json;

namespace sim {

// The members of a rule's JSON form, listed once for writing, reading and the member table. A member left at
// its default is not written (`times` and `error` always are).
SIM_DESCRIBE(FaultRule) {
    io("call", s.call);
    io.optional("target", s.target, !s.target.empty());
    io.optional("instance", s.instance, !s.instance.empty());
    io.optional("skip", s.skip, s.skip != 0);
    io("times", s.times);
    io("error", s.error);
    io.optional("refuse_vt", s.refuse_vt, !s.refuse_vt.empty());
    io.optional("value", s.value, s.has_value);
    io.optional("data", hex_bytes(s.data), !s.data.empty());
}

namespace {

// Lists the members a describe function names, with the kind of value each takes.
class MemberTable {
public:
    template <typename T>
    void operator()(const char* name, const T&) {
        members_.push_back({name, kind_of(static_cast<const T*>(nullptr))});
    }
    template <typename T, typename P>
    void optional(const char* name, const T& value, P&&) {
        (*this)(name, value);
    }
    std::vector<FaultMember> members() const { return members_; }

private:
    template <typename T>
    static FaultMemberKind kind_of(const T*) {
        return std::is_arithmetic<T>::value ? FaultMemberKind::number : FaultMemberKind::text;
    }
    template <typename T>
    static FaultMemberKind kind_of(const std::vector<T>*) {
        return FaultMemberKind::number_list;
    }
    template <typename V>
    static FaultMemberKind kind_of(const HexBytes<V>*) {
        return FaultMemberKind::text;
    }

    std::vector<FaultMember> members_;
};

}  // namespace

const std::vector<FaultMember>& fault_rule_members() {
    static const std::vector<FaultMember> members = [] {
        MemberTable table;
        FaultRule rule;
        describe(table, rule);
        return table.members();
    }();
    return members;
}

const FaultMember* find_fault_member(const std::string& name) {
    const std::vector<FaultMember>& members = fault_rule_members();
    const auto it = std::find_if(members.begin(), members.end(),
                                 [&](const FaultMember& m) { return name == m.name; });
    return it != members.end() ? &*it : nullptr;
}

json fault_to_json(const FaultRule& r) {
    json j = json::object();
    JsonOut out(j);
    describe(out, r);
    return j;
}

bool fault_from_json(const json& j, FaultRule& r, std::string& error) {
    r = FaultRule();
    if (!j.is_object()) {
        error = "a fault rule is a JSON object, not " + j.dump();
        return false;
    }
    for (const auto& member : j.items()) {
        if (find_fault_member(member.key()) == nullptr) {
            error = "fault rule: unknown member \"" + member.key() + "\"";
            return false;
        }
    }
    if (!j.contains("call") || !j["call"].is_string()) {
        error = "fault rule: \"call\" names the call the rule fails";
        return false;
    }
    try {
        JsonIn in(j);
        describe(in, r);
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
