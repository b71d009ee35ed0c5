#include "frontend/nvm_backup.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <string>
#include <vector>

#include "common/byte_order.h"
#include "device/nvm_methods.h"
#include "device/option_methods.h"
#include "device/selection.h"
#include "frontend/dispatch_run.h"
#include "common/log.h"
#include "frontend/package_properties.h"
#include "frontend/nvm_commands.h"
#include "image/image_check.h"
#include "image/installed_version.h"
#include "image/package_writer.h"
#include "image/status_codes.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/system.h"
#include "update/install_log.h"

namespace {

constexpr uint32_t MAX_RECORDS = 100;
constexpr size_t PROP_STREAM_SIZE = 512;
constexpr size_t FILE_NAME_MAX = 259;
const char* const FAILED_TEXT = "Failed to Backup NVM contents\n";

enum class backup_form { full, configuration };

// The records of the backup and the data read for each; the data are released with the holder.
struct backup_items {
    std::vector<manifest_item> records;
    std::vector<uint8_t*> data;
    ~backup_items() {
        for (uint8_t* d : data) std::free(d);
    }
};

std::string backup_file_name(const cli_option_block& block, const char* adapter, const char* mac_digits) {
    std::string name;
    if (block.command_argument != nullptr && block.command_argument[0] != '\0')
        name = block.command_argument;
    else
        name = std::string(mac_digits[0] != '\0' ? mac_digits : adapter) + ".pkg";
    if (name.size() > FILE_NAME_MAX) name.resize(FILE_NAME_MAX);
    return name;
}

// Reads a row's data into a new zeroed buffer (none for a row without data): 0 or the status that ends the backup.
int32_t read_row_data(const char* adapter, uint32_t index, const nvm_dir_entry& row, backup_form form,
                      uint8_t*& data) {
    data = nullptr;
    if (row.data_length == 0) return 0;
    data = static_cast<uint8_t*>(std::calloc(row.data_length, 1));
    if (data == nullptr) {
        qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR, "Failed to allocate %u bytes for item %u\n", row.data_length,
                    index);
        return form == backup_form::configuration ? 6 : HVCRETVAL_MALLOC_FAILURE;
    }
    const int32_t status = read_whole_item(adapter, index, data, row.data_length);
    if (status != 0) {
        qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR, "qrelnvmGetItem(%u, %p, %u) returned %d for type %d\n", index,
                    static_cast<void*>(data), row.data_length, status, static_cast<int>(row.type));
        std::fputs(FAILED_TEXT, stdout);
    }
    return status;
}

void append_record(backup_items& items, const nvm_dir_entry& row, uint8_t* data) {
    manifest_item record;
    std::memset(&record, 0, sizeof record);  // Always-Install, no description
    record.entry = row;
    items.records.push_back(record);
    items.data.push_back(data);
}

// Whether the full form keeps a row: not the install log, crash dump data or the cached alias certificate; unused
// rows only with option `all`; of the redundant images only the primary copy.
bool full_form_keeps(const nvm_dir_entry& row, const cli_option_block& block) {
    switch (row.type) {
        case NVM_TYPE_PKGLOG:
        case NVM_TYPE_CRASHDMPDATA:
        case NVM_TYPE_CERTALIAS: return false;
        case NVM_TYPE_UNUSED: return block.dir_type == -1;
        case NVM_TYPE_MBA:
        case NVM_TYPE_FACTORYCFG:
        case NVM_TYPE_SBIIMAGE:
        case NVM_TYPE_SRTIMAGE:
        case NVM_TYPE_CRTIMAGE: return row.ordinal == 0;
        default: return true;
    }
}

int32_t collect_items(const char* adapter, const nvm_dir_entry* rows, uint32_t count, backup_form form,
                      const cli_option_block& block, backup_items& items) {
    for (uint32_t i = 0; i < count && items.records.size() < MAX_RECORDS; ++i) {
        nvm_dir_entry row = rows[i];
        if (form == backup_form::configuration ? row.type != NVM_TYPE_SYSTEMCFG : !full_form_keeps(row, block))
            continue;
        if (form == backup_form::full && row.type == NVM_TYPE_UPDATE) {
            // The staging area keeps its room but carries no data.
            row.data_length = 0;
            row.checksum = 0;
        }
        uint8_t* data = nullptr;
        const int32_t status = read_row_data(adapter, i, row, form, data);
        if (status != 0) {
            std::free(data);
            return status;
        }
        if (form == backup_form::full && block.verify_items && data != nullptr) {
            const int32_t verified = qrelnvmVerifyItem(&row, data);
            if (verified != 0) {
                std::free(data);
                qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR, "qrelnvmVerifyItem(%u) returned %d for type %d\n", i,
                            verified, static_cast<int>(row.type));
                std::fputs(FAILED_TEXT, stdout);
                return verified;
            }
        }
        append_record(items, row, data);
    }
    return 0;
}

