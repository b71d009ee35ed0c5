// The firmware's core dump methods: the segment list in pieces, a segment prepared, then handed out in pieces.
#include <algorithm>

#include "common/byte_order.h"
#include "sim/driver_call.h"
#include "sim/faults.h"
#include "sim/process_state.h"
#include "sim/reset_machine.h"
#include "sim/wmi_driver.h"

namespace sim {

namespace {

// Nine bytes of each entry are filled; the remaining seven stay zero from the list's initial fill.
constexpr size_t LIST_ENTRY_SIZE = 16;

std::vector<uint8_t> segment_list(const CoredumpState& state) {
    std::vector<uint8_t> list(state.segments.size() * LIST_ENTRY_SIZE, 0);
    for (size_t i = 0; i < state.segments.size(); ++i) {
        const CoredumpSegment& s = state.segments[i];
        // Entries lie back to back in segment order, so the second one starts at byte 16.
        uint8_t* e = list.data() + i * LIST_ENTRY_SIZE;
        put_le16_at(e, s.component_id);
        put_le16_at(e + 2, s.segment_id);
        put_le16_at(e + 4, s.max_instances);
        e[6] = s.version_hi;
        e[7] = s.version_low;
        e[8] = s.seg_flags;
    }
    return list;
}

// Piece `seq` of `bytes` cut into pieces of `size` (at least one piece, possibly empty). With `endless` the
// firmware hands the pieces out again and again and always says that more follow.
bool answer_piece(DriverCall& c, const std::vector<uint8_t>& bytes, size_t size, uint32_t seq, bool endless) {
    // A size of 0 would divide by zero below; it occurs when an empty list is asked for as one
    // piece.
    size = std::max<size_t>(size, 1);
    const size_t count = std::max<size_t>((bytes.size() + size - 1) / size, 1);
    if (seq >= count && !endless) return c.fail(DRIVER_ERROR_INVALID_PARAMETER);
    // With 40 bytes in pieces of 16 there are three: piece 2 covers bytes 32 to 39, has length 8
    // and clears the flag. Piece 3 is an error, or with endless wraps round to piece 0.
    const size_t start = (seq % count) * size;
    const size_t end = std::min(bytes.size(), start + size);
    const std::vector<uint8_t> piece(bytes.begin() + static_cast<std::ptrdiff_t>(std::min(start, bytes.size())),
                                     bytes.begin() + static_cast<std::ptrdiff_t>(end));
    c.out.set_number("flags", endless || seq + 1 < count ? 1 : 0);
    c.out.set_number("length", static_cast<uint32_t>(piece.size()));
    c.out.set_bytes("buffer", piece);
    return true;
}

bool coredump_list(DriverCall& c) {
    if (!firmware_answers(c.adapter, c.function)) return c.fail(DRIVER_ERROR_BUSY);
    const CoredumpState& state = c.adapter.coredump;
    const std::vector<uint8_t> list = segment_list(state);
    c.out.set_number("total_segments", static_cast<uint32_t>(state.segments.size()));
    // A setting of 0 sends the whole list at once; 3 gives pieces of 48 bytes, so an entry is
    // never split.
    const size_t piece = state.list_piece_entries != 0 ? state.list_piece_entries * LIST_ENTRY_SIZE : list.size();
    const bool endless = take_fault("coredump.list", "", c.function.id);
    return answer_piece(c, list, piece, static_cast<uint32_t>(c.in->number("seq_num")), endless);
}

// Returns a pointer into the adapter's own list, or null if no segment has both ids.
const CoredumpSegment* find_segment(const Adapter& adapter, uint32_t component, uint32_t segment) {
    for (const CoredumpSegment& s : adapter.coredump.segments)
        if (s.component_id == component && s.segment_id == segment) return &s;
    return nullptr;
}

bool coredump_initiate(DriverCall& c) {
    if (!firmware_answers(c.adapter, c.function)) return c.fail(DRIVER_ERROR_BUSY);
    const uint32_t component = c.in->number("component_id");
    const uint32_t segment = c.in->number("segment_id");
    // An unknown segment fails before the assignment, so an earlier preparation stays valid.
    if (find_segment(c.adapter, component, segment) == nullptr) return c.fail(DRIVER_ERROR_NOT_FOUND);
    // Packs both ids into one number: component 1 and segment 2 give 0x00010002. The key is the
    // adapter, so its functions share one prepared segment and a new call replaces it.
    process_state().coredump_prepared[c.adapter.id] = component << 16 | segment;
    return true;
}

// Only the segment the last CoredumpInitiate prepared is handed out.
bool coredump_retrieve(DriverCall& c) {
    if (!firmware_answers(c.adapter, c.function)) return c.fail(DRIVER_ERROR_BUSY);
    const uint32_t component = c.in->number("component_id");
    const uint32_t segment = c.in->number("segment_id");
    const auto prepared = process_state().coredump_prepared.find(c.adapter.id);
    const CoredumpSegment* s = find_segment(c.adapter, component, segment);
    // The shift drops the upper half of a component id, so larger ids are refused before the
    // packed values are compared.
    if (s == nullptr || component > 0xFFFF || prepared == process_state().coredump_prepared.end() ||
        prepared->second != (component << 16 | segment))
        return c.fail(DRIVER_ERROR_INVALID_PARAMETER);
    const bool endless = take_fault("coredump.retrieve", "", c.function.id);
    // The preparation is not used up, so pieces can be fetched repeatedly and in any order.
    return answer_piece(c, coredump_segment_bytes(*s), s->piece, static_cast<uint32_t>(c.in->number("seq_num")),
                        endless);
}

}  // namespace

const DriverMethodTable& coredump_driver_methods() {
    // Built on the first call and kept for the whole run, so the returned reference stays valid.
    // The keys have the form Class.Method.
    static const DriverMethodTable table = {
        {"HLVN_FwCoredump.CoredumpList", coredump_list},
        {"HLVN_FwCoredump.CoredumpInitiate", coredump_initiate},
        {"HLVN_FwCoredump.CoredumpRetrieve", coredump_retrieve},
    };
    return table;
}

}  // namespace sim
