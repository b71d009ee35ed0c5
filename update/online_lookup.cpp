#include "update/online_lookup.h"

#include <cstdio>
#include <cstring>

#include "common/log.h"
#include "common/settings.h"
#include "update/online_download.h"
#include "update/online_metadata.h"

const char* const ONLINE_METADATA_FILE = "hlvn_metadata.json";

namespace {

constexpr size_t METADATA_URL_SIZE = 256;  // at most 255 characters

// A host with an optional port: letters, digits, ".", "-", and ":" or brackets for a port or an IPv6 address.
// Anything else could change the path or the target the URL names.
bool host_setting_usable(const std::string& host) {
    if (host.empty()) return false;
    for (char c : host) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                           c == '-' || c == ':' || c == '[' || c == ']';
        if (!plain) return false;
    }
    return true;
}

// "https://<host>/docsearch/<query>"; false when the host setting is unusable or the URL would be too long.
bool metadata_url(const device_record& record, char (&url)[METADATA_URL_SIZE]) {
    const std::string& host = qrelnvm_online_settings().host;
    if (!host_setting_usable(host)) {
        qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR, "%s: unusable online host setting \"%s\"\n",
                    "qrelnvm_fetch_fw_version", host.c_str());
        return false;
    }
    const int length = std::snprintf(url, sizeof url, "https://%s/docsearch/%s", host.c_str(),
                                     qrelnvm_online_query(record).c_str());
    if (length < 0 || static_cast<size_t>(length) >= sizeof url) {
        qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR, "%s: metadata URL of %d characters is longer than %u\n",
                    "qrelnvm_fetch_fw_version", length, static_cast<unsigned>(sizeof url - 1));
        return false;
    }
    return true;
}

// The value of `key` in the metadata file; a "No Data available" line before the version means none. False, with
// the failure logged for `function`, when the file cannot be opened.
bool read_metadata_key(const char* function, const char* failure_text, const char* key, std::string& value) {
    FILE* metadata = std::fopen(ONLINE_METADATA_FILE, "r");
    if (metadata == nullptr) {
        qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR, "%s: failed to open file %s\n", function, ONLINE_METADATA_FILE);
        qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR, "%s", failure_text);
        return false;
    }
    // Every outcome but a key line leaves the value empty, which is all the callers look at.
    (void)find_metadata_value(metadata, key, std::strcmp(key, "Version") == 0, value);
    std::fclose(metadata);
    return true;
}

}  // namespace

std::string qrelnvm_online_query(const device_record& record) {
    char text[64];
    std::snprintf(text, sizeof text, "PCI-ID=%04x:%04x:%04x:%04x", record.vendor_id, record.device_id,
                  record.subsys_vendor_id, record.subsys_device_id);
    return text;
}

std::string qrelnvm_online_package_name(uint16_t vendor_id, uint16_t device_id) {
    char name[32];
    std::snprintf(name, sizeof name, "HVC%x%x.pkg", vendor_id, device_id);
    return name;
}

int32_t qrelnvm_fetch_fw_version(const device_record& record) {
    char url[METADATA_URL_SIZE] = {0};
    const bool url_made = metadata_url(record, url);
    if (url_made) qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_DEBUG, "metadata_url = %s\n", url);
    if (!url_made || qrelnvm_download_file(url, ONLINE_METADATA_FILE, "w", DOWNLOAD_METADATA) != 0) {
        qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR, "download Metadata in JSON format failed\n");
        return ONLINE_NO_VERSION;
    }
    std::string version;
    if (!read_metadata_key("qrelnvm_fetch_fw_version", "Fetching Firmware version from URL failed\n", "Version",
                           version) ||
        version.empty())
        return ONLINE_NO_VERSION;
    qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_DEBUG, "FW version from url = %s\n", version.c_str());
    return 0;
}

int32_t qrelnvm_fetch_fw_url(const device_record& record, package_file_list& files) {
    std::string url;
    if (!read_metadata_key("qrelnvm_fetch_fw_url", "Fetching Firmware package URL failed\n", "URL", url))
        return ONLINE_NO_PACKAGE_URL;
    std::remove(ONLINE_METADATA_FILE);
    if (url.empty()) {
        qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR, "FW package URL is not available for this device\n");
        return ONLINE_NO_PACKAGE_URL;
    }
    const std::string name = qrelnvm_online_package_name(record.vendor_id, record.device_id);
    if (qrelnvm_download_file(url.c_str(), name.c_str(), "wb", DOWNLOAD_PACKAGE) != 0) {
        qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR, "\ndownload FW package failed\n");
        return ONLINE_DOWNLOAD_FAILED;
    }
    if (files.empty())
        files.push_back(name);
    else
        files.front() = name;
    return 0;
}
