// Host file facilities that the tool's files and streams need.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

namespace platform {

// The path that stands for the null device "NUL".
const char* null_device_path();

// The most a file read whole may hold: no real package or patch comes near it, and a larger file would be read
// whole before anything could refuse it.
constexpr uint64_t WHOLE_FILE_MAX_BYTES = uint64_t(256) << 20;

// What reading a whole file found.
enum class WholeFileStatus {
    ok,
    open_failed,  // no such file, no access, or a link where links are not followed
    not_regular,  // a folder, a pipe or a device: refused without waiting on it
    too_large,    // more bytes than the limit
    empty,
    no_memory,
    read_failed,  // a read error, or fewer bytes than the file's size (it shrank while it was read)
};

struct WholeFileRules {
    bool follow_link = true;
    uint64_t limit = WHOLE_FILE_MAX_BYTES;
};

// Reads the whole regular file `path` into one buffer of the file's size, taken with malloc (the caller frees
// it). On any status but ok the buffer is null and the length 0, and errno says why as the C runtime would (the
// open's error; EISDIR, EINVAL or EFBIG for a refused file; 0 for one that ended early). Bytes added while it is
// read are not taken.
[[nodiscard]] WholeFileStatus read_whole_file(const char* path, const WholeFileRules& rules, uint8_t** data,
                                              size_t* length);

// A whole file's bytes held read-only for as long as the holder lives.
class FileMapping {
public:
    virtual ~FileMapping() = default;
    virtual const uint8_t* data() const = 0;
    virtual size_t size() const = 0;
};

// The bytes of the file at `path`, as read_whole_file with the default rules would read them; nullptr when it
// reads anything but ok, so that the caller reads it itself and tells why. Windows maps the file, opened so that
// nobody can write it while it is mapped. The simulated machine's host has no such sharing mode, and a mapped file
// cut short under the run would kill it at the next read of a vanished page: there the bytes are read into
// memory once.
std::unique_ptr<FileMapping> map_file(const char* path);

// Files the tool makes by name in the current directory, where another user may have put something of the same
// name. Each returns 0 or the C runtime's error number (ENOSPC when the disk is full). None follows a symbolic
// link.
// Removes the directory entry `path` (a file, or a link itself); ENOENT when there is none.
[[nodiscard]] int remove_file_entry(const char* path);
// Creates `path` empty; EEXIST when anything of that name exists.
[[nodiscard]] int create_new_file(const char* path);
// Appends to the existing file `path`; a short write is a failure. `opened` tells whether the file opened.
[[nodiscard]] int append_to_file(const char* path, const uint8_t* data, size_t length, bool& opened);

// Creates the file `path` for writing (binary or text), only when no file or link of that name exists, so that
// nothing is ever written through a link planted there. Null when it exists (errno EEXIST) or cannot be made.
[[nodiscard]] FILE* open_new_file(const char* path, bool binary);

// Gives the file `from` the name `to`, replacing a file or link of that name (never writing through it).
[[nodiscard]] bool replace_file(const char* from, const char* to);

}  // namespace platform
