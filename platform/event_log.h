// The system event log: a registered source, reports written through it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace platform {

constexpr uint16_t EVENTLOG_INFORMATION_TYPE = 4;

// A registered event source (RegisterEventSourceA); DeregisterEventSource when the object goes.
class EventSource {
public:
    virtual ~EventSource() = default;
    // ReportEventA with one text: false with the last error set.
    virtual bool report_event(uint16_t type, uint16_t category, uint32_t event_id, const std::string& text) = 0;
};

// RegisterEventSourceA on the local machine: null with the last error set.
std::unique_ptr<EventSource> register_event_source(const std::string& source);

}  // namespace platform
