#include "frontend/file_utils.h"

#include <cstdlib>
#include <cstring>

#include "common/whole_file.h"

uint8_t g_verbose_delete = 0;

uint8_t* read_file_to_buffer(const char* path, const char* mode, size_t* out_length, int32_t* out_status) {
    int32_t ignored_status = 0;
    int32_t& status = out_status != nullptr ? *out_status : ignored_status;
    // A pipe, a device or a file larger than any patch has no length to take: refused before it is opened.
    if (path != nullptr && !may_read_whole_file(path)) {
        status = READ_FILE_EMPTY_OR_SHORT;
        return nullptr;
    }
    FILE* file = open_file_if_given(path, mode);
    if (file == nullptr) {
        status = READ_FILE_OPEN_FAILED;
        return nullptr;
    }
    long length = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) length = std::ftell(file);
    if (length < 1 || std::fseek(file, 0, SEEK_SET) != 0) {
        std::fclose(file);
        status = READ_FILE_EMPTY_OR_SHORT;
        return nullptr;
    }
    const size_t size = static_cast<size_t>(length);
    uint8_t* buffer = static_cast<uint8_t*>(std::malloc(size));
    if (buffer == nullptr) {
        std::fclose(file);
        status = READ_FILE_NO_MEMORY;
        return nullptr;
    }
    std::memset(buffer, 0, size);
    const size_t arrived = std::fread(buffer, 1, size, file);
    std::fclose(file);
    if (arrived < size) {
        std::free(buffer);
        status = READ_FILE_EMPTY_OR_SHORT;
        return nullptr;
    }
    if (out_length != nullptr) *out_length = size;
    status = READ_FILE_OK;
    return buffer;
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
