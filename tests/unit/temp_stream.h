// A read-write stream on a temporary file of its own that goes away when it is closed, for tests that hand a
// FILE* to the code. On Windows the C runtime's tmpfile() makes its file in the root folder of the current
// drive, which an ordinary user may not write and where programs of other Wine prefixes on the same host pick
// the same names; this one is made in the user's temporary folder (TMP).
#pragma once

#include <cstdio>
#include <cstdlib>

inline FILE* temp_stream() {
#ifdef _WIN32
    char* name = _tempnam(nullptr, "qrt");
    if (name == nullptr) return nullptr;
    FILE* stream = std::fopen(name, "w+bD");
    std::free(name);
    return stream;
#else
    return std::tmpfile();
#endif
}
