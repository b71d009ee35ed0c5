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

// A whole file's bytes mapped read-only into the process, released with the holder.
class FileMapping {
public:
    virtual ~FileMapping() = default;
    virtual const uint8_t* data() const = 0;
    virtual size_t size() const = 0;
};

// Maps the file at `path`; nullptr when it cannot be opened or mapped (an empty file included), so that the
// caller reads it instead.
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

// Reads the whole file `path`.
[[nodiscard]] int read_whole_file(const char* path, std::vector<uint8_t>& data);

// Creates the file `path` for writing (binary or text), only when no file or link of that name exists, so that
// nothing is ever written through a link planted there. Null when it exists (errno EEXIST) or cannot be made.
[[nodiscard]] FILE* open_new_file(const char* path, bool binary);

// Gives the file `from` the name `to`, replacing a file or link of that name (never writing through it).
[[nodiscard]] bool replace_file(const char* from, const char* to);

}  // namespace platform
