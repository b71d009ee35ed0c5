// CRC-32 (reflected, polynomial 0xEDB88320) over memory and over an open file, and the combination of the CRCs of
// two adjacent ranges into the CRC of both.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// Folds `n` bytes into the register `start` and returns its complement; start 0xFFFFFFFF gives the standard CRC-32.
uint32_t calc_crc32(uint32_t start, const void* data, size_t n);
// The standard CRC-32 of the bytes read from `stream`'s current position until end of file, or until `limit`
// bytes have been read (0: no limit). Nothing read gives 0.
uint32_t calc_file_crc32(FILE* stream, uint64_t limit);
// The standard CRC-32 of A followed by B, from the standard CRC-32 of A, that of B and the length of B.
uint32_t crc32_combine(uint32_t crc_a, uint32_t crc_b, uint64_t length_b);
