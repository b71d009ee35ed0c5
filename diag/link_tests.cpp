// The link test commands: pci_eye_scope, prbs_test, loopback and dscdump. Each checks the adapter and its words,
// builds its request and hands it to the device operation, which this platform does not offer.
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "common/command_ids.h"
#include "common/log.h"
#include "common/progress.h"
#include "common/win_numbers.h"
#include "diag/service_commands.h"
#include "device/device_record.h"
#include "device/fmsg_requests.h"
#include "device/platform_services.h"
#include "device/selection.h"
#include "image/status_codes.h"

namespace {

constexpr int FIRST_WORD_SLOT = 3;  // word 1: the first argument after the command word

const char* word(const argument_table& args, int argc, int n) {
    const int slot = FIRST_WORD_SLOT - 1 + n;
    return slot < argc && slot < QRELNVM_MAX_ARGS ? args[slot] : "";
}

int word_count(int argc) { return argc > FIRST_WORD_SLOT ? argc - FIRST_WORD_SLOT : 0; }

// The position of `text` in `table`, compared without regard to case; -1 when it is not there.
template <size_t N>
int index_ignoring_case(const char* const (&table)[N], const char* text) {
    for (size_t i = 0; i < N; ++i)
        if (strcasecmp(text, table[i]) == 0) return static_cast<int>(i);
    return -1;
}

// pci_eye_scope

const char* const TARGET_ERROR_RATES[] = {"1e-8", "1e-9", "1e-10", "1e-11", "1e-12"};
const char* const DEFAULT_ERROR_RATE = "1e-8";
constexpr int32_t EYE_NOT_SUPPORTED_ON_HARDWARE = 7;
constexpr int32_t EYE_DEVICE_NOT_FOUND = 13;
constexpr int32_t EYE_INVALID_ARGUMENT = 15;

bool known_error_rate(const char* rate) {
    for (const char* known : TARGET_ERROR_RATES)
        if (std::strcmp(rate, known) == 0) return true;
    return false;
}

int32_t check_eye_scope(const char* selector, int argc, const argument_table& args) {
    uint32_t generation = 0;
    qrel_nvm_get_device_kind(selector, generation);
    if (generation < 8) {
        qrelnvm_log(LOG_DEST_CONSOLE, LOG_LEVEL_ERROR, "Command not supported on this Hardware.\n");
        return EYE_NOT_SUPPORTED_ON_HARDWARE;
    }
    device_record record{};
    if (qrel_nvm_find_device(selector, selection_mode, record) != 0) return EYE_DEVICE_NOT_FOUND;

    const int words = word_count(argc);
    const char* mode = word(args, argc, 1);
    const bool full_eye = std::strcmp(mode, "full_eye") == 0;
    const bool stop = std::strcmp(mode, "stop") == 0;
    const char* lane = full_eye ? word(args, argc, 2) : mode;
    const char* rate = full_eye && words >= 3 ? word(args, argc, 3) : DEFAULT_ERROR_RATE;
    if ((full_eye && words < 2) || (!full_eye && words == 2)) {
        qrelnvm_log(LOG_DEST_CONSOLE, LOG_LEVEL_ERROR,
                    "Invalid syntax. Please run \"qrelnvm -dev=<interface name> pci_eye_scope -h\" for valid syntax.\n");
        return EYE_INVALID_ARGUMENT;
    }
    if (std::strstr(rate, "debug") != nullptr) rate = DEFAULT_ERROR_RATE;
    if (!known_error_rate(rate)) {
        qrelnvm_log(LOG_DEST_CONSOLE, LOG_LEVEL_ERROR,
                    "Invalid Target BER value provided. Valid values are \"1e-8\", \"1e-9\", \"1e-10\", \"1e-11\", "
                    "\"1e-12\"\n");
        return EYE_INVALID_ARGUMENT;
    }
    // A width of 0 makes the highest lane all ones, which accepts every lane.
    const uint32_t highest_lane = record.pcie_link_width - 1;
    uint32_t lane_number = 0;
    if (!stop && (!win_read_number_word(lane, number_word::decimal, lane_number) || lane_number > highest_lane)) {
        qrelnvm_log(LOG_DEST_CONSOLE, LOG_LEVEL_ERROR, "Invalid PCIe lane provided. Valid range is from 0 to %d\n",
                    static_cast<int>(highest_lane));
        return EYE_INVALID_ARGUMENT;
    }
    if (qrel_nvm_unsupported_op(selector, rate) != 0) {
        qrelnvm_log(LOG_DEST_CONSOLE, LOG_LEVEL_ERROR,
                    "PCI Eye scope test does not support on this operating system.\n");
        return HVCRETVAL_UNSUPPORTED_PLATFORM;
    }
    return 0;
}

// prbs_test

const char* const PRBS_MODES[] = {"PRBS7", "PRBS9", "PRBS11", "PRBS15", "PRBS23", "PRBS31", "PRBS58"};
constexpr uint16_t PRBS_DEFAULT_POLYNOMIAL = 5;  // PRBS31
constexpr uint16_t PRBS_DEFAULT_TIMEOUT = 6;
constexpr uint16_t PRBS_TIMEOUT_WITH_MASKS = 10;
constexpr uint32_t PRBS_DEFAULT_LANES = 0xFFFF;
constexpr size_t PHY_PRBS_REFUSED_OFFSET = 36;
constexpr int32_t PRBS_PHY_QUERY_FAILED = 1;
constexpr int32_t PRBS_NOT_SUPPORTED_ON_HARDWARE = 7;
constexpr int32_t PRBS_INVALID_SYNTAX = 30;

struct prbs_request {
    uint16_t polynomial;
    uint16_t timeout_seconds;
    uint32_t tx_lane_mask;
    uint32_t rx_lane_mask;
    uint16_t config;  // bit 0 enable; bits 1 and 2 with the words after enable
    uint8_t enable;
};

int32_t prbs_syntax_error() {
    std::fputs("Invalid syntax. Please run \"qrelnvm -dev=<interface name> prbs_test -h\" for valid syntax.\n",
               stdout);
    return PRBS_INVALID_SYNTAX;
}

// The request of "enable" followed by its words; 0, or the exit code of the first refused word. The shape of
// the words is checked before their values.
int32_t build_prbs_enable_request(int argc, const argument_table& args, prbs_request& request) {
    const int words = word_count(argc);
    request.enable = 1;
    if (words == 1) {
        request.polynomial = PRBS_DEFAULT_POLYNOMIAL;
        request.timeout_seconds = PRBS_DEFAULT_TIMEOUT;
        request.rx_lane_mask = PRBS_DEFAULT_LANES;
        request.tx_lane_mask = PRBS_DEFAULT_LANES;
        request.config = 1;
        return 0;
    }
    if (std::strcmp(word(args, argc, 2), "prbs_mode") != 0 || std::strcmp(word(args, argc, 4), "rx_lane_mask") != 0 ||
        std::strcmp(word(args, argc, 6), "tx_lane_mask") != 0)
        return prbs_syntax_error();
    const bool with_duration = words > 7;
    if (with_duration && (words != 9 || std::strcmp(word(args, argc, 8), "duration") != 0))
        return prbs_syntax_error();

    const int mode = index_ignoring_case(PRBS_MODES, word(args, argc, 3));
    if (mode < 0) {
        std::fputs("Invalid prbs mode. Please run help for valid PRBS modes.\n", stdout);
        return HVCRETVAL_INVALID_PARAMETER_VALUE;
    }
    request.polynomial = static_cast<uint16_t>(mode);
    if (!win_read_number_word(word(args, argc, 5), number_word::c_notation, request.rx_lane_mask)) {
        std::printf("Invalid rx lane mask provided. Valid range is from 0 to %u\n", 0xFFFFFFFFu);
        return HVCRETVAL_INVALID_PARAMETER_VALUE;
    }
    if (!win_read_number_word(word(args, argc, 7), number_word::c_notation, request.tx_lane_mask)) {
        std::printf("Invalid tx lane mask provided. Valid range is from 0 to %u\n", 0xFFFFFFFFu);
        return HVCRETVAL_INVALID_PARAMETER_VALUE;
    }
    request.timeout_seconds = PRBS_TIMEOUT_WITH_MASKS;
    if (with_duration) {
        uint32_t duration = 0;
        if (!win_read_number_word(word(args, argc, 9), number_word::decimal, duration)) {
            std::fputs("Invalid duration provided. The duration value should be in seconds\n", stdout);
            return HVCRETVAL_INVALID_PARAMETER_VALUE;
        }
        request.timeout_seconds = static_cast<uint16_t>(duration);
    }
    request.config = 7;
    return 0;
}

// loopback

struct loopback_mode {
    const char* name;
    uint32_t number;
};
const loopback_mode LOOPBACK_MODES[] = {
    {"mac_local", 1}, {"phy_local", 2}, {"phy_remote", 3}, {"external", 4}, {"disable", 5}};
constexpr int32_t LOOPBACK_DEVICE_NOT_FOUND = 17;
constexpr int32_t LOOPBACK_INVALID_SYNTAX = 15;
constexpr size_t LOOPBACK_MODE_NAME_SIZE = 256;

// dscdump

const char* const DIAG_LEVELS[] = {"diag_lane",       "diag_core",     "diag_event",    "diag_eye",
                                   "diag_reg_core",   "diag_reg_lane", "diag_uc_core",  "diag_uc_lane",
                                   "diag_lane_debug", "diag_ber_vert", "diag_ber_horz", "diag_event_safe",
                                   "diag_timestamp"};
constexpr uint32_t DIAG_ALL_LEVELS = 0xFFFF;
constexpr uint32_t DSC_HIGHEST_LANE = 0xFFFF;
constexpr int32_t DSC_INVALID_LANE = 16;
constexpr size_t DSC_FILE_NAME_SIZE = 512;

}  // namespace

