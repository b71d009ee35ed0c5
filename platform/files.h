// Host file facilities that the tool's files and streams need.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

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

}  // namespace platform
