// System services on Windows: last error, system directory, libraries, computer names, local time, module path,
// environment.
#include "platform/system.h"

#include <windows.h>

#include <vector>

namespace platform {

namespace {

class Win32Library : public Library {
public:
    explicit Win32Library(HMODULE module) : module_(module) {}
    ~Win32Library() override { FreeLibrary(module_); }
    Win32Library(const Win32Library&) = delete;
    Win32Library& operator=(const Win32Library&) = delete;

    bool has_proc_address(const std::string& name) override {
        return GetProcAddress(module_, name.c_str()) != nullptr;
    }

private:
    HMODULE module_;
};

}  // namespace

uint32_t get_last_error() { return GetLastError(); }
void set_last_error(uint32_t code) { SetLastError(code); }

bool get_system_directory(std::string& path, uint32_t room) {
    if (room == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return false;
    }
    std::vector<char> buffer(room, '\0');
    const UINT n = GetSystemDirectoryA(buffer.data(), room);
    if (n == 0) return false;
    if (n >= room) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return false;
    }
    path.assign(buffer.data(), n);
    return true;
}

Library* load_library_ex(const std::string& path) {
    HMODULE module = LoadLibraryExA(path.c_str(), nullptr, 0);
    if (module == nullptr) return nullptr;
    return new Win32Library(module);
}

void free_library(Library* library) { delete library; }

bool get_computer_name_a(std::string& name, uint32_t room) {
    std::vector<char> buffer(room + 1, '\0');
    DWORD size = room;
    if (!GetComputerNameA(buffer.data(), &size)) return false;
    name.assign(buffer.data(), size);
    return true;
}

bool get_computer_name_w(std::u16string& name, uint32_t room) {
    std::vector<wchar_t> buffer(room + 1, L'\0');
    DWORD size = room;
    if (!GetComputerNameW(buffer.data(), &size)) return false;
    name.assign(reinterpret_cast<const char16_t*>(buffer.data()), size);
    return true;
}

SystemTime get_local_time() {
    SYSTEMTIME st;
    GetLocalTime(&st);
    SystemTime t{};
    t.year = st.wYear;
    t.month = st.wMonth;
    t.day_of_week = st.wDayOfWeek;
    t.day = st.wDay;
    t.hour = st.wHour;
    t.minute = st.wMinute;
    t.second = st.wSecond;
    t.milliseconds = st.wMilliseconds;
    return t;
}

uint32_t get_current_process_id() { return GetCurrentProcessId(); }

int process_exit_status(int32_t result) { return result; }

std::string get_module_file_name() {
    std::vector<char> buffer(MAX_PATH, '\0');
    for (;;) {
        const DWORD n = GetModuleFileNameA(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) return std::string();
        if (n < buffer.size()) return std::string(buffer.data(), n);
        if (buffer.size() >= 32768) return std::string();
        buffer.resize(buffer.size() * 2);
    }
}

bool get_environment_variable(const std::string& name, std::string& value) {
    std::vector<char> buffer(256, '\0');
    for (;;) {
        SetLastError(ERROR_SUCCESS);
        const DWORD n = GetEnvironmentVariableA(name.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) {
            if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return false;
            value.clear();
            return true;
        }
        if (n < buffer.size()) {
            value.assign(buffer.data(), n);
            return true;
        }
        buffer.resize(n);
    }
}

}  // namespace platform
