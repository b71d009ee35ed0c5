// One HTTPS download into a file of the current directory: the peer's certificate and host name are always
// verified, only https is spoken (also after a redirect), redirects, time and size are bounded, and the file
// appears under its name only when the whole transfer succeeded.
#pragma once

#include <cstdint>

// What is downloaded; it decides the size limit and whether the progress indicator runs.
enum download_kind {
    DOWNLOAD_METADATA,
    DOWNLOAD_PACKAGE,
};

constexpr uint64_t METADATA_SIZE_LIMIT = 64 * 1024;
constexpr uint64_t PACKAGE_SIZE_LIMIT = 64 * 1024 * 1024;
constexpr long DOWNLOAD_REDIRECT_LIMIT = 5;
constexpr long DOWNLOAD_CONNECT_TIMEOUT = 30;  // seconds, or the overall time-out when that is shorter

// Result when the file cannot be created or the transfer cannot be set up.
constexpr int32_t DOWNLOAD_SETUP_FAILED = 1;

// Downloads `url` into `file_name`, opened with `mode` ("w" or "wb"). The body is written to a new file of a
// temporary name beside it, created exclusively, and renamed to `file_name` when the transfer succeeded; on any
// failure it is deleted and `file_name` is left as it was. An HTTP error status is a failure. Returns 0,
// DOWNLOAD_SETUP_FAILED, or the libcurl result code.
[[nodiscard]] int32_t qrelnvm_download_file(const char* url, const char* file_name, const char* mode,
                                            download_kind kind);
