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
    uint64_t com_generation = 0;                 // the thread's initialisations: each first CoInitializeEx counts
    uint64_t virtual_ms = 0;                     // virtual milliseconds since process start
    std::vector<JournalEntry> journal;
    std::map<std::string, ResetTimeline> resets;  // per adapter id: the hot reset in progress or done
    // per adapter id: the core dump segment CoredumpInitiate prepared (component id << 16 | segment id)
    std::map<std::string, uint32_t> coredump_prepared;
};

ProcessState& process_state();

// What every simulated COM object carries: it counts among the live objects and belongs to the COM
// initialisation of its thread in which it was made. A call on it, or its release, once that initialisation has
// ended with the thread's last CoUninitialize is the caller's fault, which a server in another process need not
// survive: the simulator reports it on stderr and aborts, so that no run passes over it. An object made while COM
// is not initialised (the provider's own, or a test's) belongs to no initialisation and is never refused.
class ComObjectLife {
public:
    ComObjectLife();
    ~ComObjectLife();
    ComObjectLife(const ComObjectLife&) = delete;
    ComObjectLife& operator=(const ComObjectLife&) = delete;
    // Aborts when the object's initialisation has ended; `call` names the call in the report.
    void check(const char* call) const;

private:
    uint64_t generation_;  // 0: made outside COM
};
void reset_process_state();
// Each device call moves the virtual clock on a little, so that polls without a pause still end.
void tick_device_call();

}  // namespace sim
