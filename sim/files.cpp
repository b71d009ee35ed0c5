// File facilities of the simulated machine: the host's files, with a full disk or a refused create on demand,
// files written whole under a temporary name, and package files mapped into memory.
#include "platform/files.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "sim/faults.h"

namespace platform {

namespace {
// The base name of a path: fault rules name the file, not the folder the test runs in.
std::string file_name(const char* path) {
    const std::string p = path;
    const size_t slash = p.find_last_of('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

bool fault(const char* call, const char* path, int& error) {
    sim::FaultRule rule;
    if (!sim::take_fault(call, file_name(path), "", &rule)) return false;
    error = static_cast<int>(rule.error);
    return true;
}
}  // namespace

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

int remove_file_entry(const char* path) { return ::unlink(path) == 0 ? 0 : errno; }

int create_new_file(const char* path) {
    int error = 0;
    if (fault("file.create", path, error)) return error;
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return errno;
    ::close(fd);
    return 0;
}

int append_to_file(const char* path, const uint8_t* data, size_t length, bool& opened) {
    opened = false;
    const int fd = ::open(path, O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return errno;
    opened = true;
    int error = 0;
    if (fault("file.write", path, error)) {
        ::close(fd);
        return error;
    }
    size_t done = 0;
    while (done < length) {
        const ssize_t n = ::write(fd, data + done, length - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = n < 0 ? errno : ENOSPC;
            break;
        }
        done += static_cast<size_t>(n);
    }
    if (::close(fd) != 0 && error == 0) error = errno;
    return error;
}

int read_whole_file(const char* path, std::vector<uint8_t>& data) {
    data.clear();
    const int fd = ::open(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return errno;
    uint8_t chunk[65536];
    int error = 0;
    while (true) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) error = errno;
        if (n <= 0) break;
        data.insert(data.end(), chunk, chunk + n);
    }
    ::close(fd);
    return error;
}
namespace {
constexpr int kTemporaryNameAttempts = 16;

// A new file "<name>.<8 hex digits>.part" that did not exist before (never through a link), open for reading and writing.
int create_temporary(const std::string& name, std::string& temporary) {
    std::random_device entropy;
    for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, ".%08x.part", static_cast<unsigned>(entropy()));
        temporary = name + suffix;
        const int fd = ::open(temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// The character device at `name` (the null device) opened for reading and writing; -1 when the name holds anything else.
int open_character_device(const char* name) {
    struct stat st {};
    if (::lstat(name, &st) != 0 || !S_ISCHR(st.st_mode)) return -1;
    const int fd = ::open(name, O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode))) {
        ::close(fd);
        return -1;
    }
    return fd;
}
}  // namespace

bool WholeFileWriter::create(const char* name, bool binary) {
    discard();
    name_ = name;
    int error = 0;
    if (fault("file.create", name, error)) {
        errno = error;
        return false;
    }
    int fd = open_character_device(name);
    if (fd < 0) fd = create_temporary(name_, temporary_);
    if (fd < 0) {
        error = errno;
        temporary_.clear();
        errno = error;
        return false;
    }
    stream_ = ::fdopen(fd, binary ? "w+b" : "w+");
    if (stream_ != nullptr) return true;
    error = errno;
    ::close(fd);
    discard();
    errno = error;
    return false;
}

int WholeFileWriter::commit(bool& renaming) {
    renaming = false;
    if (stream_ == nullptr) return EBADF;
    sim::FaultRule stop;
    if (sim::take_fault("process.stop", file_name(name_.c_str()), "", &stop)) {
        // The process ends once the bytes are written and before the file takes its name.
        std::fflush(stream_);
        std::_Exit(static_cast<int>(stop.error));
    }
    int error = 0;
    (void)fault("file.write", name_.c_str(), error);  // a full disk: the bytes do not all reach the file
    if (error == 0 && std::fflush(stream_) != 0) error = errno;
    if (error == 0 && std::ferror(stream_)) error = EIO;
    if (error == 0 && !temporary_.empty() && ::fsync(::fileno(stream_)) != 0) error = errno;
    const int closed = std::fclose(stream_);
    stream_ = nullptr;
    if (error == 0 && closed != 0) error = errno;
    if (error == 0 && !temporary_.empty()) {
        if (std::rename(temporary_.c_str(), name_.c_str()) == 0) {
            temporary_.clear();
        } else {
            error = errno;
            renaming = true;
        }
    }
    discard();
    return error;
}

FILE* open_regular_file(const char* path, bool append) {
    const int access = append ? O_WRONLY | O_APPEND | O_CREAT : O_RDONLY;
    const int fd = ::open(path, access | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    struct stat st {};
    int error = 0;
    if (::fstat(fd, &st) != 0)
        error = errno;
    else if (!S_ISREG(st.st_mode))
        error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    else if (append && st.st_nlink > 1)
        error = EMLINK;
    else if (::fcntl(fd, F_SETFL, access & O_APPEND) != 0)  // reads and writes block again
        error = errno;
    FILE* stream = error == 0 ? ::fdopen(fd, append ? "a" : "r") : nullptr;
    if (stream == nullptr) {
        if (error == 0) error = errno;
        ::close(fd);
        errno = error;
    }
    return stream;
}

}  // namespace platform
