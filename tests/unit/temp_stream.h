// A read-write stream on a temporary file of its own that goes away when it is closed, for tests that hand a
// FILE* to the code; null when none could be made, which the caller checks before use. On Windows the C
// runtime's tmpfile() makes its file in the root folder of the current drive, which an ordinary user may not
// write, and a name from _tempnam() is free only when it is given, so test programs run side by side may open
// one file; this one is created exclusively, under a random name in the user's temporary folder (TMP, else
// TEMP), and shared with no one.
#pragma once

#include <cstdio>
#include <cstdlib>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>

#include <cerrno>
#include <random>
#include <string>
#endif

inline FILE* temp_stream() {
#ifdef _WIN32
    const char* folder = std::getenv("TMP");
    if (folder == nullptr || *folder == '\0') folder = std::getenv("TEMP");
    if (folder == nullptr || *folder == '\0') return nullptr;
    std::random_device entropy;
    for (int attempt = 0; attempt < 16; ++attempt) {
        char name[32];
        std::snprintf(name, sizeof name, "\\qrt%08x%08x.tmp", static_cast<unsigned>(entropy()),
                      static_cast<unsigned>(entropy()));
        int fd = -1;
        const errno_t error = _sopen_s(&fd, (std::string(folder) + name).c_str(),
                                       _O_CREAT | _O_EXCL | _O_RDWR | _O_BINARY | _O_TEMPORARY, _SH_DENYRW,
                                       _S_IREAD | _S_IWRITE);
        if (error == EEXIST) continue;
        if (error != 0) return nullptr;
        FILE* stream = _fdopen(fd, "w+b");
        if (stream == nullptr) _close(fd);
        return stream;
    }
    return nullptr;
#else
    return std::tmpfile();
#endif
}
