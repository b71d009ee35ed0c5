/*
 * Decides whether a package, one item or a lone image is sound. verify_package has read_package
 * decode the bytes, then takes the records in file order: record_sound checks the ranges and hands
 * the data to verify_item, which picks the checks by item type. Signature checks end in
 * verify_signature, which uses one key loaded on first use. The package checksum comes last, so a
 * faulty record is reported by its index even when the checksum is wrong as well.
 */
#include "pkgkit/verify.h"

#include <tomcrypt.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace pkgkit {

namespace {

constexpr size_t SIGNATURE_SIZE = 256;
// The 256-byte signature followed by the 32-byte tail.
constexpr size_t TRAILER_SIZE = 288;
constexpr size_t TAIL_SIZE = 32;
// Leaves 28 bytes ahead of the 256-byte signature and the 4-byte CRC.
constexpr size_t BIN_MIN_SIZE = 288;
constexpr uint8_t BIN_DEVICE = 19;
constexpr uint16_t ATTR_NO_CHECKSUM = 0x0001;
constexpr uint16_t ATTR_TRAILER = 0x0010;
constexpr uint16_t TYPE_VPD = 5;
constexpr uint8_t DIRECTIVE_REMOVE = 3;
constexpr uint8_t DIRECTIVE_PATCH = 4;

// The public key the firmware trusts, the committed test key built into the kit. A key that does not import
// trusts nothing: every signature fails.
struct TrustedKey {
    rsa_key key{};
    bool loaded = false;
    TrustedKey() {
        sha256_hash_index();
        const bytes der = signing_public_der();
        loaded = !der.empty() && rsa_import(der.data(), der.size(), &key) == CRYPT_OK;
    }
    ~TrustedKey() {
        // The key owns library memory only after a successful import, so nothing is freed
        // otherwise.
        if (loaded) rsa_free(&key);
    }
};

const TrustedKey& trusted_key() {
    // Built once, at the first signature check, and shared by later ones.
    static const TrustedKey key;
    return key;
}

bool is_bin_header(const uint8_t* image, size_t n) {
    return n > 28 && std::memcmp(image, "HVC\x1A", 4) == 0 && image[6] == BIN_DEVICE;
}

// The 32-byte tail of a trailer image when it is well formed: magic, trailer length within the image.
const uint8_t* trailer_tail(const uint8_t* image, size_t n) {
    if (n < TAIL_SIZE) return nullptr;
    const uint8_t* tail = image + n - TAIL_SIZE;
    const uint16_t trailer_length = le16(tail + 22);
    // The recorded trailer length may be 32, a tail without a signature; verify_trailer_image asks
    // for 288 on top of this.
    if (std::memcmp(tail + 24, "Trlr", 4) != 0 || trailer_length < TAIL_SIZE || trailer_length > n) return nullptr;
    return tail;
}

bool in_set(uint16_t type, std::initializer_list<uint16_t> set) {
    for (uint16_t t : set)
        if (t == type) return true;
    return false;
}

// The marker words of boot images 61, 62 and 63 (the 64-byte header at 256 for 61).
bool verify_marker_image(uint16_t type, const uint8_t* data, size_t n) {
    // Type 61 therefore needs at least 320 bytes, the other two 64.
    const size_t at = type == 61 ? 256 : 0;
    if (n < at + 64) return false;
    return le32(data + at) == 0xA5A5A5A5u && le32(data + at + 60) == 0x45F2D99Au;
}

bool same_entry(const RecordEntry& a, const RecordEntry& b) {
    return a.type == b.type && a.ordinal == b.ordinal && a.ext == b.ext && a.attr == b.attr &&
           a.location == b.location && a.length == b.length && a.data_length == b.data_length &&
           a.checksum == b.checksum;
}

// A record on its own: directive, lengths, data inside the data area and sound.
bool record_sound(const Record& r, const uint8_t* pkg, size_t data_end) {
    const RecordEntry& e = r.entry;
    if (r.directive > DIRECTIVE_PATCH) return false;
    if (r.directive == DIRECTIVE_PATCH && is_firmware_image(e.type)) return false;
    // Remove is the one directive that may have a zero length, as it need not bring an item.
    if (r.directive != DIRECTIVE_REMOVE && e.length == 0) return false;
    if (e.data_length > e.length) return false;
    // No data means no checksum or signature to check, so the type's image rules are not applied.
    if (e.data_length == 0) return true;
    if (uint64_t(e.location) + e.data_length > data_end) return false;
    // Patch data are checked for their range only; their bytes are not compared with the entry's
    // checksum.
    return r.directive == DIRECTIVE_PATCH || verify_item(e, pkg + e.location);
}

}  // namespace

bool verify_signature(const uint8_t* data, size_t n, const uint8_t* signature) {
    const TrustedKey& k = trusted_key();
    if (!k.loaded) return false;
    const bytes digest = sha256(data, n);
    int matched = 0;
    const int rc = rsa_verify_hash_ex(signature, SIGNATURE_SIZE, digest.data(), digest.size(), LTC_PKCS_1_V1_5,
                                      sha256_hash_index(), 0, &matched, const_cast<rsa_key*>(&k.key));
    // The library reports a completed check and a matching signature separately, and a mismatch
    // can come with CRYPT_OK, so both are needed.
    return rc == CRYPT_OK && matched == 1;
}

