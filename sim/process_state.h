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

// A hot reset of one adapter as this process saw it start: when the firmware answers again, what the counter
// read before, and which functions (by id) never answer again or never get their virtual functions back.
struct ResetTimeline {
    uint64_t up_at_ms = 0;
    uint32_t counter_before = 0;
    std::vector<std::string> lost_functions;
    std::vector<std::string> lost_vfs;
};

struct ProcessState {
    std::map<std::string, uint16_t> last_error;  // per function id: the driver's last error
    int com_init_count = 0;                      // CoInitializeEx calls not yet balanced (one thread)
    uint32_t com_apartment = 0;                  // the thread's concurrency model while initialised
    bool security_set = false;
    uint32_t security_impersonation = 0;         // the process-wide impersonation level CoInitializeSecurity set
    int live_objects = 0;                        // COM objects not yet released
    uint64_t virtual_ms = 0;                     // virtual milliseconds since process start
    std::vector<JournalEntry> journal;
    std::map<std::string, ResetTimeline> resets;  // per adapter id: the hot reset in progress or done
    // per adapter id: the core dump segment CoredumpInitiate prepared (component id << 16 | segment id)
    std::map<std::string, uint32_t> coredump_prepared;
};

ProcessState& process_state();
void reset_process_state();
// Each device call moves the virtual clock on a little, so that polls without a pause still end.
void tick_device_call();

}  // namespace sim
