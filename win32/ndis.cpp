// The driver's device object on Windows: CreateFileA on its path and DeviceIoControl with NDIS queries.
#include "platform/ndis.h"

#include <windows.h>

namespace platform {

namespace {

class Win32DeviceObject : public DeviceObject {
public:
    explicit Win32DeviceObject(HANDLE handle) : handle_(handle) {}
    ~Win32DeviceObject() override { CloseHandle(handle_); }
    Win32DeviceObject(const Win32DeviceObject&) = delete;
    Win32DeviceObject& operator=(const Win32DeviceObject&) = delete;

    bool device_io_control(uint32_t code, const std::vector<uint8_t>& in, std::vector<uint8_t>& out,
                           uint32_t out_room) override {
        std::vector<uint8_t> input = in;
        out.assign(out_room, 0);
        DWORD returned = 0;
        const BOOL ok = DeviceIoControl(handle_, code, input.empty() ? nullptr : input.data(),
                                        static_cast<DWORD>(input.size()), out_room ? out.data() : nullptr, out_room,
                                        &returned, nullptr);
        if (!ok) {
            out.clear();
            return false;
        }
        out.resize(returned < out_room ? returned : out_room);
        return true;
    }

private:
    HANDLE handle_;
};

}  // namespace

std::unique_ptr<DeviceObject> create_file(const std::string& path, uint32_t access, uint32_t share,
                                          uint32_t disposition, uint32_t attributes) {
    HANDLE handle = CreateFileA(path.c_str(), access, share, nullptr, disposition, attributes, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return nullptr;
    return std::unique_ptr<DeviceObject>(new Win32DeviceObject(handle));
}

}  // namespace platform
