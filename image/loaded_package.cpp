// The package files of this run, each loaded once and shared by every step.
#include "image/loaded_package.h"

#include <map>
#include <memory>
#include <string>

#include "common/whole_file.h"
#include "image/package_reader.h"
#include "image/status_codes.h"
#include "platform/files.h"

namespace {

// One file's bytes: a mapping of the file, or (where it cannot be mapped) the loader's buffer.
struct kept_package {
    std::unique_ptr<platform::FileMapping> mapping;
    loaded_package read;
    shared_package view;
};

std::map<std::string, std::unique_ptr<kept_package>>& kept() {
    static std::map<std::string, std::unique_ptr<kept_package>> files;
    return files;
}

// Package fields are 32 bits wide, so a file of 4 GiB or more cannot be one (the loader says so).
constexpr uint64_t PACKAGE_FILE_LIMIT = uint64_t(1) << 32;

}  // namespace

shared_package qrelnvm_shared_pkg(const char* path) {
    auto& files = kept();
    const auto found = files.find(path);
    if (found != files.end()) return found->second->view;
    std::unique_ptr<kept_package> k(new kept_package);
    // Only what may be read whole is mapped; anything else goes to the loader, which refuses it as a whole read
    // would be refused.
    if (may_read_whole_file(path)) k->mapping = platform::map_file(path);
    if (k->mapping && uint64_t(k->mapping->size()) < PACKAGE_FILE_LIMIT) {
        size_t start = 0;
        k->view.status = pkg_proper_start(k->mapping->data(), k->mapping->size(), &start);
        k->view.data = k->mapping->data() + start;
        k->view.length = k->mapping->size() - start;
    } else {
        k->mapping.reset();
        k->view.status = qrelnvmLoadPkg(path, &k->read.data, &k->read.length);
        k->view.data = k->read.data;
        k->view.length = k->read.length;
    }
    if (k->view.status != HVCRETVAL_SUCCESS) return shared_package{k->view.status, nullptr, 0};
    const shared_package view = k->view;
    files.emplace(path, std::move(k));
    return view;
}
