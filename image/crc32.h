// CRC-32 (reflected, polynomial 0xEDB88320) over memory and over an open file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// Folds `n` bytes into the register `start` and returns its complement; start 0xFFFFFFFF gives the standard CRC-32.
uint32_t calc_crc32(uint32_t start, const void* data, size_t n);
// The standard CRC-32 of the bytes read from `stream`'s current position until end of file, or until `limit`
// bytes have been read (0: no limit). Nothing read gives 0.
uint32_t calc_file_crc32(FILE* stream, uint64_t limit);
