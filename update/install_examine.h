// The examination of each adapter for the install: the package it takes (downloaded with -online, else one of the
// files the install names), the package chosen for it and the version compare that marks it for update; what the
// install front end then confirms and updates.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/option_block.h"
#include "device/device_record.h"
#include "image/loaded_package.h"
#include "update/install_entry.h"

// The exit code of an install left with an adapter of several applicable packages.
constexpr int32_t SEVERAL_PACKAGES = 76;

enum install_entry_mark : char {
    MARK_UPDATE = 0,
    MARK_UP_TO_DATE = 1,
    MARK_SEVERAL_PACKAGES = 'L',
};

struct install_run_entry {
    install_entry entry;
    std::string package_path;
    shared_package package;  // as chosen: a later download of the same name does not change it
    bool cfg_package;
    uint32_t generation;
    char mark;
};

// What the steps of one install share.
struct install_run {
    const char* selector;  // the adapter named with -dev=, or nullptr for every adapter
    const package_file_list& files;
    cli_option_block& block;
    int adapters = 0;
    device_record selected{};
    std::vector<install_run_entry> entries;
    package_file_list online_files;
    bool downloaded = false;
    int32_t status = 0;  // the exit code when a step ends the install

    install_run(const char* run_selector, const package_file_list& run_files, cli_option_block& run_block)
        : selector(run_selector), files(run_files), block(run_block) {}
};

// What a step asks of the adapter loop: go on with this adapter, skip to the next one, or end the install with
// `install_run::status`.
enum class install_step { go_on, next_adapter, end_install };

// Examines adapter `a` of the run (its package, its versions, whether it is to be updated) and adds its entry.
install_step examine_install_adapter(install_run& run, int a);

// Whether an adapter whose NVM holds `nvm_version` takes `package_version`: a newer package, a change of the
// numbering scheme, or an older or equal one with `force` or for a configuration package.
bool qrelnvm_package_wanted(const char* nvm_version, const char* package_version, bool force, bool cfg_package);

// The family the "is being updated" line names for a generation.
const char* updating_family_text(uint32_t generation);
