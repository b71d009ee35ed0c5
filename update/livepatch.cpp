// The livepatch command, the version display and the outcome texts.
#include "update/livepatch.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/byte_order.h"
#include "common/log.h"
#include "device/fmsg_requests.h"
#include "device/selection.h"
#include "common/text_compare.h"

namespace {

struct livepatch_target {
    const char* word;
    const char* firmware_name;
    uint16_t dir_type;  // NVM type of its patch items
    uint8_t firmware_index;
    bool newer_generation;  // generation 8 and above, else below
};

const livepatch_target TARGETS[] = {
    {"common_fw", "Common Firmware", 79, 1, true},
    {"secure_fw", "Secure Firmware", 78, 2, true},
    {"zunta_fw", "Zunta Firmware", 83, 1, false},
};
const livepatch_target& COMMON = TARGETS[0];
const livepatch_target& SECURE = TARGETS[1];
const livepatch_target& ZUNTA = TARGETS[2];

constexpr uint32_t NEWER_GENERATION = 8;
constexpr int32_t EXIT_QUERY_FAILED = 49;
constexpr int32_t EXIT_NOT_SUPPORTED = 2;
constexpr int32_t EXIT_SYNTAX = 15;
constexpr int32_t EXIT_INVALID_PARAMETER = 16;
constexpr int32_t LOAD_BAD_EXTENSION = 50;

const char* const INVALID_PARAMETER =
    "Invalid parameter value. Please run \"qrelnvm -dev=<interface name> livepatch -h\"\n";

struct operation {
    const char* word;
    uint8_t code;
    uint8_t load_type;  // 2: the patch data travel with the request
};
const operation OPERATIONS[] = {{"activate", 1, 1}, {"deactivate", 2, 1}, {"update", 1, 2}};

const livepatch_target* find_target(const std::string& word) {
    for (const livepatch_target& t : TARGETS)
        if (same_text_any_case(word.c_str(), t.word)) return &t;
    return nullptr;
}

const operation* find_operation(const std::string& word) {
    for (const operation& op : OPERATIONS)
        if (word == op.word) return &op;
    return nullptr;
}

int32_t syntax_refused() {
    std::printf("Invalid syntax. Please run \"qrelnvm -dev=<interface name> livepatch -h\" for valid syntax.\n");
    return EXIT_SYNTAX;
}

// The version text at `offset` of one firmware's query answer, "N/A" when empty.
std::string version_text(const uint8_t* answer, size_t offset) {
    const char* text = reinterpret_cast<const char*>(answer + offset);
    const size_t n = strnlen(text, LIVEPATCH_VERSION_SIZE);
    return n != 0 ? std::string(text, n) : std::string("N/A");
}

void print_na_lines(const char* heading_after, bool secure) {
    qrelnvm_log(LOG_DEST_CONSOLE, LOG_LEVEL_INFO, "%-25s : N/A\n", "Active livepatch version");
    qrelnvm_log(LOG_DEST_CONSOLE, LOG_LEVEL_INFO, "%-25s : N/A\n", "livepatch version on NVM");
    if (!secure) return;
    qrelnvm_log(LOG_DEST_CONSOLE, LOG_LEVEL_INFO, "%s", heading_after);
    qrelnvm_log(LOG_DEST_CONSOLE, LOG_LEVEL_INFO, "%-25s : N/A\n", "Active livepatch version");
    qrelnvm_log(LOG_DEST_CONSOLE, LOG_LEVEL_INFO, "%-25s : N/A\n\n", "livepatch version on NVM");
}

void print_firmware_versions(const uint8_t* answer) {
    const uint8_t flags = answer[LIVEPATCH_FLAGS_OFFSET];
    qrelnvm_log(LOG_DEST_CONSOLE, LOG_LEVEL_INFO, "%-25s : %s\n", "Active livepatch version",
                (flags & 0x02) ? version_text(answer, LIVEPATCH_ACTIVE_VERSION_OFFSET).c_str() : "N/A");
    qrelnvm_log(LOG_DEST_CONSOLE, LOG_LEVEL_INFO, "%-25s : %s\n", "livepatch version on NVM",
                (flags & 0x01) ? version_text(answer, LIVEPATCH_NVM_VERSION_OFFSET).c_str() : "N/A");
}

// One firmware: the patch loaded for "update", the operation, its outcome text. The result, or the load status
// (then `load_failed` is set).
int32_t run_on_target(const char* device, const operation& op, const livepatch_target& target,
                      const std::string& file, int32_t verbose, whole_file_reader reader, bool& load_failed) {
    uint8_t* data = nullptr;
    uint32_t length = 0;
    load_failed = false;
    if (op.load_type == 2) {
        int32_t status = 0;
        data = qrelnvm_load_livepatch_file(device, file.c_str(), target.dir_type, target.firmware_name, length,
                                           status, verbose, reader);
        if (status != 0) {
            std::free(data);
            load_failed = true;
            return status;
        }
    }
    const int32_t result = qrel_nvm_livepatch(device, op.code, op.load_type, target.firmware_index, length, data);
    qrelnvm_print_livepatch_status(result, op.word, target.firmware_name);
    std::free(data);
    return result;
}

}  // namespace

