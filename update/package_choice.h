// Reading package files on behalf of one adapter: which of the named files apply to it (and are sound), whether a
// package holds only configuration, and the version of one item type inside a package.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/option_block.h"
#include "image/loaded_package.h"

constexpr size_t PACKAGE_VERSION_TEXT_SIZE = 256;
constexpr size_t PACKAGE_PATH_SIZE = 512;

// Set when a chosen package asks for the onboard configuration directory.
extern bool g_onboard_config_package;

struct package_choice {
    char version[PACKAGE_VERSION_TEXT_SIZE] = {};  // the Package Version of the last applicable file
    char chosen_path[PACKAGE_PATH_SIZE] = {};      // the first applicable file
    std::vector<std::string> applicable;           // every applicable file, in list order
    shared_package chosen;                         // the bytes of the first applicable file, as examined
};

// Goes through `files` for `device`: 0 when at least one applies (filling `choice`), else the result of the last
// file examined: 4 unreadable, empty, not applicable or prerequisite not met; 8 device record not found or the
// NVM directory unreadable; 12 verification failed; 69 onboard configuration directory missing.
[[nodiscard]]
int32_t qrelnvm_verify_pkg_file(const char* device, const package_file_list& files, const cli_option_block& block,
                                package_choice& choice);

// The version text of the last item of `dir_type` in the loaded package (adapters below generation 6 only);
// `text` stays empty when none is found.
void qrelnvm_get_pkg_item_version(const char* device, char* text, size_t size, uint32_t dir_type,
                                  const shared_package& pkg);

// Whether the package file holds only configuration items for an adapter of this generation.
bool is_cfg_pkg(uint32_t generation, const char* file, const cli_option_block& block);
