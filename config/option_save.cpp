// saveoptions: a batch script that sets every savable option of the adapter again.
#include <cstdio>
#include <cstring>

#include "config/option_commands.h"
#include "config/option_device.h"
#include "config/option_parse.h"
#include "config/option_table.h"
#include "device/option_methods.h"
#include "device/selection.h"
#include "common/command_ids.h"
#include "common/log.h"
#include "platform/files.h"

namespace {

// Reads the option as the request stands, with cleared value bytes; 0 or the read's status.
int32_t read_option(const char* adapter, nvm_option_request& request) {
    std::memset(request.value, 0, sizeof request.value);
    return qrel_nvm_get_option(adapter, request);
}

void save_pin_configuration(FILE* file, const char* adapter, nvm_option_request& request) {
    uint32_t pins[4] = {};
    request.length_bits = 8;
    request.length_bytes = 1;
    for (int k = 0; k < 4; ++k) {
        request.dimensions = 1;
        request.index[0] = static_cast<uint16_t>(3 - k);
        if (read_option(adapter, request) != 0) return;
        pins[k] = request.value[0];
    }
    std::fprintf(file, "qrelnvm.exe -dev=\"%%INTERFACE%%\" setoption=%s#", request.option_name);
    std::fprintf(file, "%d:%d:%d:%d", static_cast<int>(pins[0]), static_cast<int>(pins[1]),
                 static_cast<int>(pins[2]), static_cast<int>(pins[3]));
    std::fprintf(file, "\n");
}

void write_value(FILE* file, const nvm_option_request& request) {
    const uint8_t* v = request.value;
    char text[24] = {};
    if (option_value_text(request, text, sizeof text)) {
        std::fprintf(file, "%s", text);
    } else {
        std::fprintf(file, "0x");
        for (int i = request.length_bytes - 1; i >= 0; --i) std::fprintf(file, "%02x", v[i]);
    }
    std::fprintf(file, "\n");
}

void save_instance(FILE* file, const char* device, const char* adapter, nvm_option_request& request, bool indexed,
                   uint16_t instance) {
    request.dimensions = indexed ? 1 : 0;
    request.index[0] = indexed ? instance : 0;
    request.index[1] = 0;
    if (qrelnvm_build_option_request(device, &request) != 0) {
        if (indexed)
            qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR, "Retrieving opt %d(%s):%d\n", request.option_num,
                        request.option_name, instance);
        else
            qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR, "Retrieving opt %d(%s)\n", request.option_num,
                        request.option_name);
        return;
    }
    const bool bar_size = request.option_num == OPT_VF_BAR2_SIZE || request.option_num == OPT_PF_BAR2_SIZE;
    if (bar_size) {
        request.index[1] = OPTION_BAR2_INDEX;
        ++request.dimensions;
    }
    const int32_t status = read_option(adapter, request);
    if (bar_size) {
        request.index[1] = 0;
        --request.dimensions;
    }
    if (status != 0) return;
    if (request.dimensions != 0)
        std::fprintf(file, "qrelnvm.exe -dev=\"%%INTERFACE%%\" setoption=%s:%d#", request.option_name, instance);
    else
        std::fprintf(file, "qrelnvm.exe -dev=\"%%INTERFACE%%\" setoption=%s#", request.option_name);
    write_value(file, request);
}

}  // namespace

int32_t qrelnvm_save_options(const char* device, nvm_option_request* request, int8_t port_count,
                             uint32_t function_count, const char* file_name) {
    // Written under a temporary name that replaces the script only when it is complete: a failed save keeps the
    // earlier script, and nothing is written through a link planted at the name.
    platform::WholeFileWriter script;
    if (!script.create(file_name, false)) {
        std::fprintf(stderr, "Can't open profile file %s\n", file_name);
        return -1;
    }
    FILE* file = script.stream();
    std::fprintf(file, "@echo off\nif \"%%~1\" == \"\" (\n echo \"Usage: filename <interface_name>\"\nexit /B )\n\n");
    std::fprintf(file, "IF NOT EXIST \"%%cd%%\\qrelnvm.exe\" (\n echo \"FILE DOES NOT EXIST: \"%%cd%%\\qrelnvm.exe\"\n"
                       "exit /B )\n\nset \"INTERFACE=%%~1\"\n\n");
    device_record record;
    option_find_record(device, record);
    const char* adapter = record.adapter_name;
    for (const nvm_option_def* row = nvm_option_table; row->option_id != 0; ++row) {
        if (!nvm_option_is_saveable(*row)) continue;
        request->option_num = row->option_id;
        std::snprintf(request->option_name, sizeof request->option_name, "%s", row->name);
        request->dimensions = 0;
        if (row->option_id == OPT_PTP_TSIO_PIN_CFG) {
            save_pin_configuration(file, adapter, *request);
            continue;
        }
        uint32_t instances = 1;
        bool indexed = false;
        if (row->scope == NVM_OPTION_SCOPE_PORT) {
            instances = port_count > 0 ? static_cast<uint32_t>(port_count) : 0;
            indexed = true;
        } else if (row->scope == NVM_OPTION_SCOPE_FUNCTION) {
            instances = function_count;
            indexed = true;
        }
        for (uint32_t i = 0; i < instances; ++i)
            save_instance(file, device, adapter, *request, indexed, static_cast<uint16_t>(i));
    }
    // A script that did not reach the file whole (a full disk, a write error) is a failed save, not a saved one.
    bool renaming = false;
    if (script.commit(renaming) != 0) {
        if (renaming)
            std::fprintf(stderr, "Can't open profile file %s\n", file_name);
        else
            qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR, "Can't write profile file %s\n", file_name);
        return -1;
    }
    std::printf("All NVM options are saved to %s\n\n", file_name);
    return 0;
}

int32_t qrelnvm_save_options_step(const char* adapter, const package_file_list& files, cli_option_block& block,
                                  command_failure_printer failure_text) {
    nvm_option_request request{};
    if (qrel_nvm_fill_option_target(adapter, selection_mode, request) != 0) {
        std::fputs("Can't set device properties on option\n", stderr);
        return -1;
    }
    if (files.empty()) {
        std::fputs("Filename required for saveoptions.\n", stderr);
        return -1;
    }
    int8_t ports = 0;
    const int32_t counted = qrel_nvm_check_admin_privilege(adapter, ports);
    if (counted != 0) return counted;
    if (ports == 0) return 0;
    uint32_t functions = 0;
    (void)qrel_nvm_get_active_pf_count(adapter, block, functions, false);  // a failed count stays 0: no lines
    if (functions == 0) return 0;
    request.operation = NVM_OPTION_GET;
    const int32_t status = qrelnvm_save_options(adapter, &request, ports, functions, files.front().c_str());
    if (status != 0) return failure_text(CMD_SAVEOPTIONS, status);
    return 0;
}
