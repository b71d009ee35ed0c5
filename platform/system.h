// System services: last error, system directory and library presence, computer names, local time, module path,
// environment.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

constexpr uint32_t ERROR_SUCCESS = 0;
constexpr uint32_t ERROR_FILE_NOT_FOUND = 2;
constexpr uint32_t ERROR_ACCESS_DENIED = 5;
constexpr uint32_t ERROR_INVALID_DATA = 13;
constexpr uint32_t ERROR_MOD_NOT_FOUND = 126;
constexpr uint32_t ERROR_PROC_NOT_FOUND = 127;
constexpr uint32_t ERROR_INSUFFICIENT_BUFFER = 122;
constexpr uint32_t ERROR_BUFFER_OVERFLOW = 111;
constexpr uint32_t ERROR_MORE_DATA = 234;
constexpr uint32_t ERROR_NO_MORE_ITEMS = 259;

// GetLastError / SetLastError: the calling thread's last error, set by every failing call below.
uint32_t get_last_error();
void set_last_error(uint32_t code);

// GetSystemDirectoryA: false (last error set) when the directory cannot be given in `room` characters.
bool get_system_directory(std::string& path, uint32_t room);

// A loaded library (LoadLibraryExA / GetProcAddress / FreeLibrary); unloaded when the object goes.
class Library {
public:
    virtual ~Library() = default;
    // GetProcAddress: true when the library exports `name`; false with the last error set otherwise.
    virtual bool has_proc_address(const std::string& name) = 0;
};
// LoadLibraryExA with no flags: null with the last error set when the file cannot be loaded.
Library* load_library_ex(const std::string& path);
void free_library(Library* library);

// GetComputerNameA / GetComputerNameW: false with ERROR_BUFFER_OVERFLOW when the name and its terminator do not
// fit `room` characters.
bool get_computer_name_a(std::string& name, uint32_t room);
bool get_computer_name_w(std::u16string& name, uint32_t room);

// GetLocalTime.
struct SystemTime {
    uint16_t year, month, day_of_week, day, hour, minute, second, milliseconds;
};
SystemTime get_local_time();

// _getpid: the id of this process.
uint32_t get_current_process_id();

// The status the process ends with for the program's result. Windows keeps all 32 bits; a host that shows only
// the low 8 bits ends with 1 where they would read 0 for a failure, so that no failure looks like success.
int process_exit_status(int32_t result);

// GetModuleFileNameA of the running program.
std::string get_module_file_name();

// The process environment; false when the variable is not set.
bool get_environment_variable(const std::string& name, std::string& value);

}  // namespace platform
