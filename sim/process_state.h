// What the simulator keeps per process and never persists: last errors, COM state, the virtual clock and the
// journal of WMI calls.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/wmi.h"

namespace sim {

// One WMI call as the provider received it.
struct JournalEntry {
    std::string kind;      // "ExecMethod", "GetObject", "ExecQuery"
    std::string path;      // the object path as sent (UTF-8)
    std::string klass;     // class
    std::string method;    // method, empty for a property read
    std::string instance;  // the unescaped instance name
    std::vector<std::pair<std::string, platform::wmi::Variant>> in;  // in-parameters that were put
};

struct ProcessState {
    std::map<std::string, uint16_t> last_error;  // per function id: the driver's last error
    int com_init_count = 0;                      // CoInitializeEx calls not yet balanced (one thread)
    bool security_set = false;
    int live_objects = 0;                        // COM objects not yet released
    uint64_t virtual_ms = 0;                     // virtual milliseconds since process start
    std::vector<JournalEntry> journal;
};

ProcessState& process_state();
void reset_process_state();
// Each device call moves the virtual clock on a little, so that polls without a pause still end.
void tick_device_call();

}  // namespace sim
