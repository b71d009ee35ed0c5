#include "frontend/options.h"

#include <strings.h>
#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <cstring>

#include "frontend/exit_codes.h"
#include "frontend/help.h"
#include "common/win_numbers.h"
#include "image/nvm_types.h"
#include "platform/files.h"


namespace {

bool starts_with(const char* text, const char* prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

OptionOutcome applied() { return OptionOutcome{}; }

OptionOutcome end_run(int32_t code) {
    OptionOutcome out;
    out.result = OptionResult::EndRun;
    out.exit_code = code;
    return out;
}

// Options that are one exact word setting one flag of the block. Their order among the named options does not
// matter: no two of them match the same word.
struct ExactFlag {
    const char* word;
    uint8_t cli_option_block::*field;
    uint8_t value;
};

const ExactFlag kExactFlags[] = {
    {"tab", &cli_option_block::tab, 1},
    {"num", &cli_option_block::num, 1},
    {"debug", &cli_option_block::debug, 1},
    {"force", &cli_option_block::force, 1},
    {"continue", &cli_option_block::continue_on_error, 1},
    {"noverify", &cli_option_block::verify_items, 0},
    {"noidcheck", &cli_option_block::no_id_check, 1},
    {"online", &cli_option_block::online, 1},
    {"recovery", &cli_option_block::recovery, 1},
    {"dec", &cli_option_block::decimal, 1},
};

// Adds an option word of at most 29 characters; words beyond the fourth are ignored.
void add_option_word(cli_option_block& block, const char* word) {
    if (g_option_word_count >= QRELNVM_MAX_OPTION_WORDS) return;
    std::snprintf(block.option_words[g_option_word_count], QRELNVM_OPTION_WORD_SIZE, "%s", word);
    ++g_option_word_count;
}

// The one-filter rule shared by -type=, -all and a directory type word.
bool filter_already_given(const cli_option_block& block) {
    if (block.dir_type == 0) return false;
    std::fputs("!Only one -type or -all option may be used at a time.", stderr);
    return true;
}

// The type whose short name equals `name` (any case) among 1..last, or 0.
uint32_t dir_type_by_abbrev(const char* name, size_t length, uint32_t last) {
    for (uint32_t type = 1; type <= last && type <= NVM_TYPE_LAST_NAMED; ++type) {
        const char* abbrev = qrelnvmGetDirTypeAbbrev(type);
        if (abbrev != nullptr && std::strlen(abbrev) == length && strncasecmp(abbrev, name, length) == 0) return type;
    }
    return 0;
}

OptionOutcome parse_type_filter(const char* value, cli_option_block& block) {
    if (filter_already_given(block)) return end_run(EXIT_MISSING_ARGUMENT);
    if (value[0] == '\0' || std::strcmp(value, "?") == 0) {
        qrelnvm_print_dir_type_table();
        return end_run(EXIT_OK);
    }
    if (std::isdigit(static_cast<unsigned char>(value[0]))) {
        const uint32_t type = win_strtoul(value, nullptr, 0);
        if (type == 0 || type >= 65535) {
            std::fprintf(stderr, "!unrecognized directory type: '%s'\n", value);
            return end_run(EXIT_BAD_DIRECTORY_TYPE);
        }
        block.dir_type = static_cast<int32_t>(type);
        return applied();
    }
    if (strcasecmp(value, "all") == 0) {
        block.dir_type = -1;
        return applied();
    }
    const uint32_t type = dir_type_by_abbrev(value, std::strlen(value), 65534);
    if (type == 0) {
        std::fprintf(stderr, "!unrecognized directory type: '%s'\n", value);
        return end_run(EXIT_BAD_DIRECTORY_TYPE);
    }
    block.dir_type = static_cast<int32_t>(type);
    return applied();
}

// A word that matched none of the named options: a directory type word, else a cluster of letters.
OptionOutcome parse_type_word_or_letters(const char* word, cli_option_block& block) {
    block.decimal = 0;
    const char* colon = std::strchr(word, ':');
    const size_t name_length = colon != nullptr ? static_cast<size_t>(colon - word) : std::strlen(word);
    const uint32_t type = name_length > 0 ? dir_type_by_abbrev(word, name_length, 65535) : 0;
    if (type != 0) {
        if (filter_already_given(block)) return end_run(EXIT_MISSING_ARGUMENT);
        block.dir_type = static_cast<int32_t>(type);
        if (colon != nullptr && std::isdigit(static_cast<unsigned char>(colon[1])))
            block.ord = static_cast<uint16_t>(win_strtoul(colon + 1, nullptr, 0));
        return applied();
    }
    for (const char* p = word; *p != '\0'; ++p) {
        if (starts_with(p, "margin")) return applied();
        switch (*p) {
            case '?':
            case 'h':
                qrelnvm_print_help(0);
                return end_run(EXIT_OK);
            case 'V':
                block.verbosity = -1;
                break;
            case 'v':
                ++block.verbosity;
                break;
            case 'q':
                std::freopen(platform::null_device_path(), "w", stdout);
                if (p[1] == 'q') {
                    std::freopen(platform::null_device_path(), "w", stderr);
                    ++p;
                }
                break;
            default:
                std::fprintf(stderr, "Option not supported: '%s', use -h for help.\n", p);
                return end_run(EXIT_UNKNOWN_OPTION);
        }
    }
    return applied();
}

}  // namespace

OptionOutcome qrelnvm_parse_option(const char* argument, cli_option_block& block, bool selector_set) {
    const char* word = argument;
    while (*word == '-') ++word;
    if (*word == '\0') return applied();

    if (starts_with(word, "dev=")) {
        OptionOutcome out;
        out.result = OptionResult::DeviceSelector;
        out.value = word + 4;
        return out;
    }
    if (starts_with(word, "savemac")) {
        if (!selector_set) {
            std::fputs("device information missing \n", stderr);
            return end_run(EXIT_MISSING_ARGUMENT);
        }
        add_option_word(block, word);
        std::fputs("\nNote: savemac option is deprecated. By default package update will save and restore the "
                   "device macaddresses.\n",
                   stdout);
        return applied();
    }
    if (starts_with(word, "live")) {
        add_option_word(block, word);
        return applied();
    }
    if (starts_with(word, "type=")) return parse_type_filter(word + 5, block);
    if (starts_with(word, "ext=")) {
        block.ext = static_cast<uint16_t>(win_strtoul(word + 4, nullptr, 0));
        return applied();
    }
    if (starts_with(word, "ord=")) {
        block.ord = static_cast<uint16_t>(win_strtoul(word + 4, nullptr, 0));
        return applied();
    }
    if (starts_with(word, "attr=")) {
        block.attr = static_cast<uint16_t>(win_strtoul(word + 5, nullptr, 0));
        return applied();
    }
    if (std::strcmp(word, "all") == 0) {
        if (filter_already_given(block)) return end_run(EXIT_MISSING_ARGUMENT);
        block.dir_type = -1;
        return applied();
    }
    if (starts_with(word, "tot")) {
        block.totals = 1;
        return applied();
    }
    if (std::strcmp(word, "sort") == 0) {
        block.sort_keys = "toe";
        return applied();
    }
    if (starts_with(word, "sort=")) {
        block.sort_keys = word + 5;
        return applied();
    }
    if (strcasecmp(word, "y") == 0 || strcasecmp(word, "yes") == 0) {
        block.assume_yes = 1;
        return applied();
    }
    for (const ExactFlag& flag : kExactFlags) {
        if (std::strcmp(word, flag.word) == 0) {
            block.*flag.field = flag.value;
            return applied();
        }
    }
    return parse_type_word_or_letters(word, block);
}

void qrelnvm_add_package_file(package_file_list& files, const char* name, bool keep_directories) {
    struct stat st {};
    if (!keep_directories && stat(name, &st) == 0 && S_ISDIR(st.st_mode)) return;
    if (files.size() >= QRELNVM_MAX_PACKAGE_FILES) {
        std::fprintf(stderr, "!Maximum number of package files reached: %u\n",
                     static_cast<unsigned>(QRELNVM_MAX_PACKAGE_FILES));
        return;
    }
    files.emplace_back(name);
}

void qrelnvm_print_dir_type_table() {
    std::printf("num   %-*s  description\n", 12, "name");
    std::printf("---   %-.*s  -----------\n", 12, "---------------");
    for (uint32_t type = 1; type <= 65535; ++type) {
        const char* abbrev = qrelnvmGetDirTypeAbbrev(type);
        if (abbrev == nullptr) continue;
        std::printf("%-5u %-*s  %s\n", type, 12, abbrev, qrelnvmGetDirTypeName(type));
    }
}

