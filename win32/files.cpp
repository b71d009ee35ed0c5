// Host file facilities on Windows.
#include "platform/files.h"

#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>

namespace platform {

namespace {

int errno_of(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND: return ENOENT;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS: return EEXIST;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL: return ENOSPC;
        default: return EACCES;
    }
}

// Opens the file itself, never what a link or another reparse point names.
HANDLE open_plain(const char* path, DWORD access, DWORD disposition, int& error) {
    const HANDLE h = CreateFileA(path, access, FILE_SHARE_READ, nullptr, disposition,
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
    LARGE_INTEGER size;
    const void* view = nullptr;
    if (GetFileSizeEx(file, &size) && size.QuadPart > 0 && static_cast<uint64_t>(size.QuadPart) <= SIZE_MAX) {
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
    return std::unique_ptr<FileMapping>(new WindowsMapping(file, view, static_cast<size_t>(size.QuadPart)));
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
    const HANDLE h = open_plain(path, GENERIC_READ | GENERIC_WRITE, CREATE_NEW, error);
    if (h == INVALID_HANDLE_VALUE) return nullptr;
    return std::unique_ptr<RecordFile>(new WindowsRecordFile(h));
}

int read_whole_file(const char* path, std::vector<uint8_t>& data) {
    data.clear();
    int error = 0;
    const HANDLE h = open_plain(path, GENERIC_READ, OPEN_EXISTING, error);
    if (h == INVALID_HANDLE_VALUE) return error;
    uint8_t chunk[65536];
    for (;;) {
        DWORD n = 0;
        if (!ReadFile(h, chunk, sizeof chunk, &n, nullptr)) {
            error = errno_of(GetLastError());
            break;
        }
        if (n == 0) break;
        data.insert(data.end(), chunk, chunk + n);
    }
    CloseHandle(h);
    return error;
}

FILE* open_new_file(const char* path, bool binary) {
    const int fd = _open(path, _O_WRONLY | _O_CREAT | _O_EXCL | (binary ? _O_BINARY : _O_TEXT), _S_IREAD | _S_IWRITE);
    if (fd < 0) return nullptr;
    FILE* stream = _fdopen(fd, binary ? "wb" : "w");
    if (stream == nullptr) _close(fd);
    return stream;
}

// A plain rename refuses an existing target on Windows; the move replaces it.
bool replace_file(const char* from, const char* to) {
    return MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

}  // namespace platform
