#include "image/image_check.h"

#include <cstring>

#include "image/crc32.h"
#include "image/signature.h"
#include "image/status_codes.h"
#include "image/vpd.h"

namespace {

const uint8_t kBinMagic[4] = {'H', 'V', 'C', 0x1A};
const uint8_t kTrailerMagic[4] = {'T', 'r', 'l', 'r'};
constexpr uint32_t kMarkerStart = 0xA5A5A5A5u;
constexpr uint32_t kMarkerEnd = 0x45F2D99Au;
constexpr size_t kMarkerSize = 64;

// The CRC-32 of every byte of the image before its last four: taken from `known` when the caller has it.
bool crc_at_end_matches(const uint8_t* image, size_t length, const uint32_t* known) {
    const uint32_t crc = known ? *known : calc_crc32(0xFFFFFFFFu, image, length - 4);
    return crc == le32_at(image + length - 4);
}

uint32_t dir_type_of_code(uint8_t code) {
    switch (code) {
    case 5: return 4;
    case 7: return 10;
    case 15: return 11;
    case 17: return 12;
    case 18: return 13;
    case 19: return 14;
    case 20: return 15;
    case 21: return 3;
    case 22: return 66;
    default: return 0;
    }
}

int32_t check_marker(uint32_t type, const uint8_t* data, size_t length) {
    size_t at = type == NVM_TYPE_SBIIMAGE ? 256 : 0;
    if (length < at + kMarkerSize) return HVCRETVAL_INVALID_DATA_LENGTH;
    const uint8_t* m = data + at;
    if (le32_at(m) != kMarkerStart || le32_at(m + 60) != kMarkerEnd) return HVCRETVAL_INVALID_SIGNATURE;
    return HVCRETVAL_SUCCESS;
}

}  // namespace

// The checks of a signed image, with the CRC-32 of all but its last four bytes when the caller has it.
static int32_t verify_bin_image(const uint8_t* image, size_t length, const uint32_t* known_crc) {
    if (length < 32) return HVCRETVAL_INVALID_DATA_LENGTH;
    if (memcmp(image, kBinMagic, 4) != 0) return HVCRETVAL_INVALID_SIGNATURE;
    if (image[6] != BIN_DEVICE_FAMILY) return HVCRETVAL_INVALID_FILE_HEADER;
    if (!crc_at_end_matches(image, length, known_crc)) return HVCRETVAL_INVALID_CHECKSUM;
    if (length < IMAGE_TRAILER_SIZE) return HVCRETVAL_INVALID_DATA_LENGTH;
    return qrelnvmVerifySignature(image, 0, length - 260, image + length - 260);
}

int32_t qrelnvmReadTrailer(const uint8_t* base, size_t offset, size_t length, image_trailer* out) {
    if (length < TRAILER_TAIL_SIZE) return HVCRETVAL_INVALID_LENGTH_PARAMETER;
    const uint8_t* image = base + offset;
    const uint8_t* tail = image + length - TRAILER_TAIL_SIZE;
    if (memcmp(tail + TAIL_MAGIC, kTrailerMagic, 4) != 0) return HVCRETVAL_INVALID_SIGNATURE;
    size_t trailer_length = le16_at(tail + TAIL_TRAILER_LENGTH);
    if (trailer_length < TRAILER_TAIL_SIZE || trailer_length > length) return HVCRETVAL_INVALID_LENGTH_PARAMETER;
    if (!out) return HVCRETVAL_SUCCESS;
    uint8_t* record = reinterpret_cast<uint8_t*>(out);
    memset(record, 0, IMAGE_TRAILER_SIZE);
    size_t n = trailer_length < IMAGE_TRAILER_SIZE ? trailer_length : IMAGE_TRAILER_SIZE;
    memcpy(record + IMAGE_TRAILER_SIZE - n, image + length - n, n);
    if (trailer_length > IMAGE_TRAILER_SIZE) {
        out->tail[TAIL_TRAILER_LENGTH] = uint8_t(IMAGE_TRAILER_SIZE & 0xFF);
        out->tail[TAIL_TRAILER_LENGTH + 1] = uint8_t(IMAGE_TRAILER_SIZE >> 8);
    }
    return HVCRETVAL_SUCCESS;
}

int32_t qrelnvmGetTrailer(const uint8_t* image, size_t length, image_trailer* out) {
    return qrelnvmReadTrailer(image, 0, length, out);
}

int32_t qrelnvmVerifyBinImage(const uint8_t* image, size_t length) { return verify_bin_image(image, length, nullptr); }

static int32_t verify_trailer_image(const uint8_t* base, size_t offset, size_t length, const uint32_t* known_crc) {
    image_trailer record;
    int32_t status = qrelnvmReadTrailer(base, offset, length, &record);
    if (status != HVCRETVAL_SUCCESS) return status;
    const uint8_t* image = base + offset;
    if (!crc_at_end_matches(image, length, known_crc)) return HVCRETVAL_INVALID_ITEM_CHECKSUM;
    if (le16_at(record.tail + TAIL_TRAILER_LENGTH) < IMAGE_TRAILER_SIZE) return HVCRETVAL_INVALID_TRAILER;
    return qrelnvmVerifySignature(image, 0, length - IMAGE_TRAILER_SIZE, record.signature);
}

