// A package file loaded whole into memory (by qrelnvmLoadPkg), released when its holder goes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

struct loaded_package {
    uint8_t* data = nullptr;
    size_t length = 0;
    loaded_package() = default;
    loaded_package(const loaded_package&) = delete;
    loaded_package& operator=(const loaded_package&) = delete;
    ~loaded_package() { std::free(data); }
};

// A package file as this run loaded it: each file is read once per run (platform::map_file) and shared by every
// step that needs it. `status` is what qrelnvmLoadPkg answers for the file; a file that fails to load is not
// kept, so a later step tries it again. The bytes live as long as the run keeps the file or any copy of the
// holder does.
struct shared_package {
    int32_t status = 0;
    const uint8_t* data = nullptr;
    size_t length = 0;
    std::shared_ptr<const void> bytes;  // what keeps `data` valid
};
shared_package qrelnvm_shared_pkg(const char* path);

// Forgets the file kept for `path`, so that the next step reads what is there now (the file was replaced).
// Holders taken before keep the bytes they were given.
void qrelnvm_drop_shared_pkg(const char* path);
