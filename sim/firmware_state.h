// The simulated firmware's state of one physical adapter that its status, reset, health, image-sync, clock and
// install methods answer from. Kept in the machine description and rewritten whole when a method changes it.
#pragma once

#include <cstdint>

#include <nlohmann/json.hpp>

namespace sim {

// What InstallUpdate answers.
struct InstallOutcome {
    uint8_t result = 0;  // 0 success
    uint8_t problem_item = 0;
    uint8_t reset_required = 0;
    uint32_t installed_items_0 = 0, installed_items_1 = 0;
};

// The firmware clock as SetFwTime last set it.
struct FirmwareTime {
    bool set = false;
    uint16_t time_zone = 0, year = 0;
    uint8_t month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
};

struct FirmwareState {
    uint8_t pending_reset_type = 0;  // QueryFwStatus: 0 none, 1 device reset, 2 reboot, 3 cold boot
    uint32_t health_status = 0;      // GetFwHealthStatus
    uint32_t sync_status = 0;        // SyncFwImages answers it and clears the image-mismatch health bits
    uint32_t reset_count = 0;        // HLVN_FwResetState.fw_reset_cnt; ResetFw advances it
    uint32_t normal_func_wait_period = 30;        // units of 100 ms
    uint32_t max_bailout_time_after_reset = 600;  // units of 100 ms
    uint32_t flush_count = 0;  // FlushNvm calls
    uint32_t last_reset_flag = 0;
    uint16_t func_cfg_flags = 0;          // the flags word of the function configuration request (0x0016)
    uint32_t supported_speeds = 0x0148;   // HLVN_PhyConfig SupportedSpeeds (1G, 10G, 25G)
    uint32_t supported_pam4_speeds = 0;   // HLVN_PhyConfig SupportedPam4Speeds
    InstallOutcome install;
    FirmwareTime time;
};

// Health bits that say a redundant image differs from its primary.
constexpr uint32_t HEALTH_IMAGE_MISMATCH_BITS = 0x1E2A;

// Reads a member of a JSON object into `out` when it is present and not null.
template <typename T>
void take_json_field(const nlohmann::json& j, const char* name, T& out) {
    const auto it = j.find(name);
    if (it != j.end() && !it->is_null()) out = it->template get<T>();
}

nlohmann::json firmware_to_json(const FirmwareState& state);
void firmware_from_json(const nlohmann::json& j, FirmwareState& state);

}  // namespace sim