// The supported device ids: options 5, 651 and 652 when all three can be read, else the PCI device id alone.
size_t device_ids_value(const char* adapter, uint16_t pci_device_id, uint8_t* value) {
    static const uint16_t options[3] = {5, 651, 652};
    for (int i = 0; i < 3; ++i) {
        nvm_option_request request;
        std::memset(&request, 0, sizeof request);
        if (qrel_nvm_fill_option_target(adapter, selection_mode, request) != 0) break;
        request.option_num = options[i];
        request.operation = NVM_OPTION_GET;
        request.length_bits = 16;
        request.length_bytes = 2;
        request.dimensions = 1;
        if (qrel_nvm_get_option(adapter, request) != 0) {
            qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR, "Failed to get NVM cfg %d\n", options[i]);
            break;
        }
        const uint16_t id = le16_at(request.value);
        qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_DEBUG, "NVM cfg %d = 0x%x\n", options[i], id);
        value[2 * i] = request.value[0];
        value[2 * i + 1] = request.value[1];
        if (i == 2) return 6;
    }
    value[0] = static_cast<uint8_t>(pci_device_id);
    value[1] = static_cast<uint8_t>(pci_device_id >> 8);
    return 2;
}

// Sets each property in turn; the first that does not fit fails the backup, so that no property is lost silently.
class property_stream {
public:
    property_stream() { std::memset(bytes_, 0, sizeof bytes_); }
    void set(uint32_t type, const void* value, size_t length) {
        if (status_ < 0) return;
        const int32_t result = qrelnvmSetProp(bytes_, sizeof bytes_, type, value, length);
        if (result < 0) fail(type, result);
    }
    void set_text(uint32_t type, const char* text) {
        if (status_ < 0) return;
        const int32_t result = qrelnvmSetPropString(bytes_, sizeof bytes_, type, text, std::strlen(text));
        if (result < 0) fail(type, result);
    }
    int32_t status() const { return status_; }
    const uint8_t* data() const { return bytes_; }

private:
    void fail(uint32_t type, int32_t result) {
        status_ = result;
        qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR, "Failed to set package property %u: %d\n", type, result);
    }
    uint8_t bytes_[PROP_STREAM_SIZE];
    int32_t status_ = 0;
};

void created_on_text(char* text, size_t size) {
    text[0] = '\0';
    const time_t now = platform::time_now();
    struct tm utc;
    if (gmtime_r(&now, &utc) == nullptr) return;
    std::snprintf(text, size, "%04u-%02u-%02u %02u:%02u:%02uZ", static_cast<unsigned>(utc.tm_year + 1900),
                  static_cast<unsigned>(utc.tm_mon + 1), static_cast<unsigned>(utc.tm_mday),
                  static_cast<unsigned>(utc.tm_hour), static_cast<unsigned>(utc.tm_min),
                  static_cast<unsigned>(utc.tm_sec));
}

int32_t build_properties(const char* adapter, const uint16_t* ids, property_stream& stream) {
    char description[256] = "";
    if (qrelnvmReadItemVersion(adapter, NVM_TYPE_PKGLOG, 0, 0, 3, description, sizeof description) != 0)
        description[0] = '\0';
    stream.set_text(PROP_DESCRIPTION, description);
    uint8_t device_ids[6] = {};
    stream.set(PROP_DEVICE_IDS, device_ids, device_ids_value(adapter, ids[1], device_ids));
    const uint8_t subsys_vendor[2] = {static_cast<uint8_t>(ids[2]), static_cast<uint8_t>(ids[2] >> 8)};
    const uint8_t subsys_id[2] = {static_cast<uint8_t>(ids[3]), static_cast<uint8_t>(ids[3] >> 8)};
    stream.set(PROP_SUBSYS_VENDOR_ID, subsys_vendor, 2);
    stream.set(PROP_SUBSYS_ID, subsys_id, 2);
    std::string user;
    if (!platform::get_environment_variable("USERNAME", user)) user.clear();  // unset: no creator named
    stream.set_text(PROP_CREATED_BY, user.c_str());
    char created_on[32];
    created_on_text(created_on, sizeof created_on);
    stream.set_text(PROP_CREATED_ON, created_on);
    stream.set_text(PROP_CREATED_WITH, qrelnvm_build_banner());
    char version[ACTIVE_PKG_VERSION_SIZE];
    qrelnvm_read_active_pkg_version(adapter, version);
    if (version[0] != '\0') stream.set_text(PROP_PACKAGE_VERSION, version);
    return stream.status();
}

