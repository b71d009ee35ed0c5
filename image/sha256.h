// SHA-256 (FIPS 180-4). Kept in its own namespace: the crypto library exports C functions of the same names.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qrel {

struct sha256_ctx {
    uint32_t state[8];
    uint64_t bit_count;
    uint8_t block[64];
    size_t block_used;
};

void sha256_init(sha256_ctx* ctx);
void sha256_update(sha256_ctx* ctx, const void* data, size_t n);
// Folds one 64-byte block into the state.
void sha256_transform(sha256_ctx* ctx, const uint8_t block[64]);
// Pads, writes the 32-byte big-endian digest and clears the whole context.
void sha256_final(sha256_ctx* ctx, uint8_t digest[32]);

}  // namespace qrel
