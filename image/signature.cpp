#include "image/signature.h"

#include <tommath.h>
#include <tomcrypt.h>

#include <mutex>

#include "image/builtin_key_data.h"
#include "image/sha256.h"
#include "image/status_codes.h"

namespace {

int sha256_hash_index() {
    static std::once_flag once;
    static int index = -1;
    std::call_once(once, [] {
        ltc_mp = ltm_desc;
        register_hash(&sha256_desc);
        index = find_hash("sha256");
    });
    return index;
}

}  // namespace

const uint8_t* builtin_key_modulus() { return kBuiltinKeyModulus; }
const uint8_t* builtin_key_exponent() { return kBuiltinKeyExponent; }

int32_t rsa_verify_sha256_digest(const uint8_t digest[32], const uint8_t* signature, const uint8_t* modulus,
                                 size_t modulus_size, const uint8_t* exponent, size_t exponent_size) {
    int hash_index = sha256_hash_index();
    mp_int e, n;
    if (mp_init(&e) != MP_OKAY) return HVCRETVAL_FAILURE;
    if (mp_init(&n) != MP_OKAY) {
        mp_clear(&e);
        return HVCRETVAL_FAILURE;
    }
    int32_t result = HVCRETVAL_INVALID_RSA_SIGNATURE;
    if (mp_from_ubin(&e, exponent, exponent_size) != MP_OKAY || mp_from_ubin(&n, modulus, modulus_size) != MP_OKAY) {
        result = HVCRETVAL_FAILURE;
    } else if (hash_index >= 0) {
        rsa_key key{};
        key.type = PK_PUBLIC;
        key.e = &e;
        key.N = &n;
        int status = 0;
        int rc = rsa_verify_hash_ex(signature, RSA_SIGNATURE_SIZE, digest, 32, LTC_PKCS_1_V1_5, hash_index, 0, &status,
                                    &key);
        if (rc == CRYPT_OK && status == 1) result = HVCRETVAL_SUCCESS;
    }
    mp_clear(&n);
    mp_clear(&e);
    return result;
}

int32_t qrelnvmVerifySignature(const uint8_t* base, uint64_t offset, uint64_t length, const uint8_t* signature) {
    uint8_t digest[32];
    qrel::sha256_ctx ctx;
    qrel::sha256_init(&ctx);
    qrel::sha256_update(&ctx, base + offset, static_cast<size_t>(length));
    qrel::sha256_final(&ctx, digest);
    return rsa_verify_sha256_digest(digest, signature, kBuiltinKeyModulus, sizeof kBuiltinKeyModulus,
                                    kBuiltinKeyExponent, sizeof kBuiltinKeyExponent);
}
