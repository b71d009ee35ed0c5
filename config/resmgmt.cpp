// The resmgmt command: profile, min, max, roce_max, max_cmpl, strategy and save.
#include "config/resmgmt.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "common/log.h"
#include "common/win_numbers.h"
#include "config/option_commands.h"
#include "device/adapter_pfs.h"
#include "device/firmware_methods.h"
#include "device/selection.h"
#include "image/status_codes.h"
#include "platform/files.h"

namespace {

const char* const resmgmt_keywords[] = {"profile",  "symmetric", "min",      "max",
                                        "roce_max", "max_cmpl",  "strategy", "save"};
constexpr int KEYWORD_COUNT = 8;
constexpr int32_t RESULT_NOT_SUPPORTED = 7;
constexpr uint32_t PERCENT_LIMIT = 100;
constexpr uint16_t UNSUPPORTED_OPTION = 0xFFFF;
constexpr int FIRST_VALUE = 4;

struct resmgmt_run {
    resmgmt_adapter adapter;
    int words = 0;
    const argument_table* args = nullptr;
    bool failed = false;  // a check failed: its message is printed and nothing is written

    const char* word(int i) const { return i < words ? (*args)[i] : ""; }
};

bool is_percent(int keyword) { return keyword != RESMGMT_MAX_CMPL; }

uint32_t max_cmpl_limit(const char* selector) {
    uint32_t generation = 0;
    qrel_nvm_get_device_kind(selector, generation);
    if (generation >= 4 && generation <= 6) return 512;
    if (generation >= 8) return 1280;
    return 470;
}

// The ending of the forms that read, set or save.
int32_t ending(const resmgmt_run& run, bool get) {
    if (run.failed) return 0;
    const int32_t status = g_last_option_status;
    if (status != 0) {
        if (get && status == UNSUPPORTED_OPTION)
            std::printf("Getting %s value does not support on this hardware\n", "roce_max");
        else if (get)
            std::printf("Resource management Get operation failed with error :%d\n", status);
        else if (status == UNSUPPORTED_OPTION)
            std::printf("Setting %s value does not support on this hardware\n", "roce_max");
        else
            std::printf("Resource management Set operation failed with error :%d\n", status);
        return 0;
    }
    if (get) return 0;
    std::printf("Resource management settings are applied Successfully\n");
    device_record record;
    const char* adapter = qrel_nvm_adapter_name_of(run.adapter.selector, record);
    uint8_t reset_type = 0;
    const int32_t queried = qrel_nvm_query_fw_status(adapter, 0, 1, reset_type);
    if (queried != 0) return queried;
    qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_DEBUG, "reboot_type = %d\n", reset_type);
    if (reset_type == 1) std::printf("Please do the device reset to apply the configuration\n");
    if (reset_type == 2) std::printf("Please reboot the system to apply the configuration\n");
    if (reset_type == 3) std::printf("Please cold boot the system to apply the configuration\n");
    return 0;
}

int32_t profile(resmgmt_run& run) {
    const resmgmt_adapter& a = run.adapter;
    const uint32_t share = PERCENT_LIMIT / static_cast<uint32_t>(a.pf_count);
    if (run.words == 4) {
        bool symmetric = true;
        for (size_t pf = 0; pf < a.pfs.size(); ++pf) {
            uint32_t min = 0, max = 0, strategy = 0;
            if (resmgmt_group_get(a, pf, RESMGMT_MIN, min) != 0 || resmgmt_group_get(a, pf, RESMGMT_MAX, max) != 0 ||
                resmgmt_group_get(a, pf, RESMGMT_STRATEGY, strategy) != 0) {
                std::printf("Failed to get Profile Type.\n");
                g_last_option_status = 1;
                symmetric = false;  // a function that cannot be read does not count as matching
                continue;
            }
            if (min / 100 != share || max / 100 != share || strategy != 0) symmetric = false;
        }
        std::printf("Profile Type : %s", symmetric ? "Symmetric" : "Asymmetric");
        std::printf("\n");
        return 0;
    }
    if (run.words >= 6) {
        std::printf("Error : Invalid syntax. Please provide the correct syntax\n");
        return 0;
    }
    if (std::strcmp(run.word(4), "symmetric") != 0) {
        std::printf("Error : Please specify the correct profile type\n");
        return 0;
    }
    for (size_t pf = 0; pf < a.pfs.size(); ++pf)
        if (resmgmt_group_set(a, pf, RESMGMT_SYMMETRIC, static_cast<uint16_t>(share)) != 0 ||
            resmgmt_commit(a, pf) != 0)
            break;
    return ending(run, false);
}

