// The writer lock of the simulated machine: an exclusive flock on "writer.lock" in the machine's folder, taken
// without waiting and kept open for the rest of the process (the kernel drops it when the process ends).
#include "platform/writer_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "sim/machine.h"

namespace platform {

WriterLock acquire_writer_lock() {
    static int held_fd = -1;
    if (held_fd >= 0) return WriterLock::Held;
    const std::string path = sim::current_machine_dir() + "/writer.lock";
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) return WriterLock::Failed;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const bool busy = errno == EWOULDBLOCK;
        close(fd);
        return busy ? WriterLock::Busy : WriterLock::Failed;
    }
    held_fd = fd;
    return WriterLock::Held;
}

}  // namespace platform
