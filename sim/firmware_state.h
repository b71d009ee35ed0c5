// The simulated firmware's state of one physical adapter that its status, reset, health, image-sync, clock and
// install methods answer from. Kept in the machine description and rewritten whole when a method changes it.
#pragma once

#include <cstdint>
#include <string>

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

// One firmware that takes live patches: the NVM item type its patch lives in (0: the adapter has no such
// firmware), and the patch running now with its version text. The patch in NVM is that item; the running one
// is lost when the firmware restarts.
struct LivePatchTarget {
    uint16_t nvm_type = 0;
    bool active = false;
    std::string active_version;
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
    uint32_t supported_speeds = 0x0148;   // HLVN_PhyConfig SupportedSpeeds (1G, 10G, 25G)
    uint32_t supported_pam4_speeds = 0;   // HLVN_PhyConfig SupportedPam4Speeds
    InstallOutcome install;  // what the last InstallUpdate answered
    FirmwareTime time;

    // Package versions: the one running (HLVN_NVRAMPackage.Version) and the one an install left for a reset or a
    // reboot to activate, with the reset type that activates it (1 device reset, 2 reboot, 3 cold boot).
    std::string active_package_version;
    std::string pending_package_version;
    uint8_t pending_activation = 0;
    uint32_t install_serial = 0;  // the last install whose NVM record this state has taken in
    uint8_t install_reset_type = 0;  // forces the reset type an install needs (0: chosen from the items written)
    uint8_t fw_version[4] = {0, 0, 0, 0};  // CoredumpVerGet bytes 12-15, follows the active package version
    uint32_t version_flags = 0;            // CoredumpVerGet u32 at 24 (bit 15 secure boot, bit 0 secure update)

    // The hot reset: milliseconds the firmware stays down, and after that until the virtual functions return.
    uint32_t reset_down_ms = 2000;
    uint32_t vf_return_ms = 1000;

    // Firmware request answers.
    uint32_t capability_flags = 1u << 22;  // 0x0015 u32 at 12 (bit 22 live firmware update)
    uint32_t capability_ext_flags = 0;     // 0x0015 u32 at 80 (bit 3 ask 0x0016, bit 10 live patch)
    uint8_t capability_clock_flags = 0;    // 0x0015 u8 at 88 (bit 7 synchronous Ethernet clock outputs)
    uint16_t config_flags = 1u << 9;       // 0x0016 u16 at 14 (bit 5 multi-host, bit 9 live firmware update)
    uint32_t error_recovery_address = 0;   // 0x000C u32 at 200
    uint32_t crash_dump_time = 0;          // 0xFF1D u32 at 16
    // The live patches per firmware target (1 and 2; 0 unused).
    LivePatchTarget live_patches[3] = {{0, false, ""}, {79, false, ""}, {78, false, ""}};  // CRT, SRT patches
    uint32_t live_patch_serial = 0;  // the last patch load whose NVM record this state has taken in
    // Booted-secondary health bits (0x1 SBI, 0x4 SRT, 0x10 CRT) of the boot images whose primary an install
    // began to write and never finished: the firmware boots their secondary until the primary is whole again.
    uint32_t interrupted_boot_images = 0;
};

// Adapters before the two-firmware generation patch one firmware, the management firmware, as target 1.
void set_management_patch_target(FirmwareState& state);

// The synchronous Ethernet settings of one function, as 0x01AB leaves them and 0x01AC answers them.
struct SynceSettings {
    uint8_t frequency_profile = 0;  // 1: 25 MHz; 0: none configured
    uint8_t clock_states = 0;       // bit 0 primary, bit 1 secondary recovered clock enabled
};

// The firmware facts of one PCI function.
struct FunctionFirmware {
    uint16_t registered_vfs = 0;    // 0x0016 u16 at 74
    SynceSettings synce;
    uint32_t ver_get_delay_ms = 0;  // after a hot reset, how much later than the firmware this function answers
    bool prbs_refused = false;      // 0x0027 byte 36 = 1: the function's port refuses the PRBS test
};

// Health bits that say a redundant image differs from its primary.
constexpr uint32_t HEALTH_IMAGE_MISMATCH_BITS = 0x1E2A;
// Health bits that say a boot image was booted from its secondary copy (SBI, SRT, CRT).
constexpr uint32_t HEALTH_BOOTED_SECONDARY_BITS = 0x15;

// The JSON form of each type (sim/json_fields.h): a member missing from the JSON keeps its default.
void to_json(nlohmann::json& j, const InstallOutcome& value);
void from_json(const nlohmann::json& j, InstallOutcome& value);
void to_json(nlohmann::json& j, const FirmwareTime& value);  // the clock fields; `set` is whether it is there
void from_json(const nlohmann::json& j, FirmwareTime& value);
void to_json(nlohmann::json& j, const LivePatchTarget& value);
void from_json(const nlohmann::json& j, LivePatchTarget& value);
void to_json(nlohmann::json& j, const FirmwareState& value);
void from_json(const nlohmann::json& j, FirmwareState& value);
void to_json(nlohmann::json& j, const SynceSettings& value);
void from_json(const nlohmann::json& j, SynceSettings& value);
void to_json(nlohmann::json& j, const FunctionFirmware& value);
void from_json(const nlohmann::json& j, FunctionFirmware& value);

}  // namespace sim
