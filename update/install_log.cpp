#include "update/install_log.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "device/device_info.h"
#include "device/nvm_methods.h"
#include "device/platform_services.h"
#include "device/selection.h"
#include "common/log.h"
#include "image/installed_version.h"
#include "image/status_codes.h"
#include "platform/event_log.h"

const char* const INSTALL_EVENT_SOURCE = "QRELNVM";

namespace {

constexpr uint16_t INSTALL_LOG_TYPE = 1;
constexpr size_t LINE_MAX = 1023;
constexpr size_t EVENT_TEXT_MAX = 1023;
constexpr size_t FIELD_LIMITS[5] = {127, 255, 63, 0, 63};
constexpr size_t READER_SLOTS = 512;

// The log's text (up to its first NUL): 0, or the status of a find (other than absent) or of the read.
int32_t read_log_text(const char* device, std::string& text) {
    text.clear();
    nvm_dir_entry entry{};
    const int32_t index = qrel_nvm_find_dir_entry(device, INSTALL_LOG_TYPE, 0, 0, &entry);
    if (index == HVCRETVAL_ITEM_NOT_FOUND) return 0;
    if (index < 0) return index;
    if (entry.data_length == 0) return 0;
    if (is_pci_only_adapter(device)) return qrel_nvm_unsupported_op(device);
    const uint32_t wanted = entry.data_length < entry.length ? entry.data_length : entry.length;
    std::vector<uint8_t> buffer(static_cast<size_t>(wanted) + 1, 0);
    uint32_t received = wanted;
    const int32_t status = qrelnvmGetItem(device, static_cast<uint32_t>(index), 0, buffer.data(), received);
    if (status != 0) return status;
    if (received > wanted) received = wanted;
    const char* begin = reinterpret_cast<const char*>(buffer.data());
    text.assign(begin, strnlen(begin, received));
    return 0;
}

// Fields 0 to 4 of a line, split at tabs with empty fields skipped, each cut to its limit.
void split_fields(const std::string& line, std::string fields[5]) {
    size_t pos = 0;
    for (int f = 0; f < 5; ++f) {
        while (pos < line.size() && line[pos] == '\t') ++pos;
        if (pos >= line.size()) return;
        size_t end = line.find('\t', pos);
        if (end == std::string::npos) end = line.size();
        fields[f] = line.substr(pos, end - pos);
        if (FIELD_LIMITS[f] != 0 && fields[f].size() > FIELD_LIMITS[f]) fields[f].resize(FIELD_LIMITS[f]);
        pos = end;
    }
}

// Writes one event for the line; true when it was written.
bool report_line(const char* device, const std::string& line) {
    std::string fields[5];
    split_fields(line.substr(0, LINE_MAX), fields);
    char text[EVENT_TEXT_MAX + 1];
    if (fields[4] == "Success")
        std::snprintf(text, sizeof text,
                      "Device - %s : %s :Successfully installed firmware package %s : Date and Time of installation "
                      "- %s \n",
                      device, fields[1].c_str(), fields[2].c_str(), fields[0].c_str());
    else
        std::snprintf(text, sizeof text,
                      "Device - %s : %s :Failed to install the firmware package %s : Date and Time of installation "
                      "attempt - %s \n",
                      device, fields[1].c_str(), fields[2].c_str(), fields[0].c_str());
    std::unique_ptr<platform::EventSource> source = platform::register_event_source(INSTALL_EVENT_SOURCE);
    if (!source) return false;
    return source->report_event(platform::EVENTLOG_INFORMATION_TYPE, 1, INSTALL_EVENT_ID, text);
}

}  // namespace

