#include "update/online_metadata.h"

#include <cstring>

bool read_metadata_line(FILE* stream, char (&line)[METADATA_LINE_SIZE]) {
    if (std::fgets(line, sizeof line, stream) == nullptr) {
        line[0] = '\0';
        return false;
    }
    size_t length = std::strlen(line);
    if (length > 0 && line[length - 1] == '\n') {
        line[--length] = '\0';
        if (length > 0 && line[length - 1] == '\r') line[--length] = '\0';
    }
    return true;
}

std::string metadata_line_value(const char* line) {
    const char* colon = std::strchr(line, ':');
    if (colon == nullptr) return std::string();
    const char* begin = colon + 1;
    const char* comma = std::strchr(begin, ',');
    const char* end = comma != nullptr ? comma : begin + std::strlen(begin);
    const void* open = std::memchr(begin, '"', static_cast<size_t>(end - begin));
    if (open == nullptr) return std::string();
    const char* value = static_cast<const char*>(open) + 1;
    const void* close = std::memchr(value, '"', static_cast<size_t>(end - value));
    if (close == nullptr) return std::string();
    return std::string(value, static_cast<const char*>(close));
}

metadata_search_result find_metadata_value(FILE* stream, const char* key, bool stop_at_no_data, std::string& value) {
    value.clear();
    char line[METADATA_LINE_SIZE];
    while (read_metadata_line(stream, line)) {
        if (stop_at_no_data && std::strstr(line, "No Data available") != nullptr) return METADATA_NO_DATA;
        if (std::strstr(line, key) != nullptr) {
            value = metadata_line_value(line);
            return METADATA_VALUE_FOUND;
        }
    }
    return METADATA_KEY_MISSING;
}
