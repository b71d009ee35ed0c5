// The HTTPS transfer library on Linux: the system's libcurl, opened by its ABI name the first time a download
// needs it, so that the loader maps it (and its TLS, compression and name libraries) only for online runs.
#include "platform/https_library.h"

#include <dlfcn.h>

#include <mutex>

#include "sim/faults.h"

namespace platform {

namespace {

// The ABI of the easy interface the tool is compiled against (the name the linker would have recorded).
constexpr const char* kLibraryName = "libcurl.so.4";

struct LoadedLibrary {
    HttpsLibrary calls{};
    bool loaded = false;
    std::string why;
};

template <typename Entry>
bool bind(void* module, const char* name, Entry& entry, std::string& why) {
    void* address = dlsym(module, name);
    if (address == nullptr) {
        why = std::string(kLibraryName) + " has no " + name;
        return false;
    }
    entry = reinterpret_cast<Entry>(address);
    return true;
}

void load(LoadedLibrary& library) {
    sim::FaultRule rule;
    if (sim::take_fault("https.load_library", kLibraryName, "", &rule)) {
        library.why = std::string(kLibraryName) + ": cannot be loaded (simulated fault)";
        return;
    }
    // Never closed: the library and its TLS stack keep process-wide state until the process ends.
    void* module = dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        const char* error = dlerror();
        library.why = error != nullptr ? error : std::string(kLibraryName) + ": cannot be loaded";
        return;
    }
    CURLcode (*global_init)(long flags) = nullptr;
    HttpsLibrary& calls = library.calls;
    if (!bind(module, "curl_global_init", global_init, library.why) ||
        !bind(module, "curl_easy_init", calls.easy_init, library.why) ||
        !bind(module, "curl_easy_setopt", calls.easy_setopt, library.why) ||
        !bind(module, "curl_easy_perform", calls.easy_perform, library.why) ||
        !bind(module, "curl_easy_getinfo", calls.easy_getinfo, library.why) ||
        !bind(module, "curl_easy_cleanup", calls.easy_cleanup, library.why) ||
        !bind(module, "curl_easy_strerror", calls.easy_strerror, library.why))
        return;
    // Done here, once and before any handle exists, since the library's own initialisation is not thread-safe.
    const CURLcode status = global_init(CURL_GLOBAL_DEFAULT);
    if (status != CURLE_OK) {
        library.why = std::string(kLibraryName) + ": initialisation failed: " + calls.easy_strerror(status);
        return;
    }
    library.loaded = true;
}

}  // namespace

const HttpsLibrary* https_library(std::string& why) {
    static LoadedLibrary library;
    static std::once_flag once;
    std::call_once(once, [] { load(library); });
    if (!library.loaded) {
        why = library.why;
        return nullptr;
    }
    return &library.calls;
}

}  // namespace platform
