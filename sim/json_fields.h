// The JSON form of the machine's state: each type lists its members once, in a `describe(io, object)` function
// that both directions run. JsonOut writes every member; JsonIn reads the members present and leaves a missing
// or null one at its default. Types with a describe function get nlohmann's to_json/from_json from it, so that
// they nest in each other and in vectors.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "sim/hex.h"

namespace sim {

// Members with an encoding of their own: bytes as hexadecimal text, registers as an object keyed "0x%08x".
template <typename V>
struct HexBytes {
    V& bytes;
};
template <typename V>
HexBytes<V> hex_bytes(V& bytes) {
    return {bytes};
}
template <typename M>
struct RegisterMap {
    M& map;
};
template <typename M>
RegisterMap<M> register_map(M& map) {
    return {map};
}

// `describe` for `Type`, with one body for the const object (writing) and the other (reading).
#define SIM_DESCRIBE(Type)                   \
    template <typename Io, typename S>       \
    std::enable_if_t<std::is_same<std::remove_const_t<S>, Type>::value> describe(Io& io, S& s)

class JsonOut {
public:
    explicit JsonOut(nlohmann::json& j) : j_(j) {}

    template <typename T>
    void operator()(const char* name, const T& value) {
        j_[name] = encode(value);
    }
    // A member written only when `present` holds.
    template <typename T>
    void optional(const char* name, const T& value, bool present) {
        if (present) (*this)(name, value);
    }

private:
    template <typename T>
    static nlohmann::json encode(const T& value) {
        return value;
    }
    template <typename V>
    static nlohmann::json encode(const HexBytes<V>& h) {
        return to_hex(h.bytes);
    }
    template <typename M>
    static nlohmann::json encode(const RegisterMap<M>& r) {
        nlohmann::json j = nlohmann::json::object();
        for (const auto& reg : r.map) {
            char key[16];
            std::snprintf(key, sizeof key, "0x%08x", reg.first);
            j[key] = reg.second;
        }
        return j;
    }
    template <typename T, size_t N>
    static nlohmann::json encode(const T (&values)[N]) {
        nlohmann::json j = nlohmann::json::array();
        for (const T& v : values) j.push_back(encode(v));
        return j;
    }

    nlohmann::json& j_;
};

// Reading throws std::runtime_error, naming the member, for a member whose value is not what its type or encoding
// needs.
class JsonIn {
public:
    explicit JsonIn(const nlohmann::json& j) : j_(j) {}

    template <typename T>
    void operator()(const char* name, T&& value) {
        const auto it = j_.find(name);
        if (it != j_.end() && !it->is_null()) decode(*it, name, value);
    }
    // A member that may be absent; `present` (when it can be set) says whether it was there.
    template <typename T, typename P>
    void optional(const char* name, T&& value, P&& present) {
        const auto it = j_.find(name);
        if (it == j_.end() || it->is_null()) return;
        decode(*it, name, value);
        note(present);
    }

private:
    static void note(bool& present) { present = true; }
    static void note(bool&&) {}

    template <typename T>
    static void decode(const nlohmann::json& j, const char* name, T& value) {
        try {
            j.get_to(value);
        } catch (const nlohmann::json::type_error& e) {
            throw std::runtime_error(std::string(name) + ": " + e.what());
        }
    }
    template <typename V>
    static void decode(const nlohmann::json& j, const char* name, HexBytes<V>& h) {
        if (!j.is_string() || !from_hex(j.get<std::string>(), h.bytes))
            throw std::runtime_error(std::string(name) + " is not hexadecimal");
    }
    template <typename M>
    static void decode(const nlohmann::json& j, const char*, RegisterMap<M>& r) {
        if (!j.is_object()) return;
        r.map.clear();
        for (const auto& reg : j.items())
            r.map[static_cast<uint32_t>(std::strtoul(reg.key().c_str(), nullptr, 0))] = reg.value().get<uint32_t>();
    }
    // Up to N elements of an array; the rest keep their defaults.
    template <typename T, size_t N>
    static void decode(const nlohmann::json& j, const char* name, T (&values)[N]) {
        if (!j.is_array()) return;
        for (size_t i = 0; i < N && i < j.size(); ++i) decode(j[i], name, values[i]);
    }

    const nlohmann::json& j_;
};

// nlohmann's conversions of a described type, defined next to its describe function.
#define SIM_JSON_CONVERSIONS(Type)                                       \
    void to_json(nlohmann::json& j, const Type& value) {                  \
        j = nlohmann::json::object();                                     \
        JsonOut out(j);                                                   \
        describe(out, value);                                             \
    }                                                                     \
    void from_json(const nlohmann::json& j, Type& value) {                \
        if (!j.is_object()) return;                                       \
        JsonIn in(j);                                                     \
        describe(in, value);                                              \
    }

}  // namespace sim
