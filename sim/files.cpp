#include "platform/files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace platform {

const char* null_device_path() { return "/dev/null"; }

FILE* create_new_file(const char* path, bool binary) {
    const int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    FILE* stream = fdopen(fd, binary ? "wb" : "w");
    if (stream == nullptr) close(fd);
    return stream;
}

bool replace_file(const char* from, const char* to) { return std::rename(from, to) == 0; }

}  // namespace platform
