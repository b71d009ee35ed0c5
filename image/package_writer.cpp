#include "image/package_writer.h"

#include <cstdlib>
#include <cstring>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "image/crc32.h"
#include "image/image_check.h"
#include "image/status_codes.h"

namespace {

constexpr size_t kTextWorkSize = 64 * 1024;

// The first record of `type` in a bare stream: its offset, or -1.
long find_record(const uint8_t* s, size_t size, uint32_t type) {
    size_t p = 0;
    while (p < size && size - p >= 3 && s[p] != 0) {
        if (s[p] == type) return long(p);
        p += 3 + size_t(get_le16(s + p + 1));
    }
    return -1;
}

int32_t append_record(uint8_t* s, size_t size, uint32_t type, const void* value, size_t length) {
    size_t p = 0;
    while (p < size && s[p] != 0) {
        if (size - p < 3) return HVCRETVAL_INSUFFICIENT_SPACE;
        size_t next = p + 3 + get_le16(s + p + 1);
        if (next > size) return HVCRETVAL_INVALID_PROP_STREAM;
        p = next;
    }
    if (p > size || size - p < 3 + length) return HVCRETVAL_INSUFFICIENT_SPACE;
    s[p] = uint8_t(type);
    put_le16(s + p + 1, uint16_t(length));
    memset(s + p + 3, 0, length);
    if (value) memcpy(s + p + 3, value, length);
    return int32_t(length);
}

bool truncate_to_zero(FILE* f) {
    if (fflush(f) != 0) return false;
#ifdef _WIN32
    if (_chsize(_fileno(f), 0) != 0) return false;
#else
    if (ftruncate(fileno(f), 0) != 0) return false;
#endif
    return fseek(f, 0, SEEK_SET) == 0;
}

bool write_all(FILE* f, const void* p, size_t n) { return n == 0 || fwrite(p, 1, n, f) == n; }

bool write_le32s(FILE* f, const uint8_t magic[4], const uint32_t* values, size_t count) {
    uint8_t b[20];
    memcpy(b, magic, 4);
    for (size_t i = 0; i < count; ++i) put_le32_at(b + 4 + 4 * i, values[i]);
    return write_all(f, b, 4 + 4 * count);
}

int32_t check_prerequisite(const uint8_t* stream, size_t length) {
    size_t at9 = 0, at20 = 0;
    int32_t n9 = qrelnvmFindProp(stream, 0, length, 9, &at9);
    int32_t n20 = qrelnvmFindProp(stream, 0, length, 20, &at20);
    if (n9 < 0 || n20 < 0) return HVCRETVAL_SUCCESS;
    if (n9 != n20 || at9 + size_t(n9) > length || at20 + size_t(n20) > length ||
        memcmp(stream + at20, stream + at9, size_t(n9)) >= 0)
        return HVCRETVAL_INVALID_PREREQUISITE;
    return HVCRETVAL_SUCCESS;
}

int32_t check_item(manifest_item& r, const uint8_t* data, bool check_images) {
    const uint32_t type = r.entry.type;
    const size_t n = r.entry.data_length;
    if (is_firmware_image_type(type) && r.directive == ITEM_DIRECTIVE_PATCH_IF_PRESENT)
        return HVCRETVAL_INVALID_DIRECTIVE;
    if (n != 0 && !data) return HVCRETVAL_INVALID_POINTER_PARAMETER;
    if (check_images && is_header_signed_type(type)) {
        int32_t status = qrelnvmVerifyBinImage(data, n);
        if (status != HVCRETVAL_SUCCESS) return status;
    }
    if (qrelnvmGetTrailer(data, n, nullptr) != HVCRETVAL_SUCCESS) {
        if (check_images && is_trailer_signed_type(type)) return HVCRETVAL_INVALID_TRAILER;
        if (r.entry.attr & NVM_ATTR_TRAILER) return HVCRETVAL_TRAILER_NOT_FOUND;
        return HVCRETVAL_SUCCESS;
    }
    if (check_images) {
        int32_t status = qrelnvmVerifyImage(data, n);
        if (status != HVCRETVAL_SUCCESS) return status;
    }
    r.entry.attr |= NVM_ATTR_TRAILER;
    return HVCRETVAL_SUCCESS;
}

}  // namespace

int32_t qrelnvmSetProp(uint8_t* stream, size_t size, uint32_t type, const void* value, size_t length) {
    if (length > 65535) return HVCRETVAL_INVALID_PROP_LENGTH;
    long found = find_record(stream, size, type);
    if (found >= 0) {
        size_t p = size_t(found);
        size_t n = get_le16(stream + p + 1);
        if (size - p - 3 < n) return HVCRETVAL_INVALID_PROP_STREAM;
        if (length <= n) {
            memset(stream + p + 3, 0, n);
            if (value) memcpy(stream + p + 3, value, length);
            return int32_t(n);
        }
        size_t end = p + 3 + n;
        memmove(stream + p, stream + end, size - end);
        memset(stream + size - (3 + n), 0, 3 + n);
    }
    return append_record(stream, size, type, value, length);
}

int32_t qrelnvmSetPropString(uint8_t* stream, size_t size, uint32_t type, const char* text, size_t length) {
    if (length > 65535) return HVCRETVAL_INVALID_PROP_LENGTH;
    auto* work = static_cast<char*>(malloc(kTextWorkSize));
    if (!work) return HVCRETVAL_MALLOC_FAILURE;
    memset(work, 0, kTextWorkSize);
    strncpy(work, text, length);
    int32_t result = qrelnvmSetProp(stream, size, type, work, length);
    free(work);
    return result;
}