// Marks the functions whose adapter and function both support RDMA; the count of them.
int rdma_pre_pass(const resmgmt_adapter& a) {
    int count = 0;
    for (device_record* r : a.pfs) r->rdma_mark = 0;
    for (size_t pf = 0; pf < a.pfs.size(); ++pf) {
        uint32_t capable = 0, supported = 0;
        if (resmgmt_read_rdma(a, pf, true, capable) != 0) break;
        if (capable == 0 && pf == 0) std::printf("Error : Please set rdma_capable option (161)\n");
        if (resmgmt_read_rdma(a, pf, false, supported) != 0) break;
        if (capable != 0 && supported != 0) {
            ++count;
            a.pfs[pf]->rdma_mark = 1;
        }
    }
    return count;
}

void print_value(int keyword, size_t pf, uint32_t n) {
    const int number = static_cast<int>(pf);
    if (keyword == RESMGMT_MAX_CMPL) {
        if (n == 0)
            std::printf("PF %d = %s", number, "Not Configured");
        else
            std::printf("PF %d = %d", number, static_cast<int>(n));
    } else if (n / 100 == 0) {
        std::printf("PF %d = %s", number, "Not Configured");
    } else if (n % 100 == 0) {
        std::printf("PF %d = %d", number, static_cast<int>(n / 100));
    } else {
        std::printf("PF %d = %d.%d", number, static_cast<int>(n / 100), static_cast<int>(n % 100));
    }
    std::printf("\n");
}

// A value word: digits with at most one '.', not first and not last.
bool valid_number(const char* w) {
    if (w[0] == '.') return false;
    int dots = 0;
    for (const char* p = w; *p != '\0'; ++p) {
        if (*p == '.') {
            ++dots;
            continue;
        }
        if (*p < '0' || *p > '9') return false;
    }
    const size_t n = std::strlen(w);
    return dots == 0 || (dots == 1 && w[n - 1] != '.');
}

