// CRC-32 by eight tables (eight bytes a step) everywhere, and by carry-less multiplication folding 64 bytes a
// step where the processor has it; the choice is made once per process.
#include "image/crc32.h"

#include <array>

#include "common/byte_order.h"
#include "image/cpu_features.h"
#include "image/digest_kernels.h"

#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#include <immintrin.h>
#define QRELNVM_CRC_CLMUL 1
#endif

namespace {

constexpr uint32_t kPolynomial = 0xEDB88320u;

using slice_tables = std::array<std::array<uint32_t, 256>, 8>;

// tables[0] is the byte table; tables[k] folds a byte that has k more bytes after it in the step.
slice_tables make_tables() {
    slice_tables t{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? (kPolynomial ^ (c >> 1)) : (c >> 1);
        t[0][i] = c;
    }
    for (size_t k = 1; k < t.size(); ++k)
        for (uint32_t i = 0; i < 256; ++i) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
    return t;
}

const slice_tables kTables = make_tables();

uint32_t fold_tables(uint32_t c, const uint8_t* p, size_t n) {
    const slice_tables& t = kTables;
    while (n >= 8) {
        const uint32_t lo = c ^ le32_at(p), hi = le32_at(p + 4);
        c = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24] ^
            t[3][hi & 0xFF] ^ t[2][(hi >> 8) & 0xFF] ^ t[1][(hi >> 16) & 0xFF] ^ t[0][hi >> 24];
        p += 8;
        n -= 8;
    }
    while (n-- > 0) c = t[0][(c ^ *p++) & 0xFF] ^ (c >> 8);
    return c;
}

#ifdef QRELNVM_CRC_CLMUL
// Each 16-byte lane is moved forward over the lanes that follow it by multiplying its two halves with x to the
// distance (reduced modulo the polynomial, bit-reflected) and adding the products into the lane it lands on. What
// is left is a 16-byte value with the same remainder at its place as everything folded so far; the tables finish
// it together with the bytes after it.
__attribute__((target("pclmul,sse4.1"))) inline __m128i fold_lane(__m128i lane, __m128i distance, __m128i next) {
    const __m128i low = _mm_clmulepi64_si128(lane, distance, 0x00);
    const __m128i high = _mm_clmulepi64_si128(lane, distance, 0x11);
    return _mm_xor_si128(_mm_xor_si128(low, high), next);
}

__attribute__((target("pclmul,sse4.1"))) uint32_t fold_clmul(uint32_t c, const uint8_t* p, size_t n) {
    if (n < 64) return fold_tables(c, p, n);
    const __m128i* v = reinterpret_cast<const __m128i*>(p);
    __m128i x0 = _mm_xor_si128(_mm_loadu_si128(v), _mm_cvtsi32_si128(int(c)));
    __m128i x1 = _mm_loadu_si128(v + 1), x2 = _mm_loadu_si128(v + 2), x3 = _mm_loadu_si128(v + 3);
    p += 64;
    n -= 64;
    const __m128i by_four = _mm_set_epi64x(0x1c6e41596, 0x154442bd4);  // x^(512+32), x^(512-32) mod P
    while (n >= 64) {
        v = reinterpret_cast<const __m128i*>(p);
        x0 = fold_lane(x0, by_four, _mm_loadu_si128(v));
        x1 = fold_lane(x1, by_four, _mm_loadu_si128(v + 1));
        x2 = fold_lane(x2, by_four, _mm_loadu_si128(v + 2));
        x3 = fold_lane(x3, by_four, _mm_loadu_si128(v + 3));
        p += 64;
        n -= 64;
    }
    const __m128i by_one = _mm_set_epi64x(0x0ccaa009e, 0x1751997d0);  // x^(128+32), x^(128-32) mod P
    __m128i x = fold_lane(x0, by_one, x1);
    x = fold_lane(x, by_one, x2);
    x = fold_lane(x, by_one, x3);
    while (n >= 16) {
        x = fold_lane(x, by_one, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
        p += 16;
        n -= 16;
    }
    alignas(16) uint8_t rest[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(rest), x);
    return fold_tables(fold_tables(0, rest, sizeof rest), p, n);
}
#endif

crc32_fold_fn chosen_fold() {
#ifdef QRELNVM_CRC_CLMUL
    if (host_cpu_features().carryless_multiply) return fold_clmul;
#endif
    return fold_tables;
}

uint32_t fold(uint32_t c, const uint8_t* p, size_t n) {
    static const crc32_fold_fn chosen = chosen_fold();
    return chosen(c, p, n);
}

// a(x) * b(x) modulo the polynomial, both bit-reflected (x^0 is the top bit).
uint32_t multiply_mod(uint32_t a, uint32_t b) {
    uint32_t product = 0;
    for (uint32_t m = 1u << 31; m != 0; m >>= 1) {
        if (a & m) product ^= b;
        b = (b & 1) ? (b >> 1) ^ kPolynomial : b >> 1;
    }
    return product;
}

// x^(8 * bytes) modulo the polynomial, by squaring.
uint32_t x_to_bytes(uint64_t bytes) {
    uint32_t result = 1u << 31;  // x^0
    uint32_t square = 1u << 23;  // x^8
    for (; bytes != 0; bytes >>= 1) {
        if (bytes & 1) result = multiply_mod(result, square);
        square = multiply_mod(square, square);
    }
    return result;
}

}  // namespace

uint32_t calc_crc32(uint32_t start, const void* data, size_t n) {
    return ~fold(start, static_cast<const uint8_t*>(data), n);
}

uint32_t crc32_combine(uint32_t crc_a, uint32_t crc_b, uint64_t length_b) {
    return multiply_mod(x_to_bytes(length_b), crc_a) ^ crc_b;
}

uint32_t calc_file_crc32(FILE* stream, uint64_t limit) {
    uint32_t c = 0xFFFFFFFFu;
    uint64_t total = 0;
    static thread_local uint8_t block[1 << 16];
    for (;;) {
        size_t want = sizeof block;
        if (limit != 0 && limit - total < want) want = static_cast<size_t>(limit - total);
        if (want == 0) break;
        size_t got = fread(block, 1, want, stream);
        if (got == 0) break;
        c = fold(c, block, got);
        total += got;
    }
    return total == 0 ? 0 : ~c;
}

std::vector<digest_kernel<crc32_fold_fn>> crc32_kernels() {
    std::vector<digest_kernel<crc32_fold_fn>> kernels{{"tables", fold_tables}};
#ifdef QRELNVM_CRC_CLMUL
    if (host_cpu_features().carryless_multiply) kernels.push_back({"carry-less multiply", fold_clmul});
#endif
    return kernels;
}