bool verify_bin_image(const uint8_t* image, size_t n) {
    if (n < BIN_MIN_SIZE || !is_bin_header(image, n)) return false;
    if (crc32(image, n - 4) != le32(image + n - 4)) return false;
    // In a 1000-byte image the signature covers bytes 0 to 739 and lies at 740, and the CRC at 996
    // covers both.
    return verify_signature(image, n - 4 - SIGNATURE_SIZE, image + n - 4 - SIGNATURE_SIZE);
}

bool verify_trailer_image(const uint8_t* image, size_t n) {
    const uint8_t* tail = trailer_tail(image, n);
    if (tail == nullptr || n < TRAILER_SIZE || le16(tail + 22) < TRAILER_SIZE) return false;
    if (crc32(image, n - 4) != le32(image + n - 4)) return false;
    // In a 1000-byte image the signature covers bytes 0 to 711 and lies at 712; the tail starts at
    // 968 and the CRC at 996 covers all before it.
    return verify_signature(image, n - TRAILER_SIZE, image + n - TRAILER_SIZE);
}

bool verify_signed_image(const uint8_t* image, size_t n) {
    return verify_trailer_image(image, n) || verify_bin_image(image, n);
}

uint16_t image_claimed_type(const uint8_t* image, size_t n) {
    if (is_bin_header(image, n)) {
        switch (image[5]) {
            case 5: return 4;
            case 7: return 10;
            case 15: return 11;
            case 17: return 12;
            case 18: return 13;
            case 19: return 14;
            case 20: return 15;
            case 21: return 3;
            case 22: return 66;
            // An unlisted code claims nothing, and the trailer is not consulted once a BIN header
            // is found.
            default: return 0;
        }
    }
    const uint8_t* tail = trailer_tail(image, n);
    return tail != nullptr ? le16(tail + 20) : 0;
}

bool is_header_signed(uint16_t type) {
    return in_set(type, {3, 4, 58, 66}) || (type >= 10 && type <= 18);
}
bool is_trailer_signed(uint16_t type) { return in_set(type, {6, 7, 8, 9, 19, 21, 22, 27}); }
bool is_firmware_image(uint16_t type) {
    return is_header_signed(type) || is_trailer_signed(type) || in_set(type, {61, 62, 63});
}

// The caller must make sure that data_length bytes can be read at `data`, as record_sound does.
bool verify_item(const RecordEntry& e, const uint8_t* data) {
    const size_t n = e.data_length;
    // The exemption lifts the CRC comparison alone; signature and marker checks still apply. Type
    // 61 is not in the set, so its CRC counts unless the attribute bit is set.
    const bool exempt = in_set(e.type, {62, 63, 78, 79}) || (e.attr & ATTR_NO_CHECKSUM);
    if (!exempt && crc32(data, n) != e.checksum) return false;
    if (in_set(e.type, {61, 62, 63})) return verify_marker_image(e.type, data, n);
    if (is_header_signed(e.type) && !verify_bin_image(data, n)) return false;
    // The entry must also announce the trailer through its attribute bit; a well-signed image
    // without it is refused.
    if (is_trailer_signed(e.type) && (!(e.attr & ATTR_TRAILER) || !verify_trailer_image(data, n))) return false;
    if (is_firmware_image(e.type)) {
        const uint16_t claimed = image_claimed_type(data, n);
        // A claim of 0 is accepted, and an image claiming 4 may also be stored as 18. The same
        // image stored as 10 fails.
        if (claimed != 0 && claimed != e.type && !(claimed == 4 && e.type == 18)) return false;
    }
    // Types without a rule of their own pass on the checksum alone.
    return e.type != TYPE_VPD || n >= 5;
}

PackageCheck verify_package(const uint8_t* pkg, size_t length) {
    PackageCheck check;
    PackageContents contents;
    const ReadResult read = read_package(pkg, length, contents);
    if (!read.ok()) {
        check.bad_record = read.bad_record;
        return check;
    }
    const size_t data_end = length - contents.trailer_length;
    for (size_t i = 0; i < contents.records.size(); ++i) {
        const Record& r = contents.records[i];
        bool sound = record_sound(r, pkg, data_end);
        for (size_t j = 0; sound && j < i; ++j) {
            const Record& first = contents.records[j];
            if (first.entry.type != r.entry.type || first.entry.ordinal != r.entry.ordinal ||
                first.entry.ext != r.entry.ext)
                continue;
            // A repeated type, ordinal and ext must have an equal entry or a different directive.
            // If records 0 and 3 share these and the directive but differ in location, record 3 is
            // the bad one.
            sound = same_entry(first.entry, r.entry) || first.directive != r.directive;
            break;  // only the first record of the identity counts
        }
        if (!sound) {
            check.bad_record = int(i);
            return check;
        }
    }
    // A trailer below 4 bytes has no room for a checksum. A mismatch leaves bad_record at -1, as
    // no single record is at fault.
    if (contents.trailer_length >= 4 && crc32(pkg, data_end) != le32(pkg + length - 4)) return check;
    check.sound = true;
    return check;
}

std::vector<uint16_t> package_device_ids(const uint8_t* pkg, size_t length) {
    std::vector<uint16_t> ids;
    const std::optional<bytes> value = package_property(pkg, length, 2);
    if (value)
        for (size_t at = 0; at + 2 <= value->size(); at += 2) ids.push_back(le16(value->data() + at));
    return ids;
}

bool package_applies_to(const uint8_t* pkg, size_t length, uint16_t device_id) {
    const std::vector<uint16_t> ids = package_device_ids(pkg, length);
    return ids.empty() || std::find(ids.begin(), ids.end(), device_id) != ids.end();
}

}  // namespace pkgkit
