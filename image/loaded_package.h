// A package file loaded whole into memory (by qrelnvmLoadPkg), released when its holder goes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

struct loaded_package {
    uint8_t* data = nullptr;
    size_t length = 0;
    loaded_package() = default;
    loaded_package(const loaded_package&) = delete;
    loaded_package& operator=(const loaded_package&) = delete;
    ~loaded_package() { std::free(data); }
};

// A package file as this run loaded it: each file is read once per run (mapped where the host can), kept until
// the process ends and shared by every step that needs it. `status` is what qrelnvmLoadPkg answers for the file;
// a file that fails to load is not kept, so a later step tries it again.
struct shared_package {
    int32_t status = 0;
    const uint8_t* data = nullptr;
    size_t length = 0;
};
shared_package qrelnvm_shared_pkg(const char* path);
