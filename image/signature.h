// RSA-2048 signature check (PKCS#1 v1.5 over SHA-256) against the built-in public key.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t RSA_SIGNATURE_SIZE = 256;

// SHA-256 of the `length` bytes at base + offset, then the RSA check of the 256-byte signature with the built-in
// key: 0 valid, -29 invalid, -1 when the key cannot be built.
[[nodiscard]]
int32_t qrelnvmVerifySignature(const uint8_t* base, uint64_t offset, uint64_t length, const uint8_t* signature);

// The RSA check of a 256-byte signature over a SHA-256 digest with a given public key (big-endian modulus and
// exponent); the built-in key check is this with the build's constants.
[[nodiscard]]
int32_t rsa_verify_sha256_digest(const uint8_t digest[32], const uint8_t* signature, const uint8_t* modulus,
                                 size_t modulus_size, const uint8_t* exponent, size_t exponent_size);

// The built-in key's constants.
const uint8_t* builtin_key_modulus();  // 256 bytes
const uint8_t* builtin_key_exponent();  // 3 bytes
