#include "common/settings.h"

#include <cstring>

#include "common/win_numbers.h"

const char* const QRELNVM_DEFAULT_ONLINE_HOST = "support.halvorin.com";

namespace {

online_settings g_settings;

const char* const kHostKey = "QREL_NVM_ONLINE_HOST=";
const char* const kCaFileKey = "QREL_NVM_ONLINE_CA_FILE=";
const char* const kTimeoutKey = "QREL_NVM_ONLINE_TIMEOUT=";

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The value after the key: blanks around it and the line end dropped.
std::string value_after(const char* line, const char* key) {
    const char* begin = line + std::strlen(key);
    while (*begin != '\0' && is_blank(*begin)) ++begin;
    const char* end = begin + std::strlen(begin);
    while (end > begin && is_blank(end[-1])) --end;
    return std::string(begin, end);
}

bool starts_with(const char* line, const char* key) { return std::strncmp(line, key, std::strlen(key)) == 0; }

}  // namespace

const online_settings& qrelnvm_online_settings() { return g_settings; }

void qrelnvm_reset_settings() { g_settings = online_settings(); }

bool qrelnvm_take_setting_line(const char* line) {
    if (starts_with(line, kHostKey)) {
        const std::string host = value_after(line, kHostKey);
        g_settings.host = host.empty() ? QRELNVM_DEFAULT_ONLINE_HOST : host;
        return true;
    }
    if (starts_with(line, kCaFileKey)) {
        g_settings.ca_file = value_after(line, kCaFileKey);
        return true;
    }
    if (starts_with(line, kTimeoutKey)) {
        const std::string text = value_after(line, kTimeoutKey);
        uint32_t seconds = 0;  // left at 0 when the text is no number
        (void)win_read_number_word(text.c_str(), number_word::decimal, seconds);
        // A value that is not a number of seconds keeps the default; a huge one is capped.
        if (seconds == 0)
            g_settings.timeout_seconds = QRELNVM_DEFAULT_ONLINE_TIMEOUT;
        else
            g_settings.timeout_seconds = seconds < QRELNVM_MAX_ONLINE_TIMEOUT ? seconds : QRELNVM_MAX_ONLINE_TIMEOUT;
        return true;
    }
    return false;
}
