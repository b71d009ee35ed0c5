#include "sim/firmware_state.h"

using nlohmann::json;

namespace sim {

namespace {
template <typename T>
void take(const json& j, const char* name, T& out) {
    const auto it = j.find(name);
    if (it != j.end() && !it->is_null()) out = it->get<T>();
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
    take(j, "pending_reset_type", s.pending_reset_type);
    take(j, "health_status", s.health_status);
    take(j, "sync_status", s.sync_status);
    take(j, "reset_count", s.reset_count);
    take(j, "normal_func_wait_period", s.normal_func_wait_period);
    take(j, "max_bailout_time_after_reset", s.max_bailout_time_after_reset);
    take(j, "flush_count", s.flush_count);
    take(j, "last_reset_flag", s.last_reset_flag);
    if (j.contains("install")) {
        const json& i = j["install"];
        take(i, "result", s.install.result);
        take(i, "problem_item", s.install.problem_item);
        take(i, "reset_required", s.install.reset_required);
        take(i, "installed_items_0", s.install.installed_items_0);
        take(i, "installed_items_1", s.install.installed_items_1);
    }
    if (j.contains("time")) {
        const json& t = j["time"];
        s.time.set = true;
        take(t, "time_zone", s.time.time_zone);
        take(t, "year", s.time.year);
        take(t, "month", s.time.month);
        take(t, "day", s.time.day);
        take(t, "hour", s.time.hour);
        take(t, "minute", s.time.minute);
        take(t, "second", s.time.second);
        take(t, "millisecond", s.time.millisecond);
    }
}

}  // namespace sim
