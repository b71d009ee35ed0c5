#include "frontend/file_utils.h"

#include <cstdlib>
#include <cstring>

#include "platform/files.h"

uint8_t g_verbose_delete = 0;

uint8_t* read_file_to_buffer(const char* path, const char* mode, size_t* out_length, int32_t* out_status) {
    int32_t ignored_status = 0;
    int32_t& status = out_status != nullptr ? *out_status : ignored_status;
    // The bytes are read as they are stored; without a name or a mode there is nothing to open.
    uint8_t* buffer = nullptr;
    size_t length = 0;
    const platform::WholeFileStatus read = path != nullptr && mode != nullptr
                                               ? platform::read_whole_file(path, platform::WholeFileRules{},
                                                                           &buffer, &length)
                                               : platform::WholeFileStatus::open_failed;
    switch (read) {
        case platform::WholeFileStatus::ok:
            if (out_length != nullptr) *out_length = length;
            status = READ_FILE_OK;
            return buffer;
        case platform::WholeFileStatus::open_failed: status = READ_FILE_OPEN_FAILED; break;
        case platform::WholeFileStatus::no_memory: status = READ_FILE_NO_MEMORY; break;
        case platform::WholeFileStatus::not_regular:
        case platform::WholeFileStatus::too_large:
        case platform::WholeFileStatus::empty:
        case platform::WholeFileStatus::read_failed: status = READ_FILE_EMPTY_OR_SHORT; break;
    }
    return nullptr;
}

uint32_t split_string(char* text, const char* delimiters) {
    if (text == nullptr) return 0xFFFFFFFFu;
    if (delimiters == nullptr) return 0;
    uint32_t replaced = 0;
    for (char* p = text; *p != '\0'; ++p) {
        if (std::strchr(delimiters, *p) != nullptr) {
            *p = '\0';
            ++replaced;
        }
    }
    return replaced;
}

void qrelnvm_delete_file(const char* path) {
    if (path == nullptr) return;
    if (std::remove(path) == 0 && g_verbose_delete != 0) {
        std::printf("%s: %s deleted\n", "qrelnvm_delete_file", path);
    }
}

FILE* open_file_if_given(const char* path, const char* mode) {
    if (path == nullptr || mode == nullptr) return nullptr;
    return std::fopen(path, mode);
}

void close_file_if_open(FILE* stream) {
    if (stream != nullptr) std::fclose(stream);
}