void qrelnvm_print_livepatch_status(int32_t result, const char* operation, const char* firmware_name) {
    switch (result) {
    case 0: std::printf("\"%s\" livepatch %sd successfully.\n", firmware_name, operation); return;
    case 3: qrelnvm_log(LOG_DEST_CONSOLE, LOG_LEVEL_ERROR, "%s livepatch operation not supported.\n", operation); return;
    case 4:
        qrelnvm_log(LOG_DEST_CONSOLE, LOG_LEVEL_ERROR, "Failed to %s. \"%s\" not installed to NVM.\n", operation,
                    firmware_name);
        return;
    case 5:
        qrelnvm_log(LOG_DEST_CONSOLE, LOG_LEVEL_ERROR,
                    "Failed to deactivate \"%s\" livepatch. Firmware is not currently patched.\n", firmware_name);
        return;
    case 6:
        qrelnvm_log(LOG_DEST_CONSOLE, LOG_LEVEL_ERROR, "Authentication of a signed \"%s\" livepatch failed.\n",
                    firmware_name);
        return;
    case 7:
        qrelnvm_log(LOG_DEST_CONSOLE, LOG_LEVEL_ERROR,
                    "Incompatible \"%s\" livepatch. Livepatch header verification failed.\n", firmware_name);
        return;
    case 8:
        qrelnvm_log(LOG_DEST_CONSOLE, LOG_LEVEL_ERROR, "\"%s\" livepatch image size incompatible.\n", firmware_name);
        return;
    case 9:
        qrelnvm_log(LOG_DEST_CONSOLE, LOG_LEVEL_ERROR,
                    "\"%s\" has already been patched. Deactivate the existing livepatch before proceeding.\n",
                    firmware_name);
        return;
    default:
        qrelnvm_log(LOG_DEST_CONSOLE, LOG_LEVEL_ERROR,
                    "%s livepatch operation failed. Please check the qrelnvm.log for more details.\n", operation);
        return;
    }
}

int32_t qrelnvm_show_livepatch_versions(const char* device, uint32_t generation) {
    uint8_t answer[2 * LIVEPATCH_QUERY_RESPONSE_SIZE] = {};
    const int32_t status = qrel_nvm_livepatch_query(device, answer, generation);
    const bool newer = generation >= NEWER_GENERATION;
    const char* const secure_heading = "\nSecure Firmware livepatch versions :\n";
    qrelnvm_log(LOG_DEST_CONSOLE, LOG_LEVEL_INFO, "%s",
                newer ? "\nCommon Firmware livepatch versions :\n" : "\nZunta Firmware livepatch versions :\n");
    if (status != 0) {
        print_na_lines(secure_heading, newer);
        return status;
    }
    print_firmware_versions(answer);
    if (newer) {
        qrelnvm_log(LOG_DEST_CONSOLE, LOG_LEVEL_INFO, "%s", secure_heading);
        print_firmware_versions(answer + LIVEPATCH_QUERY_RESPONSE_SIZE);
    }
    std::printf("\n");
    return 0;
}

int32_t qrelnvm_livepatch_command(const char* selector, const std::vector<std::string>& words,
                                  const cli_option_block& block, whole_file_reader reader) {
    device_record record{};
    const char* device = qrel_nvm_adapter_name_of(selector, record);
    uint32_t generation = 0;
    qrel_nvm_get_device_kind(device, generation);
    bool capable = false;
    if (qrel_nvm_has_func_capability(device, FUNC_CAP_LIVE_PATCH, capable) != 0) {
        qrelnvm_log(LOG_DEST_CONSOLE, LOG_LEVEL_ERROR,
                    "Failed to query/configure the livepatch. Please check the qrelnvm.log file for more details.\n");
        return EXIT_QUERY_FAILED;
    }
    if (!capable) {
        qrelnvm_log(LOG_DEST_CONSOLE, LOG_LEVEL_ERROR, "Command doesn't support on this hardware.\n");
        return EXIT_NOT_SUPPORTED;
    }
    if (words.empty()) return qrelnvm_show_livepatch_versions(device, generation);
    if (words.size() > 3) return syntax_refused();
    const operation* op = find_operation(words[0]);
    if (op == nullptr) {
        qrelnvm_log(LOG_DEST_CONSOLE, LOG_LEVEL_ERROR, "%s", INVALID_PARAMETER);
        return EXIT_INVALID_PARAMETER;
    }
    // activate and deactivate: an optional target; update: a target and a file, or a file alone.
    const bool with_data = op->load_type == 2;
    const livepatch_target* target = nullptr;
    std::string file;
    if (with_data ? words.size() == 3 : words.size() >= 2) {
        target = find_target(words[1]);
        if (target == nullptr || (!with_data && words.size() == 3)) return syntax_refused();
    }
    if (with_data) file = words.size() == 3 ? words[2] : words.size() == 2 ? words[1] : std::string();
    const bool newer = generation >= NEWER_GENERATION;
    if (target != nullptr && target->newer_generation != newer) {
        if (newer) {
            qrelnvm_log(LOG_DEST_CONSOLE, LOG_LEVEL_ERROR, "%s", INVALID_PARAMETER);
            return EXIT_INVALID_PARAMETER;
        }
        qrelnvm_log(LOG_DEST_CONSOLE, LOG_LEVEL_ERROR, "\"%s\" doesn't support on this hardware.\n",
                    words[1].c_str());
        return EXIT_NOT_SUPPORTED;
    }
    bool load_failed = false;
    if (target != nullptr) return run_on_target(device, *op, *target, file, block.verbosity, reader, load_failed);
    // Every firmware of the adapter in turn. The first failure is the result, so that a later success never
    // hides it; a file that is missing from the command line or of the wrong kind stops at once.
    const std::vector<const livepatch_target*> firmwares =
        newer ? std::vector<const livepatch_target*>{&COMMON, &SECURE} : std::vector<const livepatch_target*>{&ZUNTA};
    int32_t first_failure = 0;
    for (const livepatch_target* t : firmwares) {
        const int32_t result = run_on_target(device, *op, *t, file, block.verbosity, reader, load_failed);
        if (load_failed && (result == EXIT_INVALID_PARAMETER || result == LOAD_BAD_EXTENSION)) return result;
        if (first_failure == 0) first_failure = result;
    }
    return first_failure;
}