int32_t qrelnvmWritePkg(FILE* file, uint32_t prop_length, const uint8_t* prop_stream, uint32_t count,
                        manifest_item* records, const uint8_t* const* data, int32_t* out_index, bool check_images) {
    int32_t dummy;
    int32_t& index = out_index ? *out_index : dummy;
    index = -1;
    if (prop_stream) {
        int32_t status = check_prerequisite(prop_stream, prop_length);
        if (status != HVCRETVAL_SUCCESS) return status;
    }
    if (!truncate_to_zero(file)) return HVCRETVAL_FILE_TRUNCATE_FAILURE;
    uint32_t n = 0;
    for (uint32_t i = 0; i < count; ++i)
        if (records[i].entry.type != 0) ++n;
    static const uint8_t kPkg[4] = {'P', 'K', 'G', '0'};
    static const uint8_t kMan[4] = {'M', 'a', 'n', '0'};
    const uint32_t header[2] = {4, prop_length + uint32_t(PKG_HEADER_SIZE)};
    if (!write_le32s(file, kPkg, header, 2)) return HVCRETVAL_FILE_WRITE_FAILURE;
    if (prop_length != 0) {
        if (prop_stream) {
            if (!write_all(file, prop_stream, prop_length)) return HVCRETVAL_FILE_WRITE_FAILURE;
        } else if (fseek(file, long(prop_length), SEEK_CUR) != 0) {
            return HVCRETVAL_FILE_SEEK_FAILURE;
        }
    }
    const uint32_t manifest[4] = {uint32_t(MANIFEST_HEADER_SIZE), n, 64, 24};
    if (!write_le32s(file, kMan, manifest, 4)) return HVCRETVAL_FILE_WRITE_FAILURE;
    long here = ftell(file);
    if (here < 0) return HVCRETVAL_FILE_SEEK_FAILURE;
    uint64_t d = uint64_t(here) + uint64_t(n) * MANIFEST_ITEM_SIZE;

    for (uint32_t i = 0; i < count; ++i) {
        manifest_item& r = records[i];
        uint32_t t = r.entry.type;
        if (r.directive == ITEM_DIRECTIVE_REMOVE_IF_PRESENT || t == 0 || t == NVM_TYPE_SBIIMAGE ||
            t == NVM_TYPE_SRTIMAGE || t == NVM_TYPE_CRTIMAGE)
            continue;
        index = int32_t(i);
        int32_t status = check_item(r, data[i], check_images);
        if (status != HVCRETVAL_SUCCESS) return status;
    }

    for (uint32_t i = 0; i < count; ++i) {
        manifest_item& r = records[i];
        if (r.entry.type == 0) continue;
        index = int32_t(i);
        if (r.directive != ITEM_DIRECTIVE_REMOVE_IF_PRESENT && r.entry.length == 0) return HVCRETVAL_ZERO_LENGTH_ITEM;
        if (r.entry.data_length > r.entry.length) return HVCRETVAL_INVALID_DATA_LENGTH;
        if (r.entry.data_length != 0) {
            if (!data[i]) return HVCRETVAL_INVALID_POINTER_PARAMETER;
            r.entry.location = uint32_t(d);
            d += (uint64_t(r.entry.data_length) + 3) & ~uint64_t(3);
            r.entry.checksum = calc_crc32(0xFFFFFFFFu, data[i], r.entry.data_length);
        } else {
            r.entry.location = 0;
        }
        uint8_t rec[MANIFEST_ITEM_SIZE] = {};
        rec[0] = r.directive;
        memcpy(rec + 1, r.description, sizeof r.description);
        nvm_dir_entry_to_bytes(r.entry, rec + 64);
        if (!write_all(file, rec, sizeof rec)) return HVCRETVAL_FILE_WRITE_FAILURE;
    }

    static const uint8_t kZeros[4] = {0, 0, 0, 0};
    for (uint32_t i = 0; i < count; ++i) {
        const manifest_item& r = records[i];
        if (r.entry.type == 0 || r.entry.data_length == 0) continue;
        index = int32_t(i);
        if (!data[i]) return HVCRETVAL_INVALID_POINTER_PARAMETER;
        if (!write_all(file, data[i], r.entry.data_length)) return HVCRETVAL_FILE_WRITE_FAILURE;
        size_t rest = r.entry.data_length % 4;
        if (rest != 0 && !write_all(file, kZeros, 4 - rest)) return HVCRETVAL_FILE_WRITE_FAILURE;
    }

    index = -1;
    here = ftell(file);
    if (here < 0 || uint64_t(here) != d) return HVCRETVAL_FILE_WRITE_FAILURE;
    rewind(file);
    uint32_t crc = calc_file_crc32(file, d);
    if (fseek(file, long(d), SEEK_SET) != 0) return HVCRETVAL_FILE_SEEK_FAILURE;
    uint8_t sum[4];
    put_le32_at(sum, crc);
    if (!write_all(file, sum, 4) || fflush(file) != 0) return HVCRETVAL_FILE_WRITE_FAILURE;
    return HVCRETVAL_SUCCESS;
}
