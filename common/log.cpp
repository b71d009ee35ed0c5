#include "common/log.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include "common/settings.h"
#include "common/win_numbers.h"

const char* const QRELNVM_CONF_FILE = "qrelnvm.conf";
const char* const QRELNVM_LOG_FILE = "qrelnvm.log";
const char* const QRELNVM_DEFAULT_CONF_TEXT =
    "#qrelnvm configuration file v1.0\n"
    "\n"
    "#Supported values for qrelnvm log level\n"
    "#0 - Disabled\n"
    "#1 - Error\n"
    "#2 - Debug\n"
    "#3 - Error | Debug\n"
    "#4 - Information\n"
    "#5 - Error | Information\n"
    "#6 - Debug | Information\n"
    "#7 - Error | Debug | Information\n"
    "QREL_NVM_LOG_LEVEL=7\n";

namespace {

FILE* g_log_file = nullptr;
uint32_t g_log_mask = 0;

const char* const kLevelKey = "QREL_NVM_LOG_LEVEL";
// The characters of the configuration file one read takes.
constexpr size_t kConfLineRoom = 255;

// The mask of a key line: the token after the first "=", up to a space, read as hexadecimal.
uint32_t mask_from_key_line(char* line) {
    char* eq = std::strchr(line, '=');
    if (eq == nullptr) return 0;
    char* token = eq + 1;
    char* space = std::strchr(token, ' ');
    if (space != nullptr) *space = '\0';
    return win_strtoul(token, nullptr, 16);
}

// After a piece that filled the room without a line end: whether nothing but the line end (or the end of the
// file) follows, so that the line fitted. The line end is left for the next read.
bool rest_of_line_is_empty(FILE* conf) {
    const int next = std::getc(conf);
    if (next == EOF) return true;
    std::ungetc(next, conf);
    return next == '\n';
}

}  // namespace

void qrelnvm_log_init(const log_file_calls& files) {
    g_log_mask = 0;
    qrelnvm_reset_settings();
    FILE* conf = files.open_regular(QRELNVM_CONF_FILE, false);
    if (conf == nullptr) {
        // Written whole or not at all: a file cut short by a full disk would turn logging off for good.
        (void)files.write_whole_text(QRELNVM_CONF_FILE, QRELNVM_DEFAULT_CONF_TEXT);
        return;
    }
    // The file is read in pieces of at most 255 characters. The first piece that holds the level key gives the
    // mask; an online setting is taken only from a line that fits one piece whole, so that a long line's tail
    // never reads as a setting of its own.
    char line[kConfLineRoom + 1];
    bool mask_read = false;
    bool at_line_start = true;
    uint32_t line_number = 0;
    std::vector<uint32_t> too_long;
    while (std::fgets(line, sizeof line, conf) != nullptr) {
        const size_t length = std::strlen(line);
        const bool ends_line = length > 0 && line[length - 1] == '\n';
        const bool starts_line = at_line_start;
        at_line_start = ends_line;
        if (starts_line) {
            ++line_number;
            if (!ends_line && !rest_of_line_is_empty(conf))
                too_long.push_back(line_number);
            else if (qrelnvm_take_setting_line(line))
                continue;
        }
        if (!mask_read && std::strstr(line, kLevelKey) != nullptr) {
            g_log_mask = mask_from_key_line(line);
            mask_read = true;
        }
    }
    std::fclose(conf);
    if (g_log_mask == 0) return;
    g_log_file = files.open_regular(QRELNVM_LOG_FILE, true);
    if (g_log_file == nullptr) {
        std::fputs("ERROR: Log file creation failed\n", stdout);
        return;
    }
    for (const uint32_t number : too_long)
        qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR, "%s: line %u of %s is too long (over %u characters), passed over\n",
                    "qrelnvm_log_init", static_cast<unsigned>(number), QRELNVM_CONF_FILE,
                    static_cast<unsigned>(kConfLineRoom));
}

void qrelnvm_log(int destination, int level, const char* format, ...) {
    const bool to_file = g_log_file != nullptr && (destination == LOG_DEST_FILE || destination == LOG_DEST_BOTH) &&
                         (static_cast<uint32_t>(level) & g_log_mask) != 0;
    const bool to_console = destination == LOG_DEST_CONSOLE || destination == LOG_DEST_BOTH;
    if (to_file) {
        if (level != LOG_LEVEL_INFO) {
            std::time_t now = std::time(nullptr);
            char stamp[64] = {0};
            // ctime's 24-character form without its line end.
            const char* text = std::ctime(&now);
            if (text != nullptr) std::snprintf(stamp, sizeof stamp, "%.24s", text);
            std::fprintf(g_log_file, "%s   ", stamp);
            if (level == LOG_LEVEL_ERROR) std::fputs("ERROR:", g_log_file);
            if (level == LOG_LEVEL_DEBUG) std::fputs("DEBUG:", g_log_file);
        }
        va_list args;
        va_start(args, format);
        std::vfprintf(g_log_file, format, args);
        va_end(args);
        // Each record reaches the file at once, so an abnormal end keeps the lines that explain it.
        std::fflush(g_log_file);
    }
    if (to_console) {
        FILE* stream = level == LOG_LEVEL_INFO ? stdout : stderr;
        va_list args;
        va_start(args, format);
        std::vfprintf(stream, format, args);
        va_end(args);
    }
}

void qrelnvm_log_close() {
    if (g_log_file != nullptr) {
        std::fclose(g_log_file);
        g_log_file = nullptr;
    }
}

uint32_t qrelnvm_log_mask() { return g_log_mask; }
