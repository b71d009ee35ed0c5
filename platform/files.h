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
// Unlike image/package_reader.h's read_whole_file, which returns package statuses, it returns a WholeFileStatus.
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

// A file written whole under its name. The bytes go to a temporary file "<name>.<8 hex digits>.part" created
// exclusively in the same folder, which takes the name only when commit() finds it complete: a link, a FIFO or a
// hard link at the name is replaced, never written through or waited on, and a failed write or a killed run leaves
// the file of that name as it was. A character device at the name (the null device) is written as it is.
// A signal that ends the process (SIGINT, SIGTERM, SIGHUP; on Windows a console control event) removes the open
// temporary files first; the process still ends as the signal ends it.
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
    // Closes the stream and removes an uncommitted temporary file.
    void discard();
    std::string name_;
    std::string temporary_;  // empty when the name itself is written
    int temporary_slot_ = -1;  // where a signal finds the temporary name; -1: nowhere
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
