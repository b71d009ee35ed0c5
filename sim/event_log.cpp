// The simulated event log: reports appended to eventlog.json of the machine folder (replaced atomically), each
// with its sequence number, source, type, category, event id, user SID (always none), insertion strings and
// binary data size.
#include "platform/event_log.h"

#include <sys/stat.h>

#include <fstream>
#include <string>

#include "platform/system.h"
#include "sim/faults.h"
#include "sim/machine.h"
#include "sim/machine_lock.h"

namespace platform {

namespace {

// The reports of the event log as last read or written by this process, with the size and time of the file then,
// so that the file is parsed again only when something else has changed it.
struct KnownLog {
    std::string path;
    off_t size = -1;
    struct timespec modified {};
    nlohmann::json events;
};

KnownLog& last_read() {
    static KnownLog known;
    return known;
}

bool stat_of(const std::string& path, off_t& size, struct timespec& modified) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return false;
    size = st.st_size;
    modified = st.st_mtim;
    return true;
}

void remember(const std::string& path) {
    KnownLog& k = last_read();
    if (!stat_of(path, k.size, k.modified)) k.path.clear();
}

nlohmann::json& events_of(const std::string& path) {
    KnownLog& k = last_read();
    off_t size = -1;
    struct timespec modified {};
    const bool exists = stat_of(path, size, modified);
    if (exists && k.path == path && size == k.size && modified.tv_sec == k.modified.tv_sec &&
        modified.tv_nsec == k.modified.tv_nsec)
        return k.events;
    k.path = path;
    k.events = nlohmann::json::array();
    std::ifstream in(path);
    if (in) k.events = nlohmann::json::parse(in, nullptr, false);
    if (!k.events.is_array()) k.events = nlohmann::json::array();
    return k.events;
}

class SimEventSource : public EventSource {
public:
    explicit SimEventSource(std::string source) : source_(std::move(source)) {}
    bool report_event(uint16_t type, uint16_t category, uint32_t event_id, const std::string& text) override {
        const sim::MachineCall call;
        sim::FaultRule rule;
        if (sim::take_fault("eventlog.report", source_, "", &rule)) {
            set_last_error(rule.error);
            return false;
        }
        const std::string path = sim::current_machine_dir() + "/eventlog.json";
        nlohmann::json& events = events_of(path);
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
            last_read().path.clear();
            set_last_error(ERROR_ACCESS_DENIED);
            return false;
        }
        remember(path);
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
