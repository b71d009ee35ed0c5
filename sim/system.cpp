// System services of the simulated machine.
#include "platform/system.h"

#include <unistd.h>

#include <cstdlib>
#include <ctime>

#include "platform/clock.h"
#include "platform/text_codec.h"
#include "sim/faults.h"
#include "sim/machine.h"
#include "sim/process_state.h"

namespace platform {

namespace {
// One value per thread, so a failure in one thread does not overwrite the code another is about to
// read. The calls here set it when they fail and leave it alone when they succeed, so it has
// meaning only after a failure.
thread_local uint32_t thread_last_error = 0;

class SimLibrary : public Library {
public:
    // Every name counts as present unless a fault rule for that name says otherwise.
    bool has_proc_address(const std::string& name) override {
        sim::FaultRule rule;
        if (sim::take_fault("system.proc_address", name, "", &rule)) {
            set_last_error(rule.error);
            return false;
        }
        return true;
    }
};
}  // namespace

uint32_t get_last_error() { return thread_last_error; }
void set_last_error(uint32_t code) { thread_last_error = code; }

bool get_system_directory(std::string& path, uint32_t room) {
    sim::FaultRule rule;
    if (sim::take_fault("system.directory", "", "", &rule)) {
        set_last_error(rule.error);
        return false;
    }
    const std::string& dir = sim::current_machine().system_directory;
    // An empty directory setting fails in the same way as too little room. The terminator counts:
    // a path of 19 characters needs room for 20.
    if (dir.empty() || dir.size() + 1 > room) {
        set_last_error(ERROR_INSUFFICIENT_BUFFER);
        return false;
    }
    path = dir;
    return true;
}

// The path is not looked up anywhere; it only selects a fault rule. The caller owns the returned
// object and gives it back through free_library.
Library* load_library_ex(const std::string& path) {
    sim::FaultRule rule;
    if (sim::take_fault("system.load_library", path, "", &rule)) {
        set_last_error(rule.error);
        return nullptr;
    }
    return new SimLibrary();
}

void free_library(Library* library) { delete library; }

bool get_computer_name_a(std::string& name, uint32_t room) {
    sim::FaultRule rule;
    if (sim::take_fault("system.computer_name", "", "", &rule)) {
        set_last_error(rule.error);
        return false;
    }
    const std::string& computer = sim::current_machine().computer_name;
    if (computer.size() + 1 > room) {
        set_last_error(ERROR_BUFFER_OVERFLOW);
        return false;
    }
    name = computer;
    return true;
}

// Goes through the narrow call, so one fault rule governs both. The narrow call gets ample room
// because the caller's room counts UTF-16 units, which can be checked only after conversion: é
// takes two bytes in UTF-8 but one unit here.
bool get_computer_name_w(std::u16string& name, uint32_t room) {
    std::string narrow;
    if (!get_computer_name_a(narrow, 0xFFFF)) return false;
    const std::u16string wide = ansi_to_wide(narrow);
    if (wide.size() + 1 > room) {
        set_last_error(ERROR_BUFFER_OVERFLOW);
        return false;
    }
    name = wide;
    return true;
}

SystemTime get_local_time() {
    const time_t now = time_now();
    struct tm local {};
    localtime_r(&now, &local);
    SystemTime t{};
    // struct tm counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1.
    t.year = static_cast<uint16_t>(local.tm_year + 1900);
    t.month = static_cast<uint16_t>(local.tm_mon + 1);
    t.day_of_week = static_cast<uint16_t>(local.tm_wday);
    t.day = static_cast<uint16_t>(local.tm_mday);
    t.hour = static_cast<uint16_t>(local.tm_hour);
    t.minute = static_cast<uint16_t>(local.tm_min);
    t.second = static_cast<uint16_t>(local.tm_sec);
    t.milliseconds = static_cast<uint16_t>(clock_ms() % 1000);
    return t;
}

// A process id of 0 in the machine means that none is fixed, and the real one is used.
uint32_t get_current_process_id() {
    const uint32_t fixed = sim::current_machine().process_id;
    return fixed != 0 ? fixed : static_cast<uint32_t>(getpid());
}

// The system keeps only the low eight bits of an exit status, so a failure such as 256 would read
// as success. Such results become 1; 257 stays as it is, since its low byte is already 1.
int process_exit_status(int32_t result) {
    return result != 0 && (result & 0xFF) == 0 ? 1 : result;
}

std::string get_module_file_name() {
    char buffer[4096];
    // readlink writes no terminator, so the string is built from the returned length. A failure
    // gives an empty string.
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

// A variable set to an empty text returns true with an empty value; only an unset one returns
// false and leaves value untouched.
bool get_environment_variable(const std::string& name, std::string& value) {
    const char* v = std::getenv(name.c_str());
    if (v == nullptr) return false;
    value = v;
    return true;
}

}  // namespace platform
