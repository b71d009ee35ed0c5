// The simulated firmware's live patches. Each firmware target (1 and 2) keeps its patch in NVM, as the item of
// the target's live-patch type, and the patch running now. A patch is a signed image with a trailer that names
// the item type it patches and its version. The running patch is lost when the firmware restarts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/driver_call.h"

namespace sim {

// Answer layout of the live-patch query (80 bytes): the running patch's version text at 8 and the NVM patch's
// at 40 (32 bytes each, NUL padded), the flags at 72 (bit 0 a patch in NVM, bit 1 a patch running).
constexpr size_t LIVE_PATCH_ACTIVE_VERSION_AT = 8;
constexpr size_t LIVE_PATCH_NVM_VERSION_AT = 40;
constexpr size_t LIVE_PATCH_VERSION_ROOM = 32;
constexpr size_t LIVE_PATCH_FLAGS_AT = 72;

// Request 0x00BE: fills `resp` (already sized) for the target at byte 16 of `req`; false with the driver error.
bool answer_live_patch_query(DriverCall& c, const std::vector<uint8_t>& req, std::vector<uint8_t>& resp);
// Request 0x00BF: operation at 16 (1 activate the NVM patch, 2 deactivate), target at 17. The request itself
// always passes; a refusal is the firmware's reply in `resp` (already sized, 16 bytes): the error code at 0 and
// the refusal (the command error) at 14.
constexpr uint16_t LIVE_PATCH_REPLY_REFUSED = 0x0001;
constexpr size_t LIVE_PATCH_COMMAND_ERROR_AT = 14;
void answer_live_patch_operation(DriverCall& c, const std::vector<uint8_t>& req, std::vector<uint8_t>& resp);

// Takes in a patch load whose log line and record the adapter's NVM holds when the process that loaded it
// stopped before writing the firmware state: the patch runs. True when the state changed.
bool recover_committed_live_patch(const std::string& machine_dir, Adapter& adapter);

// What a firmware restart (reset, reboot, cold boot) does to the live patches: none runs any more.
void drop_running_live_patches(FirmwareState& state);

// The firmware's authentication of a patch image: its signature is valid.
bool live_patch_authentic(const std::vector<uint8_t>& image);

// What the trailer of a patch image says.
struct LivePatchTrailer {
    uint16_t patch_type = 0;  // the NVM item type the patch is for
    std::string version;      // "a.b.c.d"
};
// False when the image has no trailer.
bool read_live_patch_trailer(const std::vector<uint8_t>& image, LivePatchTrailer& out);

}  // namespace sim