// Checks the value words; false when the command has ended (result 0) without writing.
bool check_values(resmgmt_run& run, int keyword, uint32_t limit, int rdma_count, bool& strategy_unread) {
    const resmgmt_adapter& a = run.adapter;
    uint64_t whole_total = 0;
    // In tenths: each whole share times 10, plus the digits after its '.' read as one number of tenths, so that
    // one-digit fractions add up exactly and a longer fraction weighs at least as much as its first digit.
    uint64_t tenths_total = 0;
    for (int j = 0; FIRST_VALUE + j < run.words; ++j) {
        const char* w = run.word(FIRST_VALUE + j);
        if (!valid_number(w)) {
            std::printf("Error : please enter valid number for instance %d\n", j);
            run.failed = true;
            continue;
        }
        const char* dot = std::strchr(w, '.');
        if (keyword == RESMGMT_MAX_CMPL && dot != nullptr) {
            std::printf("Error : Decimal values not allowed for max_cmpl\n");
            run.failed = true;
            break;
        }
        const uint32_t whole = win_strtoul(w, nullptr, 10);
        if (whole < 1) {
            std::printf("Error : Invalid input for instance %d, Please enter values from 1 to %d\n", j,
                        static_cast<int>(limit));
            run.failed = true;
        } else if (keyword == RESMGMT_MAX_CMPL && whole > limit) {
            std::printf("Error : value provided is greater than %d for instance %d\n", static_cast<int>(limit), j);
            run.failed = true;
        } else if (keyword != RESMGMT_MAX_CMPL && whole > PERCENT_LIMIT) {
            std::printf("Error : value provided is greater than 100 for instance %d\n", j);
            run.failed = true;
        }
        whole_total += whole;
        tenths_total += static_cast<uint64_t>(whole) * 10 + (dot != nullptr ? win_strtoul(dot + 1, nullptr, 10) : 0);
    }
    const int values = run.words - FIRST_VALUE;
    const bool roce = keyword == RESMGMT_ROCE_MAX;
    if (values != (roce ? rdma_count : a.pf_count)) {
        std::printf("Error : Number of values do not match number of%sPFs\n", roce ? " RDMA supported " : " ");
        run.failed = true;
    }
    bool maximal = false;
    for (size_t pf = 0; pf < a.pfs.size(); ++pf) {
        uint32_t strategy = 0;
        if (resmgmt_group_get(a, pf, RESMGMT_STRATEGY, strategy) != 0) {
            std::printf("Error: Failed to get Strategy value!\n");
            strategy_unread = true;
            break;
        }
        if (strategy == 0) {
            maximal = true;
            break;
        }
    }
    if (keyword == RESMGMT_MAX_CMPL) {
        if (whole_total > limit) {
            std::printf("Error : Total value exceeds %d, please provide the correct values\n", static_cast<int>(limit));
            return false;
        }
    } else if ((keyword != RESMGMT_MAX || maximal) && tenths_total > PERCENT_LIMIT * 10) {
        std::printf("Error : %sTotal value provided should not exceed 100, please provide the correct values\n",
                    keyword == RESMGMT_MAX ? "Maximal strategy is set! " : "");
        run.failed = true;
    }
    return !run.failed;
}

// Every value keeps to one fraction digit; else the refusal is printed. The last check before the first write.
bool fractions_fit(const resmgmt_run& run) {
    for (int j = FIRST_VALUE; j < run.words; ++j) {
        const char* dot = std::strchr(run.word(j), '.');
        if (dot != nullptr && std::strlen(dot + 1) > 1) {
            std::printf("Error : Fraction is limited to %d digit!\n", 1);
            return false;
        }
    }
    return true;
}

// Sets each function's group from its value word (each checked before).
void apply_values(resmgmt_run& run, int keyword) {
    const resmgmt_adapter& a = run.adapter;
    int next = FIRST_VALUE;
    for (size_t pf = 0; pf < a.pfs.size(); ++pf) {
        if (keyword == RESMGMT_ROCE_MAX && a.pfs[pf]->rdma_mark == 0) continue;
        const char* w = run.word(next++);
        const uint32_t whole = win_strtoul(w, nullptr, 10);
        const char* dot = std::strchr(w, '.');
        const uint32_t fraction = dot != nullptr ? static_cast<uint32_t>(dot[1] - '0') : 0;
        const uint16_t value = static_cast<uint16_t>(fraction * 256 + whole);
        const uint32_t hundredths = whole * 100 + fraction;
        const bool paired = keyword == RESMGMT_MIN || keyword == RESMGMT_MAX;
        const int other = keyword == RESMGMT_MIN ? RESMGMT_MAX : RESMGMT_MIN;
        uint32_t other_value = 0;
        if (paired && resmgmt_group_get(a, pf, other, other_value) != 0) break;
        if (resmgmt_group_set(a, pf, keyword, value) != 0 || resmgmt_commit(a, pf) != 0) break;
        const bool raise = keyword == RESMGMT_MIN && hundredths > other_value;
        const bool lower = keyword == RESMGMT_MAX && hundredths < other_value;
        if (raise)
            std::printf(
                "Warning : Minimum value is greater than Maximum for instance %d, Max value will be changed "
                "to Min\n",
                static_cast<int>(pf));
        if (lower)
            std::printf(
                "Warning : Maximum value is lesser than Minimum for instance %d, Min value will be changed "
                "to Max\n",
                static_cast<int>(pf));
        if ((raise || lower) && (resmgmt_group_set(a, pf, other, value) != 0 || resmgmt_commit(a, pf) != 0)) break;
    }
}

