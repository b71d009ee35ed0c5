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
