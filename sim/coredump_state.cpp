#include "sim/coredump_state.h"

#include "sim/firmware_state.h"
#include "sim/hex.h"

using nlohmann::json;

namespace sim {

std::vector<uint8_t> coredump_segment_bytes(const CoredumpSegment& s) {
    if (!s.data.empty() || s.size == 0) return s.data;
    std::vector<uint8_t> bytes(s.size);
    for (uint32_t i = 0; i < s.size; ++i)
        bytes[i] = static_cast<uint8_t>(i * 31u + s.component_id * 7u + s.segment_id + (i >> 8));
    return bytes;
}

json coredump_to_json(const CoredumpState& state) {
    json segments = json::array();
    for (const CoredumpSegment& s : state.segments)
        segments.push_back({{"component_id", s.component_id},
                            {"segment_id", s.segment_id},
                            {"max_instances", s.max_instances},
                            {"version_hi", s.version_hi},
                            {"version_low", s.version_low},
                            {"seg_flags", s.seg_flags},
                            {"data", to_hex(s.data)},
                            {"size", s.size},
                            {"piece", s.piece}});
    return {{"segments", segments}, {"list_piece_entries", state.list_piece_entries}};
}

void coredump_from_json(const json& j, CoredumpState& state) {
    state = CoredumpState();
    take_json_field(j, "list_piece_entries", state.list_piece_entries);
    for (const json& js : j.value("segments", json::array())) {
        CoredumpSegment s;
        take_json_field(js, "component_id", s.component_id);
        take_json_field(js, "segment_id", s.segment_id);
        take_json_field(js, "max_instances", s.max_instances);
        take_json_field(js, "version_hi", s.version_hi);
        take_json_field(js, "version_low", s.version_low);
        take_json_field(js, "seg_flags", s.seg_flags);
        take_json_field(js, "size", s.size);
        take_json_field(js, "piece", s.piece);
        std::string hex;
        take_json_field(js, "data", hex);
        if (!from_hex(hex, s.data)) s.data.clear();
        state.segments.push_back(s);
    }
}

}  // namespace sim
