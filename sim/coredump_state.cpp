#include "sim/coredump_state.h"

#include "sim/json_fields.h"

namespace sim {

std::vector<uint8_t> coredump_segment_bytes(const CoredumpSegment& s) {
    if (!s.data.empty() || s.size == 0) return s.data;
    std::vector<uint8_t> bytes(s.size);
    for (uint32_t i = 0; i < s.size; ++i)
        bytes[i] = static_cast<uint8_t>(i * 31u + s.component_id * 7u + s.segment_id + (i >> 8));
    return bytes;
}

SIM_DESCRIBE(CoredumpSegment) {
    io("component_id", s.component_id);
    io("segment_id", s.segment_id);
    io("max_instances", s.max_instances);
    io("version_hi", s.version_hi);
    io("version_low", s.version_low);
    io("seg_flags", s.seg_flags);
    io("data", hex_bytes(s.data));
    io("size", s.size);
    io("piece", s.piece);
}

SIM_DESCRIBE(CoredumpState) {
    io("segments", s.segments);
    io("list_piece_entries", s.list_piece_entries);
}

SIM_JSON_CONVERSIONS(CoredumpSegment)
SIM_JSON_CONVERSIONS(CoredumpState)

}  // namespace sim
