// The global option block every command reads, and the list of package files named on the command line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr int QRELNVM_MAX_OPTION_WORDS = 4;
constexpr size_t QRELNVM_OPTION_WORD_SIZE = 30;
constexpr size_t QRELNVM_MAX_PACKAGE_FILES = 1000;

struct cli_option_block {
    int32_t verbosity = 0;
    uint8_t tab = 0;
    uint8_t num = 0;
    int32_t dir_type = 0;  // 0 no filter, -1 all types, 1..65534 one type
    uint16_t ext = 0;
    uint16_t ord = 0;
    uint16_t attr = 0;
    uint8_t debug = 0;
    uint8_t force = 0;
    uint8_t continue_on_error = 0;
    uint8_t verify_items = 1;
    uint8_t no_id_check = 0;
    uint8_t totals = 0;
    const char* sort_keys = nullptr;
    const char* command_argument = nullptr;  // also the package path of install
    uint8_t decimal = 0;
    char option_words[QRELNVM_MAX_OPTION_WORDS][QRELNVM_OPTION_WORD_SIZE] = {};
    uint8_t device_list_mode = 0;
    uint32_t controller_number = 0;
    uint8_t assume_yes = 0;
    uint8_t online = 0;
    uint8_t recovery = 0;
    uint8_t install_confirmed = 0;
};

// How many option_words are in use; process-wide, beside the block.
extern uint32_t g_option_word_count;

// The package file names of the run, in the order met.
using package_file_list = std::vector<std::string>;
