#include "sim/firmware_state.h"

using nlohmann::json;

namespace sim {

json firmware_to_json(const FirmwareState& s) {
    json j = {{"pending_reset_type", s.pending_reset_type},
              {"health_status", s.health_status},
              {"sync_status", s.sync_status},
              {"reset_count", s.reset_count},
              {"normal_func_wait_period", s.normal_func_wait_period},
              {"max_bailout_time_after_reset", s.max_bailout_time_after_reset},
              {"flush_count", s.flush_count},
              {"last_reset_flag", s.last_reset_flag},
              {"func_cfg_flags", s.func_cfg_flags},
              {"supported_speeds", s.supported_speeds},
              {"supported_pam4_speeds", s.supported_pam4_speeds},
              {"install",
               {{"result", s.install.result},
                {"problem_item", s.install.problem_item},
                {"reset_required", s.install.reset_required},
                {"installed_items_0", s.install.installed_items_0},
                {"installed_items_1", s.install.installed_items_1}}}};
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
    take_json_field(j, "func_cfg_flags", s.func_cfg_flags);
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

}  // namespace sim