int32_t shares(resmgmt_run& run, int keyword) {
    const resmgmt_adapter& a = run.adapter;
    const int rdma_count = keyword == RESMGMT_ROCE_MAX ? rdma_pre_pass(a) : 0;
    if (run.words == 4) {
        for (size_t pf = 0; pf < a.pfs.size(); ++pf) {
            if (keyword == RESMGMT_ROCE_MAX && a.pfs[pf]->rdma_mark == 0) continue;
            uint32_t n = 0;
            if (resmgmt_group_get(a, pf, keyword, n) != 0) break;
            print_value(keyword, pf, n);
        }
        return ending(run, true);
    }
    const uint32_t limit = is_percent(keyword) ? PERCENT_LIMIT : max_cmpl_limit(a.selector);
    bool strategy_unread = false;
    if (!check_values(run, keyword, limit, rdma_count, strategy_unread)) return 0;
    if (strategy_unread) return ending(run, false);
    if (!fractions_fit(run)) return 0;
    apply_values(run, keyword);
    return ending(run, false);
}

int strategy_code(const char* w) {
    if (std::strcmp(w, "minimal") == 0) return 1;
    if (std::strcmp(w, "maximal") == 0) return 0;
    if (std::strcmp(w, "minimal-static") == 0) return 2;
    return -1;
}

int32_t strategy(resmgmt_run& run) {
    const resmgmt_adapter& a = run.adapter;
    if (run.words == 4) {
        std::printf("%s :\n", "strategy");
        for (size_t pf = 0; pf < a.pfs.size(); ++pf) {
            uint32_t code = 0;
            if (resmgmt_group_get(a, pf, RESMGMT_STRATEGY, code) != 0) break;
            std::printf("PF %d : %s\n", static_cast<int>(pf), resmgmt_strategy_name(code));
        }
        return ending(run, true);
    }
    if (run.words - FIRST_VALUE != a.pf_count) {
        std::printf("Error : Number of values do not match number of PFs\n");
        return 0;
    }
    bool max_unread = false;
    bool max_summed = false;
    for (int j = FIRST_VALUE; j < run.words; ++j) {
        const int code = strategy_code(run.word(j));
        if (code < 0) {
            std::printf("Error : Please specify the correct strategy\n");
            return 0;
        }
        if (code != 0 || max_summed) continue;
        max_summed = true;
        uint64_t tenths = 0;
        for (size_t pf = 0; pf < a.pfs.size(); ++pf) {
            uint32_t n = 0;
            if (resmgmt_group_get(a, pf, RESMGMT_MAX, n) != 0) {
                std::printf("Error: Failed to get Max value!\n");
                max_unread = true;
                break;
            }
            tenths += static_cast<uint64_t>(n / 100) * 10 + n % 100;
        }
        if (tenths > PERCENT_LIMIT * 10) {
            std::printf("Error : Cannot set Maximal Strategy as sum of MAX exceeds 100\n");
            run.failed = true;
        }
    }
    if (run.failed) return 0;
    if (max_unread) return ending(run, false);
    for (size_t pf = 0; pf < a.pfs.size(); ++pf) {
        const int code = strategy_code(run.word(FIRST_VALUE + static_cast<int>(pf)));
        if (resmgmt_group_set(a, pf, RESMGMT_STRATEGY, static_cast<uint16_t>(code)) != 0 || resmgmt_commit(a, pf) != 0)
            break;
    }
    return ending(run, false);
}

