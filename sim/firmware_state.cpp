#include "sim/firmware_state.h"

using nlohmann::json;

namespace sim {

namespace {
// Up to `n` small numbers of an array member.
void take_json_array(const json& j, const char* name, uint8_t* out, size_t n) {
    const auto it = j.find(name);
    if (it == j.end() || !it->is_array()) return;
    for (size_t i = 0; i < n && i < it->size(); ++i) out[i] = (*it)[i].get<uint8_t>();
}
}  // namespace

json firmware_to_json(const FirmwareState& s) {
    json j = {{"pending_reset_type", s.pending_reset_type},
              {"health_status", s.health_status},
              {"sync_status", s.sync_status},
              {"reset_count", s.reset_count},
              {"normal_func_wait_period", s.normal_func_wait_period},
              {"max_bailout_time_after_reset", s.max_bailout_time_after_reset},
              {"flush_count", s.flush_count},
              {"last_reset_flag", s.last_reset_flag},
              {"supported_speeds", s.supported_speeds},
              {"supported_pam4_speeds", s.supported_pam4_speeds},
              {"install",
               {{"result", s.install.result},
                {"problem_item", s.install.problem_item},
                {"reset_required", s.install.reset_required},
                {"installed_items_0", s.install.installed_items_0},
                {"installed_items_1", s.install.installed_items_1}}}};
    j["active_package_version"] = s.active_package_version;
    j["pending_package_version"] = s.pending_package_version;
    j["pending_activation"] = s.pending_activation;
    j["install_reset_type"] = s.install_reset_type;
    j["install_serial"] = s.install_serial;
    j["fw_version"] = {s.fw_version[0], s.fw_version[1], s.fw_version[2], s.fw_version[3]};
    j["version_flags"] = s.version_flags;
    j["reset_down_ms"] = s.reset_down_ms;
    j["vf_return_ms"] = s.vf_return_ms;
    j["capability_flags"] = s.capability_flags;
    j["capability_ext_flags"] = s.capability_ext_flags;
    j["config_flags"] = s.config_flags;
    j["error_recovery_address"] = s.error_recovery_address;
    j["crash_dump_time"] = s.crash_dump_time;
    j["live_patches"] = json::array();
    for (const LivePatchTarget& t : s.live_patches)
        j["live_patches"].push_back(
            {{"nvm_type", t.nvm_type}, {"active", t.active}, {"active_version", t.active_version}});
    j["interrupted_boot_images"] = s.interrupted_boot_images;
    if (s.time.set)
        j["time"] = {{"time_zone", s.time.time_zone}, {"year", s.time.year},     {"month", s.time.month},
                     {"day", s.time.day},             {"hour", s.time.hour},     {"minute", s.time.minute},
                     {"second", s.time.second},       {"millisecond", s.time.millisecond}};
    return j;
}

void firmware_from_json(const json& j, FirmwareState& s) {
    take_json_field(j, "pending_reset_type", s.pending_reset_type);
    take_json_field(j, "health_status", s.health_status);
    take_json_field(j, "sync_status", s.sync_status);
    take_json_field(j, "reset_count", s.reset_count);
    take_json_field(j, "normal_func_wait_period", s.normal_func_wait_period);
    take_json_field(j, "max_bailout_time_after_reset", s.max_bailout_time_after_reset);
    take_json_field(j, "flush_count", s.flush_count);
    take_json_field(j, "last_reset_flag", s.last_reset_flag);
    take_json_field(j, "active_package_version", s.active_package_version);
    take_json_field(j, "pending_package_version", s.pending_package_version);
    take_json_field(j, "pending_activation", s.pending_activation);
    take_json_field(j, "install_serial", s.install_serial);
    take_json_field(j, "install_reset_type", s.install_reset_type);
    take_json_array(j, "fw_version", s.fw_version, 4);
    take_json_field(j, "version_flags", s.version_flags);
    take_json_field(j, "reset_down_ms", s.reset_down_ms);
    take_json_field(j, "vf_return_ms", s.vf_return_ms);
    take_json_field(j, "capability_flags", s.capability_flags);
    take_json_field(j, "capability_ext_flags", s.capability_ext_flags);
    take_json_field(j, "config_flags", s.config_flags);
    take_json_field(j, "error_recovery_address", s.error_recovery_address);
    take_json_field(j, "crash_dump_time", s.crash_dump_time);
    const auto patches = j.find("live_patches");
    if (patches != j.end() && patches->is_array())
        for (size_t i = 0; i < 3 && i < patches->size(); ++i) {
            take_json_field((*patches)[i], "nvm_type", s.live_patches[i].nvm_type);
            take_json_field((*patches)[i], "active", s.live_patches[i].active);
            take_json_field((*patches)[i], "active_version", s.live_patches[i].active_version);
        }
    take_json_field(j, "interrupted_boot_images", s.interrupted_boot_images);
    take_json_field(j, "supported_speeds", s.supported_speeds);
    take_json_field(j, "supported_pam4_speeds", s.supported_pam4_speeds);
    if (j.contains("install")) {
        const json& i = j["install"];
        take_json_field(i, "result", s.install.result);
        take_json_field(i, "problem_item", s.install.problem_item);
        take_json_field(i, "reset_required", s.install.reset_required);
        take_json_field(i, "installed_items_0", s.install.installed_items_0);
        take_json_field(i, "installed_items_1", s.install.installed_items_1);
    }
    if (j.contains("time")) {
        const json& t = j["time"];
        s.time.set = true;
        take_json_field(t, "time_zone", s.time.time_zone);
        take_json_field(t, "year", s.time.year);
        take_json_field(t, "month", s.time.month);
        take_json_field(t, "day", s.time.day);
        take_json_field(t, "hour", s.time.hour);
        take_json_field(t, "minute", s.time.minute);
        take_json_field(t, "second", s.time.second);
        take_json_field(t, "millisecond", s.time.millisecond);
    }
}

void set_management_patch_target(FirmwareState& s) {
    s.live_patches[1] = {83, false, ""};
    s.live_patches[2] = {0, false, ""};
}

json function_firmware_to_json(const FunctionFirmware& s) {
    return {{"registered_vfs", s.registered_vfs},
            {"ver_get_delay_ms", s.ver_get_delay_ms},
            {"prbs_refused", s.prbs_refused}};
}

void function_firmware_from_json(const json& j, FunctionFirmware& s) {
    take_json_field(j, "registered_vfs", s.registered_vfs);
    take_json_field(j, "ver_get_delay_ms", s.ver_get_delay_ms);
    take_json_field(j, "prbs_refused", s.prbs_refused);
}

}  // namespace sim