int32_t qrelnvm_report_install_log(const char* device, const uint8_t*, size_t) {
    std::string text;
    const int32_t read_status = read_log_text(device, text);
    // A log that could not be read is not written back: that would erase the history and its unreported lines.
    if (read_status != 0) return read_status;

    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        if (end == std::string::npos) break;  // a last piece without a line feed is not examined
        if (end > start && text[end - 1] == 'F') {
            // The line counts as reported only once its event is written; otherwise the next report tries again.
            if (report_line(device, text.substr(start, end - start))) text[end - 1] = '0';
        }
        start = end + 1;
    }

    while (text.size() > INSTALL_LOG_KEEP_BYTES) {
        const size_t lf = text.find('\n');
        if (lf == std::string::npos) break;
        text.erase(0, lf + 1);
    }

    return write_install_log_text(device, text);
}

void qrelnvm_read_active_pkg_version(const char* adapter, char* text) {
    text[0] = '\0';
    // An adapter seen only as a PCI function has no driver to ask.
    const int32_t status = is_pci_only_adapter(adapter)
                               ? qrel_nvm_unsupported_op(adapter)
                               : qrel_nvm_get_pkg_version(adapter, text, ACTIVE_PKG_VERSION_SIZE);
    if (status != 0 || text[0] == '\0') {
        text[0] = '\0';
        if (qrelnvmReadItemVersion(adapter, NVM_TYPE_PKGLOG, 0, 0, 0, text, ACTIVE_PKG_VERSION_SIZE) != 0)
            text[0] = '\0';
    }
}

int32_t write_install_log_text(const char* device, const std::string& text) {
    if (is_pci_only_adapter(device)) return qrel_nvm_unsupported_op(device);
    size_t length = (text.size() + 3) / 4 * 4;
    // The rounding never runs past the item's room when the text itself fits.
    nvm_dir_entry entry{};
    if (qrel_nvm_find_dir_entry(device, NVM_TYPE_PKGLOG, 0, 0, &entry) >= 0 && length > entry.length &&
        text.size() <= entry.length)
        length = entry.length;
    std::vector<uint8_t> data(length, 0);
    if (!text.empty()) std::memcpy(data.data(), text.data(), text.size());
    return qrel_nvm_write_item(device, NVM_TYPE_PKGLOG, 0, 0, 0, data.data(), static_cast<uint32_t>(data.size()));
}

int parse_install_log(int field_index, const char* text, size_t length, char (*slots)[INSTALL_LOG_SLOT_SIZE],
                      int slot_count) {
    int found = 0;
    size_t pos = 0;
    while (pos < length && text[pos] != '\0') {
        size_t line_end = pos;
        while (line_end < length && text[line_end] != '\n' && text[line_end] != '\0') ++line_end;
        // Fields end at a tab, the line end or the text end; empty fields count.
        std::vector<std::string> fields;
        size_t f = pos;
        while (true) {
            size_t e = f;
            while (e < line_end && text[e] != '\t') ++e;
            fields.emplace_back(text + f, e - f);
            if (e >= line_end) break;
            f = e + 1;
        }
        const bool patch = fields.size() > 1 && fields[1].find("Patch") != std::string::npos;
        if (!patch && static_cast<int>(fields.size()) > field_index && slot_count > 0) {
            const int slot = found < slot_count ? found : slot_count - 1;
            std::snprintf(slots[slot], INSTALL_LOG_SLOT_SIZE, "%s", fields[field_index].c_str());
            ++found;
        }
        if (line_end >= length || text[line_end] == '\0') break;
        pos = line_end + 1;
    }
    return found;
}

void qrel_nvm_get_installed_pkg_version(const char* device, char* version) {
    std::string text;
    if (read_log_text(device, text) != 0 || text.empty()) return;
    std::vector<char[INSTALL_LOG_SLOT_SIZE]> slots(READER_SLOTS);
    const int found = parse_install_log(2, text.c_str(), text.size(), slots.data(), static_cast<int>(READER_SLOTS));
    if (found == 0) return;
    const int last = found < static_cast<int>(READER_SLOTS) ? found - 1 : static_cast<int>(READER_SLOTS) - 1;
    std::snprintf(version, INSTALL_LOG_SLOT_SIZE, "%s", slots[last]);
}
