// CRC-32, SHA-256 and the RSA check against answers from outside the project (python3 zlib/hashlib, openssl).
#include <gtest/gtest.h>

#include <cstring>

#include "image/crc32.h"
#include "image/digest_kernels.h"
#include "image/sha256.h"
#include "image/signature.h"
#include "image/status_codes.h"
#include "image_test_util.h"
#include "tests/support/temp_dir.h"
#include "pkgkit/images.h"

namespace {

// Fixed bytes, not random ones: the digests of pattern(1000) in the tests below were computed
// outside from this same formula, so changing it invalidates them. The cast wraps at 256: byte 8
// is 255 and byte 9 is 286 - 256 = 30.
bytes pattern(size_t n) {
    bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = uint8_t(i * 31 + 7);
    return b;
}

// A key file of the source tree (the tests read them; the binaries have them built in).
std::string committed_key(const std::string& name) { return std::string(QRELNVM_SOURCE_DIR) + "/tests/keys/" + name; }

// Lower case with leading zeros, the form in which the expected digests are written. The buffer
// holds two digits and the terminator.
std::string hex(const uint8_t* p, size_t n) {
    std::string s;
    char buf[3];
    for (size_t i = 0; i < n; ++i) {
        snprintf(buf, sizeof buf, "%02x", p[i]);
        s += buf;
    }
    return s;
}

// Hashes the data in pieces of step bytes, the last one shorter if need be: 1000 bytes by 63 are
// 15 full pieces and one of 55. Empty data makes no update call at all, so init followed directly
// by final is covered too. A step of 0 would never end.
std::string sha_split(const bytes& data, size_t step) {
    qrel::sha256_ctx ctx;
    qrel::sha256_init(&ctx);
    for (size_t i = 0; i < data.size(); i += step) qrel::sha256_update(&ctx, data.data() + i, std::min(step, data.size() - i));
    uint8_t d[32];
    qrel::sha256_final(&ctx, d);
    return hex(d, 32);
}

}  // namespace

// Expected values computed with python3: zlib.crc32 and hashlib.sha256.
TEST(Digests, Crc32KnownAnswers) {
    // The seed goes in as all ones and the result comes back already inverted, so no data gives 0.
    EXPECT_EQ(calc_crc32(0xFFFFFFFFu, nullptr, 0), 0u);
    EXPECT_EQ(calc_crc32(0xFFFFFFFFu, "123456789", 9), 0xCBF43926u);
    bytes b = pattern(1000);
    EXPECT_EQ(calc_crc32(0xFFFFFFFFu, b.data(), b.size()), 0x8902161Eu);
    // The builder's digest (the oracle for fixtures) agrees.
    EXPECT_EQ(pkgkit::crc32(b), 0x8902161Eu);

    FILE* f = tmpfile();
    fwrite(b.data(), 1, b.size(), f);
    rewind(f);
    // A count of 0 means up to the end of the file, not zero bytes.
    EXPECT_EQ(calc_file_crc32(f, 0), 0x8902161Eu);
    rewind(f);
    EXPECT_EQ(calc_file_crc32(f, 9), calc_crc32(0xFFFFFFFFu, b.data(), 9));
    // There is no rewind before this call on purpose. The limited read above must leave the file
    // position at exactly 9, so that this one covers the other 991 bytes.
    EXPECT_EQ(calc_file_crc32(f, 0), calc_crc32(0xFFFFFFFFu, b.data() + 9, b.size() - 9));
    EXPECT_EQ(calc_file_crc32(f, 0), 0u);  // at end of file: nothing read
    fclose(f);
}

