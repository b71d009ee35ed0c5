// The printed view of a package and of one BIN header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// Summary lines go to `stream`; property value bytes and per-item detail blocks go to standard output.
// type_filter 0 and 0xFFFFFFFF list every item; detail 0, 1, 2 (higher values act as 2).
[[nodiscard]]
int32_t qrelnvmDumpPkg(const uint8_t* pkg, size_t len, uint32_t type_filter, uint32_t detail, FILE* stream);
// Prints a BIN header to standard output: 0, -20 (shorter than 28 bytes, or a version block outside the image)
// or -21 (wrong magic).
[[nodiscard]] int32_t qrelnvmDumpBinHeader(const uint8_t* image, size_t length);
