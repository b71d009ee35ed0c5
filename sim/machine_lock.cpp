/*
 * Nested MachineCall objects share one counter and one FolderLock: the outermost constructor locks
 * and then refreshes, and the outermost destructor unlocks.
 */
#include "sim/machine_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <memory>

#include "sim/faults.h"
#include "sim/machine.h"

namespace sim {

FolderLock::FolderLock(const std::string& dir) {
    fd_ = open((dir + "/state.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd_ < 0) return;
    // A signal can break off the blocking wait with EINTR; that error alone is retried.
    while (flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
    }
}

FolderLock::~FolderLock() {
    if (fd_ >= 0) close(fd_);
}

namespace {
int call_depth = 0;
std::unique_ptr<FolderLock>& held_lock() {
    static std::unique_ptr<FolderLock> lock;
    return lock;
}
}  // namespace

MachineCall::MachineCall() {
    if (call_depth++ > 0) return;
    held_lock().reset(new FolderLock(current_machine_dir()));
    // Must follow the lock, or another process could still write the folder after this one has
    // read it.
    refresh_current_machine();
}

MachineCall::~MachineCall() {
    if (--call_depth == 0) held_lock().reset();
}

void pause_before_call(const std::string& target) {
    bool pause = false;
    {
        const MachineCall call;
        pause = take_fault("process.pause", target, "");
    }
    // Held outside the folder's lock, so that other processes work on the machine while this one waits.
    if (pause) std::raise(SIGSTOP);
}

}  // namespace sim
