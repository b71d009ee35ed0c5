// The system event log on Windows: RegisterEventSourceA, ReportEventA, DeregisterEventSource.
#include "platform/event_log.h"

#include <windows.h>

namespace platform {

namespace {

class Win32EventSource : public EventSource {
public:
    explicit Win32EventSource(HANDLE handle) : handle_(handle) {}
    ~Win32EventSource() override { DeregisterEventSource(handle_); }
    Win32EventSource(const Win32EventSource&) = delete;
    Win32EventSource& operator=(const Win32EventSource&) = delete;

    bool report_event(uint16_t type, uint16_t category, uint32_t event_id, const std::string& text) override {
        const char* strings[1] = {text.c_str()};
        return ReportEventA(handle_, type, category, event_id, nullptr, 1, 0, strings, nullptr) != 0;
    }

private:
    HANDLE handle_;
};

}  // namespace

std::unique_ptr<EventSource> register_event_source(const std::string& source) {
    HANDLE handle = RegisterEventSourceA(nullptr, source.c_str());
    if (handle == nullptr) return nullptr;
    return std::unique_ptr<EventSource>(new Win32EventSource(handle));
}

}  // namespace platform
