// The package files of this run, each loaded once and shared by every step.
#include "image/loaded_package.h"

#include <map>
#include <string>

#include "image/package_reader.h"
#include "image/status_codes.h"
#include "platform/files.h"

namespace {

// One file's bytes: a mapping of the file, or (where it cannot be mapped) the loader's buffer.
struct kept_package {
    std::unique_ptr<platform::FileMapping> mapping;
    loaded_package read;
};

std::map<std::string, shared_package>& kept() {
    static std::map<std::string, shared_package> files;
    return files;
}

}  // namespace

shared_package qrelnvm_shared_pkg(const char* path) {
    auto& files = kept();
    const auto found = files.find(path);
    if (found != files.end()) return found->second;
    const std::shared_ptr<kept_package> k = std::make_shared<kept_package>();
    shared_package view;
    // What cannot be mapped goes to the loader, which says why.
    k->mapping = platform::map_file(path);
    if (k->mapping) {
        size_t start = 0;
        view.status = pkg_proper_start(k->mapping->data(), k->mapping->size(), &start);
        view.data = k->mapping->data() + start;
        view.length = k->mapping->size() - start;
    } else {
        view.status = qrelnvmLoadPkg(path, &k->read.data, &k->read.length);
        view.data = k->read.data;
        view.length = k->read.length;
    }
    if (view.status != HVCRETVAL_SUCCESS) return shared_package{view.status, nullptr, 0, nullptr};
    view.bytes = k;
    files.emplace(path, view);
    return view;
}

void qrelnvm_drop_shared_pkg(const char* path) { kept().erase(path); }
