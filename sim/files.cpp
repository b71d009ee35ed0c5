// File facilities of the simulated machine: the host's files, with a full disk or a refused create on demand,
// files written whole under a temporary name, and whole files read into memory.
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "sim/faults.h"
#include "sim/temporary_names.h"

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

WholeFileStatus read_whole_file(const char* path, const WholeFileRules& rules, uint8_t** data, size_t* length) {
    *data = nullptr;
    *length = 0;
    // Without O_NONBLOCK the open of a pipe would wait for a writer.
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | (rules.follow_link ? 0 : O_NOFOLLOW));
    if (fd < 0) return WholeFileStatus::open_failed;
    struct stat st {};
    WholeFileStatus status = WholeFileStatus::ok;
    int error = 0;
    if (fstat(fd, &st) != 0) {
        status = WholeFileStatus::read_failed;
        error = errno;
    } else if (!S_ISREG(st.st_mode)) {
        status = WholeFileStatus::not_regular;
        error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    } else if (uint64_t(st.st_size) > rules.limit || uint64_t(st.st_size) > SIZE_MAX) {
        status = WholeFileStatus::too_large;
        error = EFBIG;
    } else if (st.st_size == 0) {
        status = WholeFileStatus::empty;
    }
    const size_t size = static_cast<size_t>(st.st_size);
    uint8_t* buffer = nullptr;
    if (status == WholeFileStatus::ok) {
        buffer = static_cast<uint8_t*>(std::malloc(size));
        if (buffer == nullptr) {
            status = WholeFileStatus::no_memory;
            error = ENOMEM;
        }
    }
    size_t done = 0;
    while (status == WholeFileStatus::ok && done < size) {
        const ssize_t n = ::read(fd, buffer + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            status = WholeFileStatus::read_failed;  // an error, or the file ended early
            error = n < 0 ? errno : 0;
        }
        if (n > 0) done += static_cast<size_t>(n);
    }
    ::close(fd);
    if (status != WholeFileStatus::ok) {
        std::free(buffer);
        if (status != WholeFileStatus::empty) errno = error;
        return status;
    }
    *data = buffer;
    *length = size;
    return status;
}

namespace {
// The file's bytes, read once: a mapping would die with the file when someone cuts it short.
class ReadCopy : public FileMapping {
public:
    ReadCopy(uint8_t* data, size_t size) : data_(data), size_(size) {}
    ~ReadCopy() override { std::free(data_); }
    const uint8_t* data() const override { return data_; }
    size_t size() const override { return size_; }

private:
    uint8_t* data_;
    size_t size_;
};
}  // namespace

std::unique_ptr<FileMapping> map_file(const char* path) {
    uint8_t* data = nullptr;
    size_t size = 0;
    if (read_whole_file(path, WholeFileRules{}, &data, &size) != WholeFileStatus::ok) return nullptr;
    return std::unique_ptr<FileMapping>(new ReadCopy(data, size));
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
namespace {
constexpr int kTemporaryNameAttempts = 16;

// A new file "<name>.<8 hex digits>.part" that did not exist before (never through a link), open for reading and
// writing, and entered in the table of names that a terminating signal removes (its slot in `slot`).
int create_temporary(const std::string& name, std::string& temporary, int& slot) {
    std::random_device entropy;
    for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, ".%08x.part", static_cast<unsigned>(entropy()));
        temporary = name + suffix;
        const sim::TerminationSignalsHeld held;
        const int fd = ::open(temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) slot = sim::keep_temporary_name(temporary.c_str());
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
    if (fd < 0) fd = create_temporary(name_, temporary_, temporary_slot_);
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
    if (sim::take_fault("process.pause", file_name(name_.c_str()), "", nullptr)) {
        // A run held once the bytes are written, before the file takes its name, until it is continued.
        std::fflush(stream_);
        std::raise(SIGSTOP);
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
        const sim::TerminationSignalsHeld held;
        if (std::rename(temporary_.c_str(), name_.c_str()) == 0) {
            temporary_.clear();
            sim::forget_temporary_name(temporary_slot_);
            temporary_slot_ = -1;
        } else {
            error = errno;
            renaming = true;
        }
    }
    discard();
    return error;
}

void WholeFileWriter::discard() {
    if (stream_ != nullptr) std::fclose(stream_);
    stream_ = nullptr;
    if (!temporary_.empty()) {
        const sim::TerminationSignalsHeld held;
        (void)remove_file_entry(temporary_.c_str());
        sim::forget_temporary_name(temporary_slot_);
    }
    temporary_.clear();
    temporary_slot_ = -1;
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
