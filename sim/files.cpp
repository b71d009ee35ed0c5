// Host file facilities on Linux.
#include "platform/files.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

const char* null_device_path() { return "/dev/null"; }

namespace {
class PosixMapping : public FileMapping {
public:
    PosixMapping(void* base, size_t size) : base_(base), size_(size) {}
    ~PosixMapping() override { munmap(base_, size_); }
    const uint8_t* data() const override { return static_cast<const uint8_t*>(base_); }
    size_t size() const override { return size_; }

private:
    void* base_;
    size_t size_;
};
}  // namespace

std::unique_ptr<FileMapping> map_file(const char* path) {
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st {};
    void* base = MAP_FAILED;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
#ifdef MAP_POPULATE
        const int flags = MAP_PRIVATE | MAP_POPULATE;  // the pages are there before the first read
#else
        const int flags = MAP_PRIVATE;
#endif
        base = mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, flags, fd, 0);
    }
    close(fd);
    if (base == MAP_FAILED) return nullptr;
    return std::unique_ptr<FileMapping>(new PosixMapping(base, static_cast<size_t>(st.st_size)));
}

}  // namespace platform
