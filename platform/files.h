// Host file facilities that the tool's files and streams need.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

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

// A file written record by record through one descriptor, held from its creation to the last record, so that a
// rename in the folder during the run cannot send the records into another file. Closed when the holder goes.
class RecordFile {
public:
    virtual ~RecordFile() = default;
    // Appends the bytes at the end; a short write is a failure.
    [[nodiscard]] virtual int append(const uint8_t* data, size_t length) = 0;
    // Everything written so far, read back through the same descriptor (std::bad_alloc when it does not fit).
    [[nodiscard]] virtual int read_all(std::vector<uint8_t>& data) = 0;
};
// Creates `path` as a new regular file, open for reading and appending; null with `error` set (EEXIST when
// anything of that name exists, a link included) when it cannot be made.
[[nodiscard]] std::unique_ptr<RecordFile> create_record_file(const char* path, int& error);

// Creates the file `path` for writing (binary or text), only when no file or link of that name exists, so that
// nothing is ever written through a link planted there. Null when it exists (errno EEXIST) or cannot be made.
[[nodiscard]] FILE* open_new_file(const char* path, bool binary);

// Gives the file `from` the name `to`, replacing a file or link of that name (never writing through it).
[[nodiscard]] bool replace_file(const char* from, const char* to);

}  // namespace platform
