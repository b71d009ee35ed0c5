// Digests and signing for the package builder, all from the crypto library (never the tool's own digests),
// so that a digest fault in the tool cannot sign and verify consistently and stay hidden.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace pkgkit {

using bytes = std::vector<uint8_t>;

uint32_t crc32(const uint8_t* data, size_t n);
// The CRC-32 of bytes that follow bytes whose CRC-32 was `crc_so_far` (0 before any byte).
uint32_t crc32_continue(uint32_t crc_so_far, const uint8_t* data, size_t n);
inline uint32_t crc32(const bytes& b) { return crc32(b.data(), b.size()); }
bytes sha256(const uint8_t* data, size_t n);
// The crypto library's index of SHA-256, registered on first use together with its big-number maths.
int sha256_hash_index();

// A key whose bytes the crypto library does not take: what() reads "signing key cannot be used: <reason>".
class KeyError : public std::runtime_error {
public:
    explicit KeyError(const std::string& reason) : std::runtime_error("signing key cannot be used: " + reason) {}
};

// An RSA private key made from DER bytes (PKCS#1 RSAPrivateKey); `name` says which key in a KeyError.
class Key {
public:
    static Key from_der(const bytes& der, const std::string& name);
    ~Key();
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    Key(Key&&) noexcept;
    size_t modulus_bytes() const;
    // PKCS#1 v1.5 signature over SHA-256 of the data, as the library's signer makes it.
    bytes sign(const uint8_t* data, size_t n) const;
    // A PKCS#1 v1.5 signature whose DigestInfo carries the given DER-encoded algorithm identifier and digest:
    // for signatures that are well formed but name another hash.
    bytes sign_digest_info(const bytes& algorithm_der, const bytes& digest) const;

private:
    Key() = default;
    void* key_ = nullptr;  // rsa_key
};

// The committed test keys under tests/keys/, built in when the kit is built (nothing is read at run time). The
// first use of a private key that cannot be used throws KeyError.
const Key& signing_key();  // test_signing_private.der: the half of the default built-in key
const Key& foreign_key();  // test_foreign_private.der: another RSA-2048 key
const Key& short_key();    // test_short_private.der: an RSA-1024 key
// The DER bytes of the key files, as built in.
bytes signing_private_der();
bytes signing_public_der();  // test_signing_public.der: the key the simulated firmware trusts
bytes foreign_private_der();
bytes short_private_der();

// DER algorithm identifiers.
bytes sha256_algorithm_der();
bytes sha1_algorithm_der();

// Little-endian writers.
void put16(bytes& b, size_t at, uint16_t v);
void put32(bytes& b, size_t at, uint32_t v);
void append16(bytes& b, uint16_t v);
void append32(bytes& b, uint32_t v);
void append(bytes& b, const bytes& more);
void append_text(bytes& b, const std::string& text, size_t width);  // cut or zero padded to width

}  // namespace pkgkit
