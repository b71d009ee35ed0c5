// The lock that serialises the processes working on one machine folder, as a real driver serialises its callers:
// each driver call, registry write and event report of the tool, and each run of the control program, reads,
// changes and writes the folder's files (machine.json, registry.json, faults.json, the event log, the NVMs and
// their directories) while holding it.
#pragma once

#include <string>

namespace sim {

// An exclusive flock on "state.lock" in the folder, held while the object lives (and released by the kernel when
// the process ends). A folder that cannot be locked (it does not exist yet) is worked on unlocked.
class FolderLock {
public:
    explicit FolderLock(const std::string& dir);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int fd_ = -1;
};

// One platform call on this process's current machine: holds its folder's lock (once, however deeply the calls
// nest) and, when it takes the lock, first takes in what other processes wrote since this one last read or wrote
// the folder. Objects of the machine found before the call may be replaced by it.
class MachineCall {
public:
    MachineCall();
    ~MachineCall();
    MachineCall(const MachineCall&) = delete;
    MachineCall& operator=(const MachineCall&) = delete;
};

// A `process.pause` rule for `target` ("Class.Method") stops the process here (SIGSTOP), before the call takes
// the folder's lock, until it is continued (SIGCONT): a run held in the middle of its work.
void pause_before_call(const std::string& target);

}  // namespace sim