int32_t qrelnvmVerifyImageAt(const uint8_t* base, size_t offset, size_t length) {
    return verify_trailer_image(base, offset, length, nullptr);
}

int32_t qrelnvmVerifyImage(const uint8_t* image, size_t length) { return qrelnvmVerifyImageAt(image, 0, length); }

uint32_t qrelnvmGetImageDirType(const uint8_t* base, size_t offset, size_t length) {
    const uint8_t* image = base + offset;
    if (length > BIN_HEADER_MIN && memcmp(image, kBinMagic, 4) == 0 && image[6] == BIN_DEVICE_FAMILY)
        return dir_type_of_code(image[5]);
    if (qrelnvmReadTrailer(base, offset, length, nullptr) == HVCRETVAL_SUCCESS)
        return le16_at(image + length - TRAILER_TAIL_SIZE + TAIL_IMAGE_TYPE);
    return 0;
}

int32_t qrelnvmCheckImageType(const uint8_t* base, size_t offset, size_t length, uint32_t type) {
    uint32_t claimed = qrelnvmGetImageDirType(base, offset, length);
    if (claimed == 0 || claimed == type) return HVCRETVAL_SUCCESS;
    if (claimed == NVM_TYPE_ZUNTABOOT && (type == NVM_TYPE_ZUNTABOOT || type == NVM_TYPE_ZUNTAFMSG))
        return HVCRETVAL_SUCCESS;
    return HVCRETVAL_INVALID_TYPE_PARAMETER;
}

int32_t verify_item_reporting_crc(const nvm_dir_entry* entry, const uint8_t* base, size_t offset,
                                  item_crc* data_crc) {
    uint32_t type = entry->type;
    size_t length = entry->data_length;
    const uint8_t* data = base + offset;
    // A signed image's own CRC-32 (of all but its last four bytes) and the item's come out of one pass.
    const bool signed_image = is_firmware_image_type(type) && (is_header_signed_type(type) || is_trailer_signed_type(type));
    uint32_t image_crc = 0, whole_crc = 0;
    bool have_crc = false, have_image_crc = false;
    if (signed_image && length >= 4) {
        image_crc = calc_crc32(0xFFFFFFFFu, data, length - 4);
        whole_crc = calc_crc32(~image_crc, data + length - 4, 4);
        have_crc = have_image_crc = true;
    }
    bool crc_exempt = type == NVM_TYPE_SRTIMAGE || type == NVM_TYPE_CRTIMAGE || type == NVM_TYPE_SRTLIVEPATCH ||
                      type == NVM_TYPE_CRTLIVEPATCH || (entry->attr & NVM_ATTR_NO_CHKSUM);
    if (!crc_exempt && !have_crc) {
        whole_crc = calc_crc32(0xFFFFFFFFu, data, length);
        have_crc = true;
    }
    if (data_crc) {
        data_crc->known = have_crc;
        data_crc->crc = whole_crc;
    }
    if (!crc_exempt && whole_crc != entry->checksum) return HVCRETVAL_INVALID_CHECKSUM;
    if (is_firmware_image_type(type)) {
        if (type == NVM_TYPE_SBIIMAGE || type == NVM_TYPE_SRTIMAGE || type == NVM_TYPE_CRTIMAGE)
            return check_marker(type, data, length);
        // Only a CRC that was computed is handed on; an image too short for one has its checks find that out.
        const uint32_t* known = have_image_crc ? &image_crc : nullptr;
        int32_t status = HVCRETVAL_SUCCESS;
        if (is_header_signed_type(type)) {
            status = verify_bin_image(data, length, known);
        } else if (is_trailer_signed_type(type)) {
            if (!(entry->attr & NVM_ATTR_TRAILER)) return HVCRETVAL_TRAILER_NOT_FOUND;
            status = verify_trailer_image(base, offset, length, known);
        }
        if (status != HVCRETVAL_SUCCESS) return status;
        return qrelnvmCheckImageType(base, offset, length, type);
    }
    if (type == NVM_TYPE_VPD) {
        if (length < 5) return HVCRETVAL_INVALID_DATA_LENGTH;
        return validate_vpd_image(data + 4, length - 4, nullptr);
    }
    return HVCRETVAL_SUCCESS;
}

int32_t qrelnvmVerifyItemAt(const nvm_dir_entry* entry, const uint8_t* base, size_t offset) {
    return verify_item_reporting_crc(entry, base, offset, nullptr);
}

int32_t qrelnvmVerifyItem(const nvm_dir_entry* entry, const uint8_t* data) {
    return qrelnvmVerifyItemAt(entry, data, 0);
}
