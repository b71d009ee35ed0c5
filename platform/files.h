// Host file facilities that the tool's files and streams need.
#pragma once

#include <cstdio>

namespace platform {

// The path that stands for the null device "NUL".
const char* null_device_path();

// Creates the file `path` for writing (binary or text), only when no file or link of that name exists, so that
// nothing is ever written through a link planted there. Null when it exists (errno EEXIST) or cannot be made.
FILE* create_new_file(const char* path, bool binary);

// Gives the file `from` the name `to`, replacing a file or link of that name (never writing through it).
bool replace_file(const char* from, const char* to);

}  // namespace platform
