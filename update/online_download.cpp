#include "update/online_download.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "common/log.h"
#include "common/progress.h"
#include "common/settings.h"
#include "image/loaded_package.h"
#include "platform/files.h"
#include "platform/https_library.h"

namespace {

// The open temporary file and what has been written to it.
struct download_target {
    FILE* stream = nullptr;
    uint64_t written = 0;
    uint64_t limit = 0;
    bool over_limit = false;
};

size_t write_body(char* data, size_t size, size_t count, void* user) {
    download_target& target = *static_cast<download_target*>(user);
    const uint64_t bytes = static_cast<uint64_t>(size) * count;
    if (bytes > target.limit - target.written) {
        target.over_limit = true;
        return 0;  // ends the transfer with a write error
    }
    const size_t put = std::fwrite(data, 1, bytes, target.stream);
    target.written += put;
    return put;
}

// Sets one option; a refused one is logged with its name.
template <typename Value>
bool set_option(const platform::HttpsLibrary& https, CURL* handle, CURLoption option, const char* name,
                Value value) {
    const CURLcode status = https.easy_setopt(handle, option, value);
    if (status == CURLE_OK) return true;
    qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR, "%s: status: %s\n", name, https.easy_strerror(status));
    return false;
}

#define SET_OPTION(handle, option, value) set_option(https, handle, option, #option, value)

bool set_transfer_options(const platform::HttpsLibrary& https, CURL* handle, const char* url,
                          download_target& target, char* error_text) {
    const online_settings& settings = qrelnvm_online_settings();
    const long timeout = static_cast<long>(settings.timeout_seconds);
    const long connect_timeout = timeout < DOWNLOAD_CONNECT_TIMEOUT ? timeout : DOWNLOAD_CONNECT_TIMEOUT;
    bool ok = SET_OPTION(handle, CURLOPT_URL, url) && SET_OPTION(handle, CURLOPT_SSL_VERIFYPEER, 1L) &&
              SET_OPTION(handle, CURLOPT_SSL_VERIFYHOST, 2L) && SET_OPTION(handle, CURLOPT_PROTOCOLS_STR, "https") &&
              SET_OPTION(handle, CURLOPT_REDIR_PROTOCOLS_STR, "https") &&
              SET_OPTION(handle, CURLOPT_FOLLOWLOCATION, 1L) &&
              SET_OPTION(handle, CURLOPT_MAXREDIRS, DOWNLOAD_REDIRECT_LIMIT) &&
              SET_OPTION(handle, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2)) &&
              SET_OPTION(handle, CURLOPT_CONNECTTIMEOUT, connect_timeout) &&
              SET_OPTION(handle, CURLOPT_TIMEOUT, timeout) &&
              SET_OPTION(handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(target.limit)) &&
              SET_OPTION(handle, CURLOPT_FAILONERROR, 1L) && SET_OPTION(handle, CURLOPT_NOSIGNAL, 1L) &&
              SET_OPTION(handle, CURLOPT_ERRORBUFFER, error_text);
    if (ok && !settings.ca_file.empty()) {
        // The named bundle is the whole trust store: the system's directory of authorities is not added to it.
        ok = SET_OPTION(handle, CURLOPT_CAINFO, settings.ca_file.c_str());
        // A TLS stack without a directory of authorities has none to leave out.
        const CURLcode no_path = https.easy_setopt(handle, CURLOPT_CAPATH, static_cast<const char*>(nullptr));
        if (ok && no_path != CURLE_OK && no_path != CURLE_NOT_BUILT_IN) {
            qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR, "%s: status: %s\n", "CURLOPT_CAPATH",
                        https.easy_strerror(no_path));
            ok = false;
        }
    }
    return ok && SET_OPTION(handle, CURLOPT_WRITEFUNCTION, write_body) &&
           SET_OPTION(handle, CURLOPT_WRITEDATA, static_cast<void*>(&target));
}

// Runs the transfer; a body over the limit and a final status other than 2xx are failures.
CURLcode perform(const platform::HttpsLibrary& https, CURL* handle, download_target& target,
                 const char* error_text, bool progress) {
    if (progress) start_progress_thread();
    CURLcode status = https.easy_perform(handle);
    if (progress) stop_progress_thread();
    if (status == CURLE_OK) {
        long code = 0;
        https.easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &code);
        if (code < 200 || code > 299) status = CURLE_HTTP_RETURNED_ERROR;
    }
    if (status == CURLE_OK) return status;
    if (target.over_limit) status = CURLE_FILESIZE_EXCEEDED;
    qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR, "curl_easy_perform: status: %s\n", https.easy_strerror(status));
    if (error_text[0] != '\0') qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR, "curl_easy_perform: %s\n", error_text);
    return status;
}

}  // namespace

int32_t qrelnvm_download_file(const char* url, const char* file_name, const char* mode, download_kind kind) {
    // Written under a temporary name that takes the file's name only when the whole transfer succeeded.
    platform::WholeFileWriter file;
    download_target target;
    target.limit = kind == DOWNLOAD_PACKAGE ? PACKAGE_SIZE_LIMIT : METADATA_SIZE_LIMIT;
    if (url != nullptr && file_name != nullptr && mode != nullptr && mode[0] == 'w' &&
        file.create(file_name, std::strchr(mode, 'b') != nullptr))
        target.stream = file.stream();
    if (target.stream == nullptr) {
        qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR, "Failed to create JSON file\n");
        return DOWNLOAD_SETUP_FAILED;
    }
    int32_t result = DOWNLOAD_SETUP_FAILED;
    std::string why;
    const platform::HttpsLibrary* https = platform::https_library(why);
    CURL* handle = https != nullptr ? https->easy_init() : nullptr;
    if (https == nullptr) {
        qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR, "HTTPS library not available: %s\n", why.c_str());
    } else if (handle == nullptr) {
        qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR, "curl_easy_init failed\n");
    } else {
        char error_text[CURL_ERROR_SIZE] = {0};
        if (set_transfer_options(*https, handle, url, target, error_text))
            result = perform(*https, handle, target, error_text, kind == DOWNLOAD_PACKAGE);
        https->easy_cleanup(handle);
    }
    if (result != 0) return result;  // the temporary file goes with the writer
    bool renaming = false;
    if (file.commit(renaming) != 0) {
        if (renaming)
            qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR, "%s: cannot rename the download to %s\n",
                        "qrelnvm_download_file", file_name);
        else
            qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR, "%s: writing %s failed\n", "qrelnvm_download_file",
                        file_name);
        result = CURLE_WRITE_ERROR;
    }
    // A package file kept from before is not the file of that name any more.
    if (result == 0) qrelnvm_drop_shared_pkg(file_name);
    return result;
}
