// The HTTPS transfer library on Windows: libcurl is linked into the program, so the table holds its own entry
// points; the library's initialisation still runs once, before the first handle.
#include "platform/https_library.h"

#include <mutex>

namespace platform {

const HttpsLibrary* https_library(std::string& why) {
    static const HttpsLibrary calls = {&curl_easy_init,    &curl_easy_setopt,  &curl_easy_perform,
                                       &curl_easy_getinfo, &curl_easy_cleanup, &curl_easy_strerror};
    static CURLcode status = CURLE_OK;
    static std::once_flag once;
    std::call_once(once, [] { status = curl_global_init(CURL_GLOBAL_DEFAULT); });
    if (status != CURLE_OK) {
        why = std::string("libcurl initialisation failed: ") + curl_easy_strerror(status);
        return nullptr;
    }
    return &calls;
}

}  // namespace platform
