// Host file facilities that the tool's files and streams need.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "common/log.h"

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
// Creates `path` empty; EEXIST when anything of that name exists.
[[nodiscard]] int create_new_file(const char* path);
// Appends to the existing file `path`; a short write is a failure. `opened` tells whether the file opened.
[[nodiscard]] int append_to_file(const char* path, const uint8_t* data, size_t length, bool& opened);
// Reads the whole file `path`.
[[nodiscard]] int read_whole_file(const char* path, std::vector<uint8_t>& data);

// A file written whole under its name. The bytes go to a temporary file "<name>.<8 hex digits>.part" created
// exclusively in the same folder, which takes the name only when commit() finds it complete: a link, a FIFO or a
// hard link at the name is replaced, never written through or waited on, and a failed write or a killed run leaves
// the file of that name as it was. A character device at the name (the null device) is written as it is.
class WholeFileWriter {
public:
    WholeFileWriter() = default;
    WholeFileWriter(const WholeFileWriter&) = delete;
    WholeFileWriter& operator=(const WholeFileWriter&) = delete;
    ~WholeFileWriter() { discard(); }  // an uncommitted temporary file is removed

    // Opens the file to write `name` (binary or text; it may be read back before commit); false, with errno set, when
    // it cannot be made.
    [[nodiscard]] bool create(const char* name, bool binary);
    // The stream to write to, from a successful create() until commit().
    FILE* stream() const { return stream_; }
    // Closes the stream and gives the written file its name. 0, or the C runtime's error number: of a write or
    // the close (ENOSPC on a full disk), or of the rename (EISDIR for a folder of that name), which sets
    // `renaming`. Nothing of the temporary file is left either way.
    [[nodiscard]] int commit(bool& renaming);

private:
    void discard() {
        if (stream_ != nullptr) std::fclose(stream_);
        stream_ = nullptr;
        if (!temporary_.empty()) (void)remove_file_entry(temporary_.c_str());
        temporary_.clear();
    }
    std::string name_;
    std::string temporary_;  // empty when the name itself is written
    FILE* stream_ = nullptr;
};

// Writes `text` as the whole text file `path` with a WholeFileWriter: 0 or the error number.
[[nodiscard]] inline int write_whole_text_file(const char* path, const char* text) {
    WholeFileWriter writer;
    if (!writer.create(path, false)) return errno != 0 ? errno : EIO;
    std::fputs(text, writer.stream());  // a failed write is the stream's error, which commit() reports
    bool renaming = false;
    return writer.commit(renaming);
}

// Opens `path` for reading, or for appending (created when missing, in text mode), only when it is a regular file
// reached without following a link and, to append, one with no other name; never waits on a FIFO. Null, with
// errno set, otherwise.
[[nodiscard]] FILE* open_regular_file(const char* path, bool append);

// The calls the log uses for its configuration and log files.
inline log_file_calls log_files() { return log_file_calls{&open_regular_file, &write_whole_text_file}; }

}  // namespace platform
