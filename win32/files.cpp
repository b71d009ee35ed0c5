// Host file facilities on Windows: files made by name without following a link, files written whole under a
// temporary name, and package files mapped for reading.
#include "platform/files.h"

#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "win32/temporary_names.h"

namespace platform {

namespace {

// The C library's number for a system error; one it has no number for is an input/output error.
int errno_of(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
        case ERROR_BAD_PATHNAME:
        case ERROR_INVALID_DRIVE: return ENOENT;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_WRITE_PROTECT: return EACCES;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS: return EEXIST;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL: return ENOSPC;
        default: return EIO;
    }
}

// Opens the file itself, never what a link or another reparse point names; others may open it as `share` allows.
HANDLE open_plain(const char* path, DWORD access, DWORD disposition, DWORD share, int& error) {
    const HANDLE h = CreateFileA(path, access, share, nullptr, disposition,
                                 FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        error = errno_of(GetLastError());
        return h;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(h, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        CloseHandle(h);
        error = EACCES;
        return INVALID_HANDLE_VALUE;
    }
    error = 0;
    return h;
}

bool folder(HANDLE h) {
    BY_HANDLE_FILE_INFORMATION info{};
    return GetFileInformationByHandle(h, &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// The size of the open file when it is a regular file that may be read whole; a link where links are not
// followed is refused as one that cannot be opened.
WholeFileStatus regular_file_size(HANDLE h, const WholeFileRules& rules, uint64_t& size) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(h, &info)) return GetFileType(h) == FILE_TYPE_DISK ? WholeFileStatus::read_failed
                                                                                        : WholeFileStatus::not_regular;
    if (!rules.follow_link && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
        return WholeFileStatus::open_failed;
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || GetFileType(h) != FILE_TYPE_DISK)
        return WholeFileStatus::not_regular;
    size = (uint64_t(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    if (size > rules.limit || size > SIZE_MAX) return WholeFileStatus::too_large;
    return size == 0 ? WholeFileStatus::empty : WholeFileStatus::ok;
}

}  // namespace

const char* null_device_path() { return "NUL"; }

namespace {
class WindowsMapping : public FileMapping {
public:
    WindowsMapping(HANDLE file, const void* view, size_t size) : file_(file), view_(view), size_(size) {}
    ~WindowsMapping() override {
        UnmapViewOfFile(view_);
        CloseHandle(file_);
    }
    const uint8_t* data() const override { return static_cast<const uint8_t*>(view_); }
    size_t size() const override { return size_; }

private:
    HANDLE file_;  // kept open, so that its sharing mode keeps writers out while the bytes are in use
    const void* view_;
    size_t size_;
};
}  // namespace

std::unique_ptr<FileMapping> map_file(const char* path) {
    // Shared for reading only: nobody can change the file while the run holds its bytes.
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE) return nullptr;
    uint64_t size = 0;
    const void* view = nullptr;
    if (regular_file_size(file, WholeFileRules{}, size) == WholeFileStatus::ok) {
        HANDLE mapping = CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
        if (mapping != nullptr) {
            view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
            CloseHandle(mapping);  // the view keeps the mapping
        }
    }
    if (view == nullptr) {
        CloseHandle(file);
        return nullptr;
    }
    return std::unique_ptr<FileMapping>(new WindowsMapping(file, view, static_cast<size_t>(size)));
}

WholeFileStatus read_whole_file(const char* path, const WholeFileRules& rules, uint8_t** data, size_t* length) {
    *data = nullptr;
    *length = 0;
    // Backup semantics let a folder open, so that it is refused as one; writers are kept out while it is read.
    const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (rules.follow_link ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    const HANDLE h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, flags, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        errno = errno_of(GetLastError());
        return WholeFileStatus::open_failed;
    }
    uint64_t size = 0;
    WholeFileStatus status = regular_file_size(h, rules, size);
    int error = 0;
    if (status == WholeFileStatus::not_regular) error = folder(h) ? EISDIR : EINVAL;
    if (status == WholeFileStatus::too_large) error = EFBIG;
    if (status == WholeFileStatus::open_failed) error = EACCES;  // a link where links are not followed
    uint8_t* buffer = nullptr;
    if (status == WholeFileStatus::ok) {
        buffer = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(size)));
        if (buffer == nullptr) {
            status = WholeFileStatus::no_memory;
            error = ENOMEM;
        }
    }
    uint64_t done = 0;
    while (status == WholeFileStatus::ok && done < size) {
        const uint64_t left = size - done;
        DWORD n = 0;
        if (!ReadFile(h, buffer + done, left > 0x10000000 ? 0x10000000 : static_cast<DWORD>(left), &n, nullptr)) {
            status = WholeFileStatus::read_failed;
            error = errno_of(GetLastError());
        } else if (n == 0) {
            status = WholeFileStatus::read_failed;  // the file ended early
        }
        done += n;
    }
    CloseHandle(h);
    if (status != WholeFileStatus::ok) {
        std::free(buffer);
        if (status != WholeFileStatus::empty) errno = error;
        return status;
    }
    *data = buffer;
    *length = static_cast<size_t>(size);
    return status;
}