int32_t qrelnvm_pci_eye_scope(const char* selector, int argc, const argument_table& args,
                              command_failure_printer failure_text) {
    const int32_t status = check_eye_scope(selector, argc, args);
    if (status == EYE_NOT_SUPPORTED_ON_HARDWARE || status == EYE_DEVICE_NOT_FOUND || status == EYE_INVALID_ARGUMENT)
        return failure_text(CMD_PCI_EYE_SCOPE, status);
    return status;
}

int32_t qrelnvm_prbs_test(const char* selector, int argc, const argument_table& args) {
    nvm_option_request target{};
    if (qrel_nvm_fill_option_target(selector, selection_mode, target) != 0) {
        std::fputs("specified device not found\n", stderr);
        return PRBS_INVALID_SYNTAX;
    }
    uint8_t phy[PORT_PHY_RESPONSE_SIZE] = {};
    const int32_t phy_status = qrel_nvm_query_port_phy(selector, phy);
    if (phy_status != 0) {
        qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_DEBUG, "PRBS Test Failed to get the phy_qcfg = %d\n", phy_status);
        std::fputs("PRBS Test failed. Please check the log for more details.\n", stdout);
        return PRBS_PHY_QUERY_FAILED;
    }
    if (phy[PHY_PRBS_REFUSED_OFFSET] == 1) {
        std::fputs("Command not support on this Hardware.\n", stdout);
        return PRBS_NOT_SUPPORTED_ON_HARDWARE;
    }
    const char* action = word(args, argc, 1);
    const bool enable = std::strcmp(action, "enable") == 0;
    const bool disable = std::strcmp(action, "disable") == 0 && word_count(argc) == 1;
    if (!enable && !disable) return prbs_syntax_error();

    prbs_request request{};
    if (enable) {
        const int32_t status = build_prbs_enable_request(argc, args, request);
        if (status != 0) return status;
    }
    qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_DEBUG,
                "poly = %d timeout = %d prbs_config = 0x%x rx_lane_map = 0x%x tx_lane_map = 0x%x "
                "prbs_test.prbs_mode_enable = %d\n",
                request.polynomial, request.timeout_seconds, request.config, request.rx_lane_mask,
                request.tx_lane_mask, request.enable);
    std::fputs(enable ? "PRBS Test is running. Please wait....\n" : "Stopping PRBS Test....\n", stdout);
    const int32_t status = qrel_nvm_unsupported_op(selector, target.pci_domain, target.pci_bus, target.pci_device,
                                                   target.pci_function, &request);
    if (status != 0) {
        qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_DEBUG, "PRBS Test Failed with status = %d\n", status);
        std::printf("Failed to %s PRBS Test. Please check the log for more details.\n", action);
    }
    return status;
}

