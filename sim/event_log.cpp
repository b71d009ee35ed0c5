// The simulated event log: reports appended to eventlog.json of the machine folder (replaced atomically), each
// with its sequence number, source, type, category, event id, user SID (always none), insertion strings and
// binary data size.
#include "platform/event_log.h"

#include <fstream>

#include "platform/system.h"
#include "sim/faults.h"
#include "sim/machine.h"

namespace platform {

namespace {
class SimEventSource : public EventSource {
public:
    explicit SimEventSource(std::string source) : source_(std::move(source)) {}
    bool report_event(uint16_t type, uint16_t category, uint32_t event_id, const std::string& text) override {
        sim::FaultRule rule;
        if (sim::take_fault("eventlog.report", source_, "", &rule)) {
            set_last_error(rule.error);
            return false;
        }
        const std::string path = sim::current_machine_dir() + "/eventlog.json";
        nlohmann::json events = nlohmann::json::array();
        {
            std::ifstream in(path);
            if (in) events = nlohmann::json::parse(in, nullptr, false);
            if (!events.is_array()) events = nlohmann::json::array();
        }
        events.push_back({{"sequence", events.size() + 1},
                          {"source", source_},
                          {"type", type},
                          {"category", category},
                          {"event_id", event_id},
                          {"user_sid", nullptr},
                          {"strings", nlohmann::json::array({text})},
                          {"data_size", 0},
                          {"text", text}});
        if (!sim::write_file_atomic(path, events.dump(2) + "\n")) {
            set_last_error(ERROR_ACCESS_DENIED);
            return false;
        }
        return true;
    }

private:
    std::string source_;
};
}  // namespace

std::unique_ptr<EventSource> register_event_source(const std::string& source) {
    sim::FaultRule rule;
    if (sim::take_fault("eventlog.register", source, "", &rule)) {
        set_last_error(rule.error);
        return nullptr;
    }
    return std::unique_ptr<EventSource>(new SimEventSource(source));
}

}  // namespace platform
