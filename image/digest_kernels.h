// The interchangeable implementations behind the CRC-32 and SHA-256 of crc32.h and sha256.h: the portable code
// and those that use processor instructions. One of each is chosen once per process; tests hold them against
// each other. Only the implementations this processor can run are listed, the portable one first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Folds n bytes into the CRC register (no complement before or after).
using crc32_fold_fn = uint32_t (*)(uint32_t reg, const uint8_t* data, size_t n);
// Folds whole 64-byte blocks into the eight state words.
using sha256_blocks_fn = void (*)(uint32_t state[8], const uint8_t* blocks, size_t count);

template <typename Fn>
struct digest_kernel {
    const char* name;
    Fn run;
};

std::vector<digest_kernel<crc32_fold_fn>> crc32_kernels();
std::vector<digest_kernel<sha256_blocks_fn>> sha256_kernels();