int32_t choose_form(int argc, const argument_table& args, uint32_t generation, backup_form& form) {
    if (argc == 4) {
        if (std::strcmp(args[3], "cfg") != 0) {
            std::fputs("Error: Invalid Parameter value. Valid values are \"cfg\".\n", stdout);
            return 15;
        }
        if (generation < 8) {
            std::fputs("Error: Parameter \"cfg\" does not have support on this hardware.\n", stdout);
            return 2;
        }
        form = backup_form::configuration;
        return 0;
    }
    if (argc == 3) {
        form = backup_form::full;
        return 0;
    }
    std::fputs("Error: Invalid syntax. Please run \"qrelnvm backup -h\" for help.\n", stdout);
    return 15;
}

// The file cannot be had under its name: the C library's text for the name goes with the failure line.
int32_t open_failure(const std::string& name, int error) {
    std::fputs(FAILED_TEXT, stdout);
    errno = error;
    std::perror(name.c_str());
    return HVCRETVAL_FILE_OPEN_FAILURE;
}

// Writes the package under a temporary name that replaces the file only when it is complete, so that a failed
// write keeps an earlier backup of that name and nothing is written through a link planted there.
int32_t write_package_file(const std::string& name, const property_stream& stream, backup_items& items,
                           const cli_option_block& block) {
    platform::WholeFileWriter file;
    if (!file.create(name.c_str(), true)) return open_failure(name, errno);
    int32_t out_index = -1;
    int32_t status =
        qrelnvmWritePkg(file.stream(), PROP_STREAM_SIZE, stream.data(), static_cast<uint32_t>(items.records.size()),
                        items.records.data(), items.data.data(), &out_index, block.verify_items != 0);
    // The last bytes reach the file only when it closes; a failing close is a failed backup.
    bool renaming = false;
    const int error = file.commit(renaming);
    if (status == 0 && renaming) return open_failure(name, error);
    if (status == 0 && error != 0) status = HVCRETVAL_FILE_WRITE_FAILURE;
    if (status != 0) {
        std::fputs(FAILED_TEXT, stdout);
        if (out_index >= 0)
            qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR, "Package creation error (%d) with item #%d\n", status,
                        out_index + 1);
    }
    return status;
}

}  // namespace

int32_t qrelnvm_backup_nvm(const char* adapter, const cli_option_block& block, int argc, const argument_table& args) {
    uint32_t generation = 0;
    qrel_nvm_get_device_kind(adapter, generation);
    uint16_t ids[4] = {};
    char mac_digits[16] = "";
    (void)qrel_nvm_get_pci_ids(adapter, ids, nullptr, mac_digits);  // without a MAC the name has no MAC digits
    const std::string file_name = backup_file_name(block, adapter, mac_digits);

    std::vector<nvm_dir_entry> rows(MAX_RECORDS);
    uint32_t count = 0;
    int32_t status = qrelnvmGetDir(adapter, count, rows.data(), MAX_RECORDS);
    if (status != 0) {
        std::fputs(FAILED_TEXT, stdout);
        return status;
    }
    backup_form form = backup_form::full;
    status = choose_form(argc, args, generation, form);
    if (status != 0) return status;

    backup_items items;
    status = collect_items(adapter, rows.data(), count, form, block, items);
    if (status != 0) return status;
    // The properties are set before the file is made, so that a stream that cannot hold them leaves no file.
    property_stream stream;
    status = build_properties(adapter, ids, stream);
    if (status != 0) {
        std::fputs(FAILED_TEXT, stdout);
        return status;
    }
    status = write_package_file(file_name, stream, items, block);
    if (status != 0) return status;
    std::printf("Package file %s is generated from NVM contents\n\n", file_name.c_str());
    return 0;
}
