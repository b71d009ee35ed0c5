/*
 * Maps the firmware state types to and from JSON. Each description pairs a key with a member, and
 * the conversion lines at the end turn the descriptions into the to_json and from_json functions
 * that the header declares. FirmwareState nests the install outcome, the clock and the live
 * patches, while FunctionFirmware nests the synchronous Ethernet settings. The keys are the stored
 * format: under a renamed key an existing value is no longer found, and the member keeps its
 * default.
 */
#include "sim/firmware_state.h"

#include "sim/json_fields.h"

namespace sim {

SIM_DESCRIBE(InstallOutcome) {
    io("result", s.result);
    io("problem_item", s.problem_item);
    io("reset_required", s.reset_required);
    io("installed_items_0", s.installed_items_0);
    io("installed_items_1", s.installed_items_1);
}

// `set` has no key here: FirmwareState writes the clock when it is true, so whether "time" is
// present carries the flag.
SIM_DESCRIBE(FirmwareTime) {
    io("time_zone", s.time_zone);
    io("year", s.year);
    io("month", s.month);
    io("day", s.day);
    io("hour", s.hour);
    io("minute", s.minute);
    io("second", s.second);
    io("millisecond", s.millisecond);
}

SIM_DESCRIBE(LivePatchTarget) {
    io("nvm_type", s.nvm_type);
    io("active", s.active);
    io("active_version", s.active_version);
}

SIM_DESCRIBE(FirmwareState) {
    io("pending_reset_type", s.pending_reset_type);
    io("health_status", s.health_status);
    io("sync_status", s.sync_status);
    io("reset_count", s.reset_count);
    io("normal_func_wait_period", s.normal_func_wait_period);
    io("max_bailout_time_after_reset", s.max_bailout_time_after_reset);
    io("flush_count", s.flush_count);
    io("last_reset_flag", s.last_reset_flag);
    io("supported_speeds", s.supported_speeds);
    io("supported_pam4_speeds", s.supported_pam4_speeds);
    io("install", s.install);
    io.optional("time", s.time, s.time.set);  // only once SetFwTime has set the clock
    io("active_package_version", s.active_package_version);
    io("pending_package_version", s.pending_package_version);
    io("pending_activation", s.pending_activation);
    io("install_serial", s.install_serial);
    io("install_reset_type", s.install_reset_type);
    io("fw_version", s.fw_version);
    io("version_flags", s.version_flags);
    io("reset_down_ms", s.reset_down_ms);
    io("vf_return_ms", s.vf_return_ms);
    io("capability_flags", s.capability_flags);
    io("capability_ext_flags", s.capability_ext_flags);
    io("capability_clock_flags", s.capability_clock_flags);
    io("config_flags", s.config_flags);
    io("error_recovery_address", s.error_recovery_address);
    io("crash_dump_time", s.crash_dump_time);
    // Entry 0 is unused, so a target number is also its index in the array.
    io("live_patches", s.live_patches);
    io("live_patch_serial", s.live_patch_serial);
    io("interrupted_boot_images", s.interrupted_boot_images);
}

SIM_DESCRIBE(SynceSettings) {
    io("frequency_profile", s.frequency_profile);
    io("clock_states", s.clock_states);
}

SIM_DESCRIBE(FunctionFirmware) {
    io("registered_vfs", s.registered_vfs);
    io("ver_get_delay_ms", s.ver_get_delay_ms);
    io("synce", s.synce);
    io("prbs_refused", s.prbs_refused);
}

SIM_JSON_CONVERSIONS(InstallOutcome)
SIM_JSON_CONVERSIONS(FirmwareTime)
SIM_JSON_CONVERSIONS(LivePatchTarget)
SIM_JSON_CONVERSIONS(FirmwareState)
SIM_JSON_CONVERSIONS(SynceSettings)
SIM_JSON_CONVERSIONS(FunctionFirmware)

void set_management_patch_target(FirmwareState& s) {
    // Replaces the default item types 79 and 78 and drops a running patch in both targets.
    s.live_patches[1] = {83, false, ""};
    // Type 0 marks target 2 as absent, which leaves a single target.
    s.live_patches[2] = {0, false, ""};
}

}  // namespace sim