int remove_file_entry(const char* path) { return DeleteFileA(path) ? 0 : errno_of(GetLastError()); }

namespace {
class WindowsRecordFile : public RecordFile {
public:
    explicit WindowsRecordFile(HANDLE h) : h_(h) {}
    ~WindowsRecordFile() override { CloseHandle(h_); }
    int append(const uint8_t* data, size_t length) override {
        LARGE_INTEGER zero{};
        if (!SetFilePointerEx(h_, zero, nullptr, FILE_END)) return errno_of(GetLastError());
        size_t done = 0;
        while (done < length) {
            const DWORD chunk = length - done > 0x10000000 ? 0x10000000 : static_cast<DWORD>(length - done);
            DWORD written = 0;
            if (!WriteFile(h_, data + done, chunk, &written, nullptr) || written == 0)
                return written == 0 && GetLastError() == ERROR_SUCCESS ? ENOSPC : errno_of(GetLastError());
            done += written;
        }
        return 0;
    }
    int read_all(std::vector<uint8_t>& data) override {
        data.clear();
        LARGE_INTEGER size{}, zero{};
        if (!GetFileSizeEx(h_, &size) || !SetFilePointerEx(h_, zero, nullptr, FILE_BEGIN))
            return errno_of(GetLastError());
        data.resize(static_cast<size_t>(size.QuadPart));
        size_t done = 0;
        while (done < data.size()) {
            const DWORD chunk = data.size() - done > 0x10000000 ? 0x10000000 : static_cast<DWORD>(data.size() - done);
            DWORD n = 0;
            if (!ReadFile(h_, data.data() + done, chunk, &n, nullptr)) return errno_of(GetLastError());
            if (n == 0) break;
            done += n;
        }
        data.resize(done);
        return 0;
    }

private:
    HANDLE h_;
};
}  // namespace

std::unique_ptr<RecordFile> create_record_file(const char* path, int& error) {
    const HANDLE h = open_plain(path, GENERIC_READ | GENERIC_WRITE, CREATE_NEW, FILE_SHARE_READ, error);
    if (h == INVALID_HANDLE_VALUE) return nullptr;
    return std::unique_ptr<RecordFile>(new WindowsRecordFile(h));
}

namespace {
constexpr int kTemporaryNameAttempts = 16;

// A stream on an open handle; the handle is closed when no stream can be made.
FILE* stream_of(HANDLE h, int flags, const char* mode) {
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), flags);
    if (fd < 0) {
        CloseHandle(h);
        return nullptr;
    }
    FILE* stream = _fdopen(fd, mode);
    if (stream == nullptr) _close(fd);
    return stream;
}