TEST(Digests, Sha256KnownAnswersAcrossBlockBoundaries) {
    struct Case {
        bytes data;
        const char* digest;
    } cases[] = {
        {{}, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {text_bytes("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {text_bytes("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {bytes(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
        {pattern(1000), "5097e7d587352f5097062ae679f37bda5802d9f875aba14c8cb4d1a188ada179"},
    };
    for (const auto& c : cases) {
        // Around the 64-byte block: 63 and 65 make pieces straddle block ends, 64 hits them
        // exactly, 1 fills the buffer byte by byte. The last step is larger than the longest input
        // of 1000000 bytes, which then goes in with one call.
        for (size_t step : {size_t(1), size_t(63), size_t(64), size_t(65), size_t(1) << 20})
            EXPECT_EQ(sha_split(c.data, step), c.digest) << "step " << step;
        // Holds the builder's own digest to the same published answers, since the fixtures and the
        // kernel tests further down rely on it.
        bytes oracle = pkgkit::sha256(c.data.data(), c.data.size());
        EXPECT_EQ(hex(oracle.data(), 32), c.digest);
    }
}

TEST(Digests, Sha256FinalClearsContext) {
    qrel::sha256_ctx ctx;
    qrel::sha256_init(&ctx);
    qrel::sha256_update(&ctx, "abc", 3);
    uint8_t d[32];
    qrel::sha256_final(&ctx, d);
    qrel::sha256_ctx zero;
    // memset also clears any padding, which the memcmp over the whole struct compares as well. The
    // final call therefore has to clear every byte of the context, not just its fields.
    memset(&zero, 0, sizeof zero);
    EXPECT_EQ(memcmp(&ctx, &zero, sizeof ctx), 0);
}

TEST(Signature, OpensslSignatureVerifiesAndEveryFlippedBitFails) {
    TempDir dir;
    bytes data = pattern(5000);
    write_file_bytes(dir.file("image.bin"), data);
    std::string cmd = "openssl dgst -sha256 -keyform DER -sign '" + committed_key("test_signing_private.der") +
                      "' -out '" + dir.file("image.sig") + "' '" + dir.file("image.bin") + "'";
    // Needs the openssl program on the path; the test stops here without it, as there would be no
    // signature to read. The quotes in the command keep paths with spaces in one piece.
    ASSERT_EQ(system(cmd.c_str()), 0);
    bytes sig = read_file_bytes(dir.file("image.sig"));
    // The verify call takes the signature as a bare pointer without a length, so the size has to
    // be settled before it is used.
    ASSERT_EQ(sig.size(), 256u);

    EXPECT_EQ(qrelnvmVerifySignature(data.data(), 0, data.size(), sig.data()), HVCRETVAL_SUCCESS);
    // The same bytes at an offset inside a larger buffer.
    bytes framed(7 + data.size(), 0xEE);
    memcpy(framed.data() + 7, data.data(), data.size());
    EXPECT_EQ(qrelnvmVerifySignature(framed.data(), 7, data.size(), sig.data()), HVCRETVAL_SUCCESS);

    // First, middle and last byte, so a digest that leaves out either end of the data would be
    // noticed.
    for (size_t at : {size_t(0), size_t(2500), data.size() - 1}) {
        bytes d = data;
        d[at] ^= 0x10;
        EXPECT_EQ(qrelnvmVerifySignature(d.data(), 0, d.size(), sig.data()), HVCRETVAL_INVALID_RSA_SIGNATURE);
    }
    for (size_t at : {size_t(0), size_t(128), size_t(255)}) {
        bytes s = sig;
        s[at] ^= 0x01;
        EXPECT_EQ(qrelnvmVerifySignature(data.data(), 0, data.size(), s.data()), HVCRETVAL_INVALID_RSA_SIGNATURE);
    }
    // Nothing is changed except the length, one byte less. This shows that the length passed in
    // decides what is hashed.
    EXPECT_EQ(qrelnvmVerifySignature(data.data(), 0, data.size() - 1, sig.data()), HVCRETVAL_INVALID_RSA_SIGNATURE);
}

TEST(Signature, DigestInfoMustNameSha256AndCarryTheDigest) {
    bytes data = pattern(300);
    bytes digest = pkgkit::sha256(data.data(), data.size());
    const auto& key = pkgkit::signing_key();
    // Built by hand with the standard DigestInfo: valid.
    bytes good = key.sign_digest_info(pkgkit::sha256_algorithm_der(), digest);
    EXPECT_EQ(qrelnvmVerifySignature(data.data(), 0, data.size(), good.data()), HVCRETVAL_SUCCESS);
    // One flipped bit in the DigestInfo's algorithm identifier or in its digest.
    bytes oid = pkgkit::sha256_algorithm_der();
    // Changes a byte of the algorithm identifier only; the digest that gets signed is still the
    // right one.
    oid[12] ^= 0x01;
    bytes bad_oid = key.sign_digest_info(oid, digest);
    // The signature is made with the right key, so the RSA operation itself works out. Only a
    // comparison of the whole recovered block, algorithm included, can refuse it.
    EXPECT_EQ(qrelnvmVerifySignature(data.data(), 0, data.size(), bad_oid.data()), HVCRETVAL_INVALID_RSA_SIGNATURE);
    bytes d2 = digest;
    // The opposite case: the algorithm is right and one bit in the digest's last byte is wrong, so
    // a comparison that stops early would let it through.
    d2[31] ^= 0x80;
    bytes bad_digest = key.sign_digest_info(pkgkit::sha256_algorithm_der(), d2);
    EXPECT_EQ(qrelnvmVerifySignature(data.data(), 0, data.size(), bad_digest.data()), HVCRETVAL_INVALID_RSA_SIGNATURE);
    // A SHA-1 DigestInfo.
    bytes sha1 = pkgkit::make_signature(pkgkit::Signer::sha1_digest_info, data.data(), data.size());
    EXPECT_EQ(qrelnvmVerifySignature(data.data(), 0, data.size(), sha1.data()), HVCRETVAL_INVALID_RSA_SIGNATURE);
}

TEST(Signature, OtherKeysFail) {
    bytes data = pattern(300);
    bytes foreign = pkgkit::make_signature(pkgkit::Signer::foreign, data.data(), data.size());
    EXPECT_EQ(qrelnvmVerifySignature(data.data(), 0, data.size(), foreign.data()), HVCRETVAL_INVALID_RSA_SIGNATURE);
    // A 1024-bit key's signature, padded to 256 bytes.
    bytes shorter = pkgkit::make_signature(pkgkit::Signer::short_key, data.data(), data.size());
    EXPECT_EQ(qrelnvmVerifySignature(data.data(), 0, data.size(), shorter.data()), HVCRETVAL_INVALID_RSA_SIGNATURE);
    // A built-in key of the wrong size: a 1024-bit modulus does not take a 256-byte signature.
    bytes good = pkgkit::make_signature(pkgkit::Signer::good, data.data(), data.size());
    bytes digest = pkgkit::sha256(data.data(), data.size());
    // This call and the next differ only in the modulus length, 128 against 256 bytes. The second
    // one succeeds, which proves that the digest, signature and exponent are good and that the
    // length alone causes the refusal here.
    EXPECT_EQ(rsa_verify_sha256_digest(digest.data(), good.data(), builtin_key_modulus(), 128, builtin_key_exponent(), 3),
              HVCRETVAL_INVALID_RSA_SIGNATURE);
    EXPECT_EQ(rsa_verify_sha256_digest(digest.data(), good.data(), builtin_key_modulus(), 256, builtin_key_exponent(), 3),
              HVCRETVAL_SUCCESS);
}

TEST(Signature, BuiltInKeyIsTheCommittedPublicKey) {
    // The public DER file ends with the modulus (after a 0x00) and "02 03 01 00 01".
    bytes der = read_file_bytes(committed_key("test_signing_public.der"));
    // The comparisons below use fixed offsets, so a file of another size must stop the test first.
    ASSERT_EQ(der.size(), 294u);
    // The modulus fills bytes 33 to 288, the two bytes 02 03 introduce the exponent, and the
    // exponent takes the last three bytes from 291 to 293.
    EXPECT_EQ(memcmp(der.data() + 33, builtin_key_modulus(), 256), 0);
    EXPECT_EQ(memcmp(der.data() + 291, builtin_key_exponent(), 3), 0);

    // The package kit's keys are the committed files as the build read them.
    const std::pair<const char*, bytes> kit_keys[] = {
        {"test_signing_private.der", pkgkit::signing_private_der()},
        {"test_signing_public.der", pkgkit::signing_public_der()},
        {"test_foreign_private.der", pkgkit::foreign_private_der()},
        {"test_short_private.der", pkgkit::short_private_der()},
    };
    for (const auto& [file, built_in] : kit_keys) EXPECT_EQ(built_in, read_file_bytes(committed_key(file))) << file;

    // Key bytes the crypto library does not take as a private key are refused with the reason, as a KeyError.
    bytes cut = pkgkit::signing_private_der();
    // Half a key is still the beginning of a real one, so the parser gets into the structure
    // before it runs out of bytes.
    cut.resize(cut.size() / 2);
    const std::pair<bytes, std::string> unusable[] = {
        {{}, "signing key cannot be used: k is not an RSA key (Invalid input packet.)"},
        {cut, "signing key cannot be used: k is not an RSA key (Invalid input packet.)"},
        {pkgkit::signing_public_der(), "signing key cannot be used: k holds no private half"},
    };
    for (const auto& [der, message] : unusable) {
        try {
            pkgkit::Key::from_der(der, "k");
            // Reached only when from_der accepts the bytes; without this line a key that is
            // wrongly taken would pass unnoticed.
            ADD_FAILURE() << message;
        } catch (const pkgkit::KeyError& e) {
            // The whole text is compared, including the part in brackets that comes from the
            // crypto library. The name passed to from_der, here "k", must appear in it.
            EXPECT_EQ(std::string(e.what()), message);
        }
    }
}

// Every implementation this processor can run, on every length from 0 to 4096 at an aligned and at an unaligned
// start, against the crypto library's digests.
namespace {

// A linear congruential generator on 32 bits that wraps by design, so the same seed gives the same
// bytes in every run. Bits 16 to 23 are taken because the lowest bits of such a generator repeat
// after short periods.
bytes random_bytes(size_t n, uint32_t seed) {
    bytes b(n);
    for (uint8_t& x : b) {
        seed = seed * 1103515245u + 12345u;
        x = uint8_t(seed >> 16);
    }
    return b;
}

// Runs a bare block function through a complete SHA-256: standard start values, whole blocks, then
// padding. The kernels only know 64-byte blocks, so everything else is done here, and a wrong
// digest points at the kernel.
std::string sha_with(sha256_blocks_fn blocks, const uint8_t* data, size_t n) {
    uint32_t state[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    // For fewer than 64 bytes this asks for zero blocks, and the kernel must then leave the state
    // as it is.
    blocks(state, data, n / 64);
    uint8_t last[128] = {};
    const size_t rest = n % 64;
    memcpy(last, data + n - rest, rest);
    last[rest] = 0x80;
    // The 0x80 byte and the 8-byte length need nine bytes after the rest. With a rest of 55 they
    // just fit, at 55 and 56 to 63; with 56 a second block is needed.
    const size_t tail = rest < 56 ? 64 : 128;
    // The message length in bits, most significant byte last to be reached from the end: for n = 3
    // it is 24, so the final byte is 0x18 and the seven before it are 0.
    for (int i = 0; i < 8; ++i) last[tail - 1 - i] = uint8_t((uint64_t(n) * 8) >> (8 * i));
    blocks(state, last, tail / 64);
    uint8_t d[32];
    for (int i = 0; i < 32; ++i) d[i] = uint8_t(state[i / 4] >> (24 - 8 * (i % 4)));
    return hex(d, 32);
}

}  // namespace

TEST(DigestKernels, EveryLengthAndStartAgreesWithTheCryptoLibrary) {
    // The highest start used is 15 and the longest range 4096, so the 64 extra bytes keep each
    // read inside the buffer.
    const bytes data = random_bytes(4096 + 64, 20261231);
    const auto crcs = crc32_kernels();
    const auto shas = sha256_kernels();
    // The generic versions must come first in the lists, so there is something to compare on any
    // processor, whatever faster kernels follow.
    ASSERT_EQ(std::string(crcs[0].name), "tables");
    ASSERT_EQ(std::string(shas[0].name), "portable");
    for (size_t n = 0; n <= 4096; ++n) {
        // The second start runs from 1 to 15 as n grows and is never a multiple of 16 bytes from
        // the buffer's start. For n = 4096 it is 1 + 1 = 2.
        for (size_t start : {size_t(0), 1 + n % 15}) {
            const uint8_t* p = data.data() + start;
            const uint32_t crc = pkgkit::crc32(p, n);
            const std::string sha = hex(pkgkit::sha256(p, n).data(), 32);
            // A CRC kernel takes and returns the raw register, hence the inversion before
            // comparing. calc_crc32 below inverts by itself.
            for (const auto& k : crcs)
                ASSERT_EQ(~k.run(0xFFFFFFFFu, p, n), crc) << k.name << " length " << n << " start " << start;
            for (const auto& k : shas)
                ASSERT_EQ(sha_with(k.run, p, n), sha) << k.name << " length " << n << " start " << start;
            ASSERT_EQ(calc_crc32(0xFFFFFFFFu, p, n), crc);
        }
    }
}

TEST(DigestKernels, LargeRangesAndContinuedRegistersAgree) {
    const bytes data = random_bytes(3 << 20, 7);
    const uint32_t whole = pkgkit::crc32(data);
    const std::string sha = hex(pkgkit::sha256(data.data(), data.size()).data(), 32);
    for (const auto& k : crc32_kernels()) {
        EXPECT_EQ(~k.run(0xFFFFFFFFu, data.data(), data.size()), whole) << k.name;
        // A register carried from one piece into the next.
        const uint32_t first = k.run(0xFFFFFFFFu, data.data(), 1000003);
        EXPECT_EQ(~k.run(first, data.data() + 1000003, data.size() - 1000003), whole) << k.name;
    }
    for (const auto& k : sha256_kernels()) EXPECT_EQ(sha_with(k.run, data.data(), data.size()), sha) << k.name;
    EXPECT_EQ(sha_split(data, 1 << 20), sha);
}

TEST(Digests, Crc32CombineJoinsAdjacentRanges) {
    const bytes data = random_bytes(70000, 3);
    // The cuts at 0 and 70000 leave one side empty, with a CRC of 0, and joining must then give
    // back the other side's value.
    for (size_t cut : {size_t(0), size_t(1), size_t(4), size_t(63), size_t(4096), size_t(69999), size_t(70000)}) {
        const uint32_t a = calc_crc32(0xFFFFFFFFu, data.data(), cut);
        const uint32_t b = calc_crc32(0xFFFFFFFFu, data.data() + cut, data.size() - cut);
        // Joins finished CRCs, not raw registers, and needs the length of the second range only.
        // The order of the two values matters.
        EXPECT_EQ(crc32_combine(a, b, data.size() - cut), pkgkit::crc32(data)) << "cut " << cut;
    }
}
