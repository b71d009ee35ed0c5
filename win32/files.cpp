// Host file facilities on Windows.
#include "platform/files.h"

#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

namespace platform {

const char* null_device_path() { return "NUL"; }

FILE* create_new_file(const char* path, bool binary) {
    const int fd = _open(path, _O_WRONLY | _O_CREAT | _O_EXCL | (binary ? _O_BINARY : _O_TEXT), _S_IREAD | _S_IWRITE);
    if (fd < 0) return nullptr;
    FILE* stream = _fdopen(fd, binary ? "wb" : "w");
    if (stream == nullptr) _close(fd);
    return stream;
}

// A plain rename refuses an existing target on Windows; the move replaces it.
bool replace_file(const char* from, const char* to) {
    return MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

}  // namespace platform
