// The HTTPS transfer library (libcurl's easy interface), reached through a table of its entry points that is
// bound on first use: a run that downloads nothing never loads the library nor the many it depends on.
#pragma once

#include <curl/curl.h>

#include <string>

namespace platform {

// The calls of the easy interface that a download makes.
struct HttpsLibrary {
    CURL* (*easy_init)();
    CURLcode (*easy_setopt)(CURL* handle, CURLoption option, ...);
    CURLcode (*easy_perform)(CURL* handle);
    CURLcode (*easy_getinfo)(CURL* handle, CURLINFO info, ...);
    void (*easy_cleanup)(CURL* handle);
    const char* (*easy_strerror)(CURLcode code);
};

// The library, loaded and initialised once per process (thread-safe), and kept until the process ends. Null when
// it cannot be loaded or initialised; `why` then says what failed.
const HttpsLibrary* https_library(std::string& why);

}  // namespace platform
