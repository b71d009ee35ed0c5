/*
 * Builds the tab-separated line of an install attempt and adds it to the log item in NVM. A caller
 * takes the time from firmware_clock, has install_log_line format it, and passes the result to
 * append_install_log, which reads the whole log, extends it in memory and writes it back as one
 * item. Nothing is kept here between calls.
 */
#include "sim/install_log.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "platform/clock.h"

namespace sim {

FirmwareTime firmware_clock(const FirmwareState& fw) {
    if (fw.time.set) return fw.time;
    FirmwareTime t;
    const time_t now = platform::time_now();
    struct tm utc {};
    gmtime_r(&now, &utc);
    t.year = static_cast<uint16_t>(utc.tm_year + 1900);
    t.month = static_cast<uint8_t>(utc.tm_mon + 1);
    t.day = static_cast<uint8_t>(utc.tm_mday);
    t.hour = static_cast<uint8_t>(utc.tm_hour);
    t.minute = static_cast<uint8_t>(utc.tm_min);
    t.second = static_cast<uint8_t>(utc.tm_sec);
    return t;
}

std::string install_log_line(const FirmwareTime& t, const std::string& description, const std::string& version,
                             uint32_t items_written, bool success) {
    char when[32];
    std::snprintf(when, sizeof when, "%04u-%02u-%02u %02u:%02u:%02u", unsigned(t.year), unsigned(t.month),
                  unsigned(t.day), unsigned(t.hour), unsigned(t.minute), unsigned(t.second));
    // Tabs and line ends inside the package's texts would break the line apart.
    auto clean = [](std::string text, const char* fallback) {
        for (char& ch : text)
            if (ch == '\t' || ch == '\n' || ch == '\r' || ch == '\0') ch = ' ';
        return text.empty() ? std::string(fallback) : text;
    };
    return std::string(when) + "\t" + clean(description, "Firmware Package") + "\t" + clean(version, "unknown") +
           "\t" + std::to_string(items_written) + "\t" + (success ? "Success" : "Failed") + "\tF\n";
}

uint16_t append_install_log(NvmImage& nvm, const std::string& line) {
    const int32_t index = nvm.find(NVM_TYPE_PKGLOG, 0, 0);
    std::string text;
    uint32_t room = INSTALL_LOG_ROOM;
    uint16_t attr = 0;
    if (index >= 0) {
        const std::vector<uint8_t> data = nvm.data_of(static_cast<uint32_t>(index));
        // Reading ends at the first NUL, so the padding of an earlier append never lands in front
        // of the new line.
        text.assign(data.begin(), std::find(data.begin(), data.end(), uint8_t(0)));
        // A larger existing item keeps its room; a smaller one grows to INSTALL_LOG_ROOM.
        room = std::max(room, nvm.entries()[static_cast<size_t>(index)].length);
        attr = nvm.entries()[static_cast<size_t>(index)].attr;
    }
    if (!text.empty() && text.back() != '\n') text += '\n';  // a cut-off last line stays a line of its own
    text += line;
    // The padded size counts: with 4096 bytes of room, 4093 round up to 4096 and fit, while 4097
    // become 4100 and cost the oldest line.
    while ((text.size() + 3) / 4 * 4 > room) {
        const std::string::size_type end = text.find('\n');
        // The last line is never dropped; if it alone is too long, the final resize cuts it.
        if (end == std::string::npos || end + 1 >= text.size()) break;
        text.erase(0, end + 1);
    }
    std::vector<uint8_t> data(text.begin(), text.end());
    data.resize((data.size() + 3) / 4 * 4, 0);
    if (data.size() > room) data.resize(room);
    return nvm.put_item(NVM_TYPE_PKGLOG, 0, 0, attr, room, data);
}

}  // namespace sim
