#include "pkgkit/crypto.h"

#include <tomcrypt.h>

#include <mutex>
#include <stdexcept>

#include "pkgkit/key_files_data.h"  // generated from tests/keys/ at build time

namespace pkgkit {
namespace {

int hash_index() {
    static std::once_flag once;
    static int index = -1;
    std::call_once(once, [] {
        ltc_mp = ltm_desc;
        register_hash(&sha256_desc);
        index = find_hash("sha256");
    });
    return index;
}

template <size_t N>
bytes der_bytes(const uint8_t (&der)[N]) {
    return bytes(der, der + N);
}

}  // namespace

int sha256_hash_index() { return hash_index(); }

uint32_t crc32(const uint8_t* data, size_t n) { return crc32_continue(0, data, n); }

uint32_t crc32_continue(uint32_t crc_so_far, const uint8_t* data, size_t n) {
    crc32_state st;
    static const uint8_t empty = 0;
    crc32_init(&st);
    st.crc = ~crc_so_far;  // the register as the bytes before left it
    crc32_update(&st, n ? data : &empty, n);
    uint8_t out[4];
    crc32_finish(&st, out, 4);
    return (uint32_t(out[0]) << 24) | (uint32_t(out[1]) << 16) | (uint32_t(out[2]) << 8) | out[3];
}

bytes sha256(const uint8_t* data, size_t n) {
    hash_index();
    hash_state st;
    bytes out(32);
    static const uint8_t empty = 0;
    sha256_init(&st);
    sha256_process(&st, n ? data : &empty, n);
    sha256_done(&st, out.data());
    return out;
}

Key Key::from_der(const bytes& der, const std::string& name) {
    hash_index();
    auto* key = new rsa_key;
    const int rc = der.empty() ? CRYPT_INVALID_PACKET : rsa_import(der.data(), der.size(), key);
    if (rc != CRYPT_OK) {
        delete key;
        throw KeyError(name + " is not an RSA key (" + error_to_string(rc) + ")");
    }
    if (key->type != PK_PRIVATE) {
        rsa_free(key);
        delete key;
        throw KeyError(name + " holds no private half");
    }
    Key k;
    k.key_ = key;
    return k;
}

Key::Key(Key&& other) noexcept : key_(other.key_) { other.key_ = nullptr; }

Key::~Key() {
    if (key_) {
        rsa_free(static_cast<rsa_key*>(key_));
        delete static_cast<rsa_key*>(key_);
    }
}

size_t Key::modulus_bytes() const { return ltc_mp.unsigned_size(static_cast<rsa_key*>(key_)->N); }

bytes Key::sign(const uint8_t* data, size_t n) const {
    bytes digest = sha256(data, n);
    bytes out(modulus_bytes());
    unsigned long out_len = out.size();
    int rc = rsa_sign_hash_ex(digest.data(), digest.size(), out.data(), &out_len, LTC_PKCS_1_V1_5, nullptr, 0,
                              hash_index(), 0, static_cast<rsa_key*>(key_));
    if (rc != CRYPT_OK) throw std::runtime_error(std::string("signing failed: ") + error_to_string(rc));
    out.resize(out_len);
    return out;
}

bytes Key::sign_digest_info(const bytes& algorithm_der, const bytes& digest) const {
    // DigestInfo ::= SEQUENCE { algorithm AlgorithmIdentifier, digest OCTET STRING }
    bytes info;
    info.push_back(0x30);
    info.push_back(uint8_t(algorithm_der.size() + 2 + digest.size()));
    append(info, algorithm_der);
    info.push_back(0x04);
    info.push_back(uint8_t(digest.size()));
    append(info, digest);
    size_t k = modulus_bytes();
    bytes em(k, 0xFF);
    em[0] = 0x00;
    em[1] = 0x01;
    em[k - info.size() - 1] = 0x00;
    std::copy(info.begin(), info.end(), em.end() - long(info.size()));
    bytes out(k);
    unsigned long out_len = out.size();
    int rc = rsa_exptmod(em.data(), em.size(), out.data(), &out_len, PK_PRIVATE, static_cast<rsa_key*>(key_));
    if (rc != CRYPT_OK) throw std::runtime_error(std::string("signing failed: ") + error_to_string(rc));
    out.resize(out_len);
    return out;
}

bytes signing_private_der() { return der_bytes(kSigningPrivateDer); }
bytes signing_public_der() { return der_bytes(kSigningPublicDer); }
bytes foreign_private_der() { return der_bytes(kForeignPrivateDer); }
bytes short_private_der() { return der_bytes(kShortPrivateDer); }

const Key& signing_key() {
    static const Key k = Key::from_der(signing_private_der(), "test_signing_private.der");
    return k;
}
const Key& foreign_key() {
    static const Key k = Key::from_der(foreign_private_der(), "test_foreign_private.der");
    return k;
}
const Key& short_key() {
    static const Key k = Key::from_der(short_private_der(), "test_short_private.der");
    return k;
}

bytes sha256_algorithm_der() {
    return {0x30, 0x0D, 0x06, 0x09, 0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02, 0x01, 0x05, 0x00};
}
bytes sha1_algorithm_der() { return {0x30, 0x09, 0x06, 0x05, 0x2B, 0x0E, 0x03, 0x02, 0x1A, 0x05, 0x00}; }

void put16(bytes& b, size_t at, uint16_t v) {
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}
void put32(bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}
void append16(bytes& b, uint16_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
void append32(bytes& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
void append(bytes& b, const bytes& more) { b.insert(b.end(), more.begin(), more.end()); }
void append_text(bytes& b, const std::string& text, size_t width) {
    for (size_t i = 0; i < width; ++i) b.push_back(i < text.size() ? uint8_t(text[i]) : 0);
}

}  // namespace pkgkit