// One line of the save file; false when a read failed.
bool save_line(const resmgmt_run& run, int keyword, std::string& line) {
    const resmgmt_adapter& a = run.adapter;
    char field[320];
    std::snprintf(field, sizeof field, "qrelnvm -dev=%s resmgmt %s ", a.selector, resmgmt_keywords[keyword]);
    line = field;
    for (size_t pf = 0; pf < a.pfs.size(); ++pf) {
        uint32_t n = 0;
        if (resmgmt_group_get(a, pf, keyword, n) != 0) return false;
        if (keyword == RESMGMT_STRATEGY)
            std::snprintf(field, sizeof field, "%s ", resmgmt_strategy_name(n));
        else
            std::snprintf(field, sizeof field, "%d ", static_cast<int>(keyword == RESMGMT_MAX_CMPL ? n : n / 100));
        line += field;
    }
    line += "\n";
    return true;
}

int32_t save(resmgmt_run& run) {
    if (run.words < 5) {
        std::printf("Error : Please specify the file name!\n");
        return 0;
    }
    const char* name = run.word(4);
    // Written under a temporary name that replaces the file only when it is complete: a failed save keeps the
    // earlier file, and nothing is written through a link planted at the name.
    platform::WholeFileWriter saved;
    if (!saved.create(name, false)) {
        std::printf("Error : Unable to create the file %s\n", name);
        return HVCRETVAL_FILE_OPEN_FAILURE;
    }
    // A failed read stops the file there; the ending reports it from the option status.
    for (int keyword : {RESMGMT_MIN, RESMGMT_MAX, RESMGMT_ROCE_MAX, RESMGMT_MAX_CMPL, RESMGMT_STRATEGY}) {
        std::string line;
        if (!save_line(run, keyword, line)) break;
        std::fputs(line.c_str(), saved.stream());
    }
    // A file that did not reach the disk whole is not saved, whatever the options said.
    bool renaming = false;
    if (saved.commit(renaming) != 0) {
        if (renaming) {
            std::printf("Error : Unable to create the file %s\n", name);
            return HVCRETVAL_FILE_OPEN_FAILURE;
        }
        std::printf("Error : Unable to write the file %s\n", name);
        return HVCRETVAL_FILE_WRITE_FAILURE;
    }
    return ending(run, false);
}

// The adapter's functions: the records sharing the selected one's adapter key. False when there is nothing to do.
bool find_adapter_functions(const char* selector, resmgmt_adapter& a, int32_t& status) {
    status = 0;
    if (!qrel_nvm_adapter_records_of(selector, selection_mode, a.pfs)) {
        status = DEVICE_NOT_FOUND;
        return false;
    }
    a.selector = selector;
    a.pf_count = qrel_nvm_adapter_pf_count(a.pfs.front()->adapter_key);  // the selected record is one of them
    return a.pf_count != 0;
}

}  // namespace

int32_t qrelnvm_invoke_resmgmt(int word_count, const argument_table& words, const char* selector,
                               cli_option_block& block) {
    const char* keyword_word = word_count > 3 ? words[3] : "";
    int keyword = -1;
    for (int k = 0; k < KEYWORD_COUNT; ++k)
        if (std::strcmp(keyword_word, resmgmt_keywords[k]) == 0) keyword = k;
    if (keyword < 0 || keyword == RESMGMT_SYMMETRIC) {
        std::printf("Command not supported\n");
        return RESULT_NOT_SUPPORTED;
    }
    resmgmt_run run;
    run.words = word_count;
    run.args = &words;
    int32_t status = 0;
    if (!find_adapter_functions(selector, run.adapter, status)) return status;
    switch (keyword) {
        case RESMGMT_PROFILE:
            return profile(run);
        case RESMGMT_STRATEGY:
            return strategy(run);
        case RESMGMT_SAVE:
            return save(run);
        default:
            return shares(run, keyword);
    }
}