int32_t qrelnvm_loopback(const char* selector, int argc, const argument_table& args) {
    nvm_option_request target{};
    if (qrel_nvm_fill_option_target(selector, selection_mode, target) != 0) return LOOPBACK_DEVICE_NOT_FOUND;
    const int words = word_count(argc);
    if (words == 0) {
        char mode_name[LOOPBACK_MODE_NAME_SIZE] = {};
        const int32_t status = qrel_nvm_unsupported_op(selector, mode_name);
        std::printf("Configured LoopBack Mode : %s\n", status == 0 ? mode_name : "N/A");
        return 0;
    }
    const char* name = word(args, argc, 1);
    const loopback_mode* mode = nullptr;
    for (const loopback_mode& m : LOOPBACK_MODES)
        if (std::strcmp(name, m.name) == 0) mode = &m;
    if (words != 1 || mode == nullptr) {
        std::fputs("Invalid syntax. Please run \"qrelnvm -dev=<interface name> loopback -h\" for valid syntax.\n",
                   stdout);
        return LOOPBACK_INVALID_SYNTAX;
    }
    // The device names the modes it refuses; on this platform it refuses none, and the set itself fails.
    const int32_t status = qrel_nvm_unsupported_query(selector) ? HVCRETVAL_UNSUPPORTED_PLATFORM
                                                                : qrel_nvm_unsupported_op(selector, mode->number);
    if (status != 0) std::printf("Failed to execute %s loopback mode\n", name);
    return status;
}

