// The rule for a file that is read whole into memory (a package, a patch image): it must be a regular file, or a
// link to one, of at most WHOLE_FILE_MAX_BYTES. A pipe or a device would block the read or never end it, and a
// huge file would be read whole before anything could refuse it.
#pragma once

#include <cstdint>

// No real package or patch comes near this size.
constexpr uint64_t WHOLE_FILE_MAX_BYTES = uint64_t(256) << 20;

// False (with errno set: EISDIR, EINVAL or EFBIG) when the file must not be opened for a whole read. A name that
// does not exist passes: the open that follows reports it.
bool may_read_whole_file(const char* path);
