// Host file facilities on Windows.
#include "platform/files.h"

#include <windows.h>

namespace platform {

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

}  // namespace platform
