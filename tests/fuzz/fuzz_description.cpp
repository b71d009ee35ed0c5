// Fuzz target: bytes as a package builder description: the kit's description reader, its layouts and the
// changes of "break". A description it cannot build must end in its std::runtime_error (or the JSON library's
// exceptions), never in a fault.
#include <cstddef>
#include <cstdint>
#include <exception>

#include "pkgkit/description.h"

namespace {

using nlohmann::json;

// Sizes are the caller's to choose, and a large one only asks the allocator for memory; they are kept small here
// so that the run spends its time on the reader. A "file" source reads the host's files and is left out.
constexpr int64_t SIZE_LIMIT = 1024;

bool within_limits(const json& j) {
    if (j.is_object()) {
        for (auto it = j.begin(); it != j.end(); ++it) {
            if (it.key() == "file") return false;
            static const char* const sizes[] = {"size",      "payload_size", "block_offset", "trailer_length",
                                                "first_offset", "part_one",  "part_two",     "rw_room", "units"};
            for (const char* name : sizes)
                if (it.key() == name && it.value().is_number_integer() &&
                    (it.value().is_number_unsigned() ? it.value().get<uint64_t>() > uint64_t(SIZE_LIMIT)
                                                     : it.value().get<int64_t>() > SIZE_LIMIT))
                    return false;
            if (!within_limits(it.value())) return false;
        }
    } else if (j.is_array()) {
        for (const json& e : j)
            if (!within_limits(e)) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const json desc = json::parse(data, data + size, nullptr, false);
    if (desc.is_discarded() || !within_limits(desc)) return 0;
    try {
        (void)pkgkit::build_from_description(desc);
    } catch (const std::exception&) {
        // A refused description: what the builder prints as its message.
    }
    return 0;
}