int32_t qrelnvm_dscdump(const char* selector, int argc, const argument_table& args) {
    uint32_t lane = 0;
    if (!win_read_number_word(word(args, argc, 1), number_word::c_notation, lane) || lane > DSC_HIGHEST_LANE) {
        std::printf("Invalid lane provided. Valid range is from 0 to %hu\n", static_cast<unsigned short>(DSC_HIGHEST_LANE));
        return DSC_INVALID_LANE;
    }
    uint32_t level = DIAG_ALL_LEVELS;
    if (word_count(argc) >= 2) {
        const int index = index_ignoring_case(DIAG_LEVELS, word(args, argc, 2));
        if (index < 0) {
            std::fputs("Invalid diag level provided. Please run \"qrelnvm -dev=<interface name> dscdump -h\" for "
                       "valid syntax.\n",
                       stdout);
            return HVCRETVAL_INVALID_PARAMETER_VALUE;
        }
        level = static_cast<uint32_t>(index);
    }
    std::fputs("\nNote : While the dscdump operation is running, FW does not service other commands that operate on "
               "the PHY.\n       System logs may indicate command timeouts while the dscdump operation is in "
               "progress.\n",
               stdout);
    std::fputs("\nRetrieving DSC Dump, please wait...", stdout);
    char file_name[DSC_FILE_NAME_SIZE] = {};
    start_progress_thread();
    const int32_t status = qrel_nvm_unsupported_op(selector, lane, file_name, level);
    stop_progress_thread();
    if (status != 0) std::fputs("\n\nCommand not supported on this Platform.\n", stdout);
    return status;
}
