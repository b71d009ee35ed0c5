#include "device/platform_services.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>

#include "common/log.h"
#include "image/status_codes.h"
#include "platform/clock.h"
#include "platform/system.h"
#include "platform/text_codec.h"
#include "platform/wmi.h"

using namespace platform::wmi;

namespace {
uint32_t stopwatch_start = 0;
constexpr size_t OS_NAME_ROOM = 32;
constexpr size_t VERSION_MAX = 255;

// Releases the COM objects before the apartment is left, on every path.
struct ComSession {
    bool initialised = false;
    std::unique_ptr<Locator> locator;
    std::unique_ptr<Services> services;
    std::unique_ptr<ObjectEnum> objects;
    ~ComSession() {
        objects.reset();
        services.reset();
        locator.reset();
        if (initialised) co_uninitialize();
    }
};

int failed(const char* format) {
    qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR, format, static_cast<int>(platform::get_last_error()));
    return -1;
}
}  // namespace

void qrel_nvm_start_timer() { stopwatch_start = platform::clock_ms(); }

int32_t qrel_nvm_get_elapsed_ms(uint32_t& ms) {
    ms = platform::clock_ms() - stopwatch_start;
    return 0;
}

void qrel_nvm_get_elapsed_sec(double& seconds) {
    const uint32_t elapsed = platform::clock_ms() - stopwatch_start;
    seconds = static_cast<double>(elapsed / 1000);
}

int16_t qrel_nvm_time_zone_offset(long long when) {
    const time_t now = static_cast<time_t>(when);
    struct tm local {}, utc {};
    localtime_r(&now, &local);
    const time_t local_seconds = mktime(&local);
    gmtime_r(&now, &utc);
    utc.tm_isdst = -1;
    const time_t utc_seconds = mktime(&utc);
    return static_cast<int16_t>(static_cast<long long>(difftime(local_seconds, utc_seconds)) / 60);
}

int32_t qrel_nvm_get_local_time(uint16_t& month, uint16_t& year, uint16_t& hour, uint16_t& day, uint16_t& second,
                                uint16_t& minute, uint16_t& millisecond, int16_t& offset_minutes) {
    const platform::SystemTime t = platform::get_local_time();
    month = t.month;
    year = t.year;
    hour = t.hour;
    day = t.day;
    second = t.second;
    minute = t.minute;
    millisecond = t.milliseconds;
    offset_minutes = qrel_nvm_time_zone_offset(static_cast<long long>(platform::time_now()));
    return 0;
}

int32_t qrel_nvm_get_computer_name(char* name) {
    std::string computer;
    if (platform::get_computer_name_a(computer, 255)) std::snprintf(name, 255, "%s", computer.c_str());
    return 0;
}

int32_t qrel_nvm_get_os_info(int32_t& major, int32_t& minor, char* name) {
    ComSession com;
    if (!succeeded(co_initialize_ex(COINIT_MULTITHREADED))) return failed("CoInitializeEx failed with errno : %d\n");
    com.initialised = true;
    if (!succeeded(co_create_instance(CLSID_WbemLocator, CLSCTX_INPROC_SERVER, IID_IWbemLocator, com.locator)) ||
        !com.locator)
        return failed("CoCreateInstance failed with errno : %d\n");
    if (!succeeded(com.locator->connect_server(u"ROOT\\CIMV2", 0, com.services)) || !com.services)
        return failed("ConnectServer failed with errno : %d\n");
    if (!succeeded(co_set_proxy_blanket(*com.services, RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE, RPC_C_AUTHN_LEVEL_CALL,
                                        RPC_C_IMP_LEVEL_IMPERSONATE, EOAC_NONE)))
        return failed("CoSetProxyBlanket failed with errno : %d\n");
    if (!succeeded(com.services->exec_query(u"WQL", u"SELECT * FROM Win32_OperatingSystem",
                                            WBEM_FLAG_FORWARD_ONLY | WBEM_FLAG_RETURN_IMMEDIATELY, com.objects)) ||
        !com.objects)
        return failed("ExecQuery failed with errno : %d\n");
    while (true) {
        std::unique_ptr<ClassObject> object;
        uint32_t returned = 0;
        com.objects->next(WBEM_INFINITE, object, returned);
        if (returned == 0 || !object) break;
        Variant version;
        if (!succeeded(object->get(u"Version", version)) || version.vt != VT_BSTR)
            return failed("ExecQuery Version failed with errno : %d\n");
        const std::string text = platform::wide_to_ansi(version.text).substr(0, VERSION_MAX);
        if (text.find("10.0") != std::string::npos) std::snprintf(name, OS_NAME_ROOM, "%s", "Windows Server 2016");
        int build = 0;
        if (std::sscanf(text.c_str(), "%d.%d.%d", &major, &minor, &build) == 3 && build >= 17713)
            std::snprintf(name, OS_NAME_ROOM, "%s", build < 20170 ? "Windows Server 2019" : "Windows Server 2022");
        qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_DEBUG, "os_name = %s os_major = %d os_minor = %d\n", name, major, minor);
    }
    return 0;
}

int32_t qrel_nvm_unsupported_op(const char* adapter, ...) { return HVCRETVAL_UNSUPPORTED_PLATFORM; }
bool qrel_nvm_unsupported_query(const char* adapter) { return false; }
int32_t qrel_nvm_rewrite_item(...) { return HVCRETVAL_UNSUPPORTED_OPERATION; }
