// The small platform services on a simulated machine: the stopwatch, the OS name, the time-zone offset and the
// computer name.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "device/platform_services.h"
#include "image/status_codes.h"
#include "platform/clock.h"
#include "tests/support/sim_fixture.h"

namespace {

class PlatformServices : public SimFixture {};

TEST_F(PlatformServices, StopwatchOnTheMachineClock) {
    start();
    qrel_nvm_start_timer();
    platform::sleep_ms(2999);
    double seconds = -1;
    qrel_nvm_get_elapsed_sec(seconds);
    EXPECT_EQ(seconds, 2.0);
    uint32_t ms = 0;
    EXPECT_EQ(qrel_nvm_get_elapsed_ms(ms), 0);
    EXPECT_EQ(ms, 2999u);
}

TEST_F(PlatformServices, OsNameFromTheVersionText) {
    const struct {
        const char* version;
        int major, minor;
        const char* name;
    } cases[] = {{"10.0.17763", 10, 0, "Windows Server 2019"},
                 {"10.0.20348", 10, 0, "Windows Server 2022"},
                 {"10.0.14393", 10, 0, "Windows Server 2016"},
                 {"6.3.9600", 6, 3, "untouched"}};
    for (const auto& c : cases) {
        builder.machine().os_version = c.version;
        start();
        int32_t major = -1, minor = -1;
        char name[32] = "untouched";
        EXPECT_EQ(qrel_nvm_get_os_info(major, minor, name), 0) << c.version;
        EXPECT_EQ(major, c.major) << c.version;
        EXPECT_EQ(minor, c.minor) << c.version;
        EXPECT_STREQ(name, c.name) << c.version;
    }
    EXPECT_NE(log_text().find("os_name = Windows Server 2019 os_major = 10 os_minor = 0\n"), std::string::npos);
}

TEST_F(PlatformServices, OsNameFailuresReleaseEverything) {
    const struct {
        const char* call;
        const char* message;
    } cases[] = {{"com.init", "CoInitializeEx failed with errno : 1\n"},
                 {"com.create_instance", "CoCreateInstance failed with errno : 1\n"},
                 {"wmi.connect", "ConnectServer failed with errno : 1\n"},
                 {"com.proxy_blanket", "CoSetProxyBlanket failed with errno : 1\n"},
                 {"wmi.query", "ExecQuery failed with errno : 1\n"},
                 {"wmi.get", "ExecQuery Version failed with errno : 1\n"}};
    for (const auto& c : cases) {
        builder.machine().faults.clear();
        builder.add_fault(c.call);
        start();
        int32_t major = 0, minor = 0;
        char name[32] = "";
        EXPECT_EQ(qrel_nvm_get_os_info(major, minor, name), -1) << c.call;
        EXPECT_NE(log_text().find(c.message), std::string::npos) << c.call;
        EXPECT_EQ(state().com_init_count, 0) << c.call;
        EXPECT_EQ(state().live_objects, 0) << c.call;
    }
}

TEST_F(PlatformServices, TimeZoneOffset) {
    const char* saved = std::getenv("TZ");
    const std::string previous = saved != nullptr ? saved : "";
    const time_t when = 1767261600;
    for (const auto& c : {std::make_pair("UTC-1", 60), std::make_pair("UTC+5", -300), std::make_pair("UTC", 0),
                          std::make_pair("XYZ-5:30", 330)}) {
        setenv("TZ", c.first, 1);
        tzset();
        EXPECT_EQ(qrel_nvm_time_zone_offset(when), c.second) << c.first;
    }
    setenv("TZ", "UTC-1", 1);
    tzset();
    start();
    uint16_t month = 0, year = 0, hour = 0, day = 0, second = 0, minute = 0, ms = 0;
    int16_t offset = 0;
    EXPECT_EQ(qrel_nvm_get_local_time(month, year, hour, day, second, minute, ms, offset), 0);
    EXPECT_EQ(offset, 60);
    EXPECT_EQ(year, 2026);  // the machine's virtual clock starts at 2026-01-01 10:00 UTC
    EXPECT_EQ(month, 1);
    EXPECT_EQ(day, 1);
    EXPECT_EQ(hour, 11);
    if (saved != nullptr)
        setenv("TZ", previous.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TEST_F(PlatformServices, ComputerNameAndStubs) {
    start();
    char name[255] = "untouched";
    EXPECT_EQ(qrel_nvm_get_computer_name(name), 0);
    EXPECT_STREQ(name, "QRELHOST01");
    builder.add_fault("system.computer_name");
    start();
    std::strcpy(name, "untouched");
    EXPECT_EQ(qrel_nvm_get_computer_name(name), 0);
    EXPECT_STREQ(name, "untouched");
    EXPECT_EQ(qrel_nvm_unsupported_op("adapter", 1, 2), HVCRETVAL_UNSUPPORTED_PLATFORM);
    EXPECT_FALSE(qrel_nvm_unsupported_query("adapter"));
    EXPECT_EQ(qrel_nvm_rewrite_item(), HVCRETVAL_UNSUPPORTED_OPERATION);
}

}  // namespace
