// The firmware's core dump of one physical adapter: the segments it lists, their bytes and how many of them one
// retrieve answer hands out.
#pragma once

#include <cstdint>
#include <vector>

#include <nlohmann/json.hpp>

namespace sim {

struct CoredumpSegment {
    uint16_t component_id = 0;
    uint16_t segment_id = 0;
    uint16_t max_instances = 1;
    uint8_t version_hi = 0;
    uint8_t version_low = 0;
    uint8_t seg_flags = 0;
    std::vector<uint8_t> data;  // the segment's bytes; when empty, `size` bytes made from the ids
    uint32_t size = 0;
    uint32_t piece = 4096;  // bytes per CoredumpRetrieve answer
};

struct CoredumpState {
    std::vector<CoredumpSegment> segments;
    uint32_t list_piece_entries = 0;  // list entries per CoredumpList answer (0: the whole list in one)
};

// The bytes a retrieval of the segment hands out, in order.
std::vector<uint8_t> coredump_segment_bytes(const CoredumpSegment& segment);

// The JSON forms (sim/json_fields.h): a member missing from the JSON keeps its default.
void to_json(nlohmann::json& j, const CoredumpSegment& value);
void from_json(const nlohmann::json& j, CoredumpSegment& value);
void to_json(nlohmann::json& j, const CoredumpState& value);
void from_json(const nlohmann::json& j, CoredumpState& value);

}  // namespace sim
