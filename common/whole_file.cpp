#include "common/whole_file.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

bool may_read_whole_file(const char* path) {
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (status.type() == std::filesystem::file_type::not_found || status.type() == std::filesystem::file_type::none)
        return true;
    if (!std::filesystem::is_regular_file(status)) {
        errno = std::filesystem::is_directory(status) ? EISDIR : EINVAL;
        return false;
    }
    const uintmax_t size = std::filesystem::file_size(path, error);
    if (!error && size > WHOLE_FILE_MAX_BYTES) {
        errno = EFBIG;
        return false;
    }
    return true;
}
