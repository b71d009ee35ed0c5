// File facilities of the simulated machine: the host's files, with a full disk or a refused create on demand,
// and package files mapped into memory.
#include "platform/files.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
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

namespace {
// Writes all the bytes at the descriptor's position; a short write is a full disk.
int write_all(int fd, const uint8_t* data, size_t length) {
    size_t done = 0;
    while (done < length) {
        const ssize_t n = ::write(fd, data + done, length - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n < 0 ? errno : ENOSPC;
        done += static_cast<size_t>(n);
    }
    return 0;
}

class PosixRecordFile : public RecordFile {
public:
    PosixRecordFile(int fd, const char* path) : fd_(fd), path_(path) {}
    ~PosixRecordFile() override { ::close(fd_); }
    int append(const uint8_t* data, size_t length) override {
        int error = 0;
        if (fault("file.write", path_.c_str(), error)) return error;
        return write_all(fd_, data, length);
    }
    int read_all(std::vector<uint8_t>& data) override {
        data.clear();
        struct stat st {};
        if (::fstat(fd_, &st) != 0) return errno;
        data.resize(static_cast<size_t>(st.st_size));
        size_t done = 0;
        while (done < data.size()) {
            const ssize_t n = ::pread(fd_, data.data() + done, data.size() - done, static_cast<off_t>(done));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return errno;
            if (n == 0) break;
            done += static_cast<size_t>(n);
        }
        data.resize(done);
        return 0;
    }

private:
    int fd_;
    std::string path_;  // for the fault rules, which name the file
};
}  // namespace

std::unique_ptr<RecordFile> create_record_file(const char* path, int& error) {
    error = 0;
    if (fault("file.create", path, error)) return nullptr;
    const int fd = ::open(path, O_RDWR | O_APPEND | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = errno;
        return nullptr;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = EACCES;
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<RecordFile>(new PosixRecordFile(fd, path));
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
FILE* open_new_file(const char* path, bool binary) {
    int error = 0;
    if (fault("file.create", path, error)) {
        errno = error;
        return nullptr;
    }
    const int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    FILE* stream = fdopen(fd, binary ? "wb" : "w");
    if (stream == nullptr) close(fd);
    return stream;
}

bool replace_file(const char* from, const char* to) { return std::rename(from, to) == 0; }

}  // namespace platform