// A new file "<name>.<8 hex digits>.part" that did not exist before, open for reading and writing, and entered in
// the table of names that a console control event deletes (its slot in `slot`); shared for deletion, so that the
// control routine can delete it while it is open. That sharing also lets another process rename it meanwhile, which
// the folder's own rights guard, as they guard the name the file is committed to.
HANDLE create_temporary(const std::string& name, std::string& temporary, int& slot, int& error) {
    std::random_device entropy;
    for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, ".%08x.part", static_cast<unsigned>(entropy()));
        temporary = name + suffix;
        const HANDLE h = open_plain(temporary.c_str(), GENERIC_READ | GENERIC_WRITE, CREATE_NEW,
                                    FILE_SHARE_READ | FILE_SHARE_DELETE, error);
        if (h != INVALID_HANDLE_VALUE) slot = keep_temporary_name(temporary.c_str());
        if (h != INVALID_HANDLE_VALUE || error != EEXIST) return h;
    }
    return INVALID_HANDLE_VALUE;
}

// The character device at `name` (the null device) opened for reading and writing; invalid when the name holds anything else.
HANDLE open_character_device(const char* name) {
    const HANDLE h = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE || GetFileType(h) == FILE_TYPE_CHAR) return h;
    CloseHandle(h);
    return INVALID_HANDLE_VALUE;
}
}  // namespace

bool WholeFileWriter::create(const char* name, bool binary) {
    discard();
    name_ = name;
    int error = 0;
    HANDLE h = open_character_device(name);
    if (h == INVALID_HANDLE_VALUE) h = create_temporary(name_, temporary_, temporary_slot_, error);
    if (h == INVALID_HANDLE_VALUE) {
        temporary_.clear();
        errno = error;
        return false;
    }
    stream_ = stream_of(h, _O_RDWR | (binary ? _O_BINARY : _O_TEXT), binary ? "w+b" : "w+");
    if (stream_ != nullptr) return true;
    discard();
    errno = EACCES;
    return false;
}

int WholeFileWriter::commit(bool& renaming) {
    renaming = false;
    if (stream_ == nullptr) return EBADF;
    int error = 0;
    if (std::fflush(stream_) != 0 || std::ferror(stream_)) error = errno != 0 ? errno : EIO;
    if (error == 0 && !temporary_.empty() &&
        !FlushFileBuffers(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream_)))))
        error = errno_of(GetLastError());
    const int closed = std::fclose(stream_);
    stream_ = nullptr;
    if (error == 0 && closed != 0) error = errno;
    // A plain rename refuses an existing name on Windows; the move replaces a file or link of that name.
    if (error == 0 && !temporary_.empty()) {
        if (MoveFileExA(temporary_.c_str(), name_.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            temporary_.clear();
            forget_temporary_name(temporary_slot_);
            temporary_slot_ = -1;
        } else {
            error = errno_of(GetLastError());
            renaming = true;
        }
    }
    discard();
    return error;
}

void WholeFileWriter::discard() {
    if (stream_ != nullptr) std::fclose(stream_);
    stream_ = nullptr;
    if (!temporary_.empty()) (void)remove_file_entry(temporary_.c_str());
    temporary_.clear();
    forget_temporary_name(temporary_slot_);
    temporary_slot_ = -1;
}

FILE* open_regular_file(const char* path, bool append) {
    int error = 0;
    // Shared as the C runtime shares what it opens: runs side by side each read the configuration and append to
    // the one log.
    const HANDLE h = open_plain(path, append ? FILE_APPEND_DATA : GENERIC_READ, append ? OPEN_ALWAYS : OPEN_EXISTING,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, error);
    if (h == INVALID_HANDLE_VALUE) {
        errno = error;
        return nullptr;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileType(h) != FILE_TYPE_DISK || !GetFileInformationByHandle(h, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || (append && info.nNumberOfLinks > 1)) {
        CloseHandle(h);
        errno = EACCES;
        return nullptr;
    }
    return stream_of(h, append ? _O_APPEND | _O_TEXT : _O_RDONLY | _O_TEXT, append ? "a" : "r");
}

}  // namespace platform
