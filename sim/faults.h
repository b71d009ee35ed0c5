// Fault rules: failures on demand, as data in the machine folder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace sim {

// A rule answers the matching calls with a failure. `call` names the facility call (see sim/README.md);
// `target` narrows it (a class.method, a property, an OID, a registry path; empty matches all) and `instance`
// to one function id (empty matches all). The first `skip` matching calls pass; then `times` calls fail
// (-1 for ever).
struct FaultRule {
    std::string call;
    std::string target;
    std::string instance;
    int32_t skip = 0;
    int32_t times = -1;
    uint32_t error = 1;                // the error code, last error or driver error the failure reports
    std::vector<uint16_t> refuse_vt;   // wmi.put: value types refused (none listed: every type)
    std::vector<uint8_t> data;         // ndis.query, wmi.answer: the bytes answered instead (short or long)
    bool has_value = false;            // wmi.answer: a number answered instead
    uint32_t value = 0;
};

// The members of a rule's JSON form (sim/README.md), from the one list that reads and writes them, with the kind
// of value each takes.
enum class FaultMemberKind { text, number, number_list };
struct FaultMember {
    const char* name;
    FaultMemberKind kind;
};
const std::vector<FaultMember>& fault_rule_members();
// The member of that name, or null.
const FaultMember* find_fault_member(const std::string& name);

nlohmann::json fault_to_json(const FaultRule& rule);
// False, with a message naming the member at fault, for a rule that is not an object, lacks its call, holds a
// member the table does not list or a value its member cannot take (`data` not hexadecimal).
bool fault_from_json(const nlohmann::json& j, FaultRule& rule, std::string& error);

// Consults the rules of the current machine for one call: true (and the rule) when the call is to fail.
// Counters change and are persisted.
bool take_fault(const std::string& call, const std::string& target, const std::string& instance,
                FaultRule* rule = nullptr);

}  // namespace sim
