// Host file facilities that the tool's files and streams need.
#pragma once

namespace platform {

// The path that stands for the null device "NUL".
const char* null_device_path();

}  // namespace platform
