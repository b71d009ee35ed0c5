#include "image/package_verify.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <unordered_map>
#include <vector>

#include "image/crc32.h"
#include "image/image_check.h"
#include "image/package_reader.h"
#include "image/status_codes.h"

namespace {

// A property's value within the property stream; `fits` is false when the value runs past P.
struct prop_value {
    bool present = false;
    bool fits = false;
    const uint8_t* data = nullptr;
    size_t length = 0;    // the recorded length
    size_t in_stream = 0;  // the bytes of it that lie within the stream
};

prop_value find_value(const uint8_t* pkg, size_t len, uint32_t prop_end, uint32_t type) {
    prop_value v;
    size_t at = 0;
    int32_t n = qrelnvmFindProp(pkg, 0, len, type, &at);
    if (n < 0) return v;
    v.present = true;
    v.data = pkg + at;
    v.length = size_t(n);
    v.in_stream = at >= prop_end ? 0 : (prop_end - at < v.length ? prop_end - at : v.length);
    v.fits = v.in_stream == v.length;
    return v;
}

uint32_t small_value(const prop_value& v, uint32_t fallback, bool two_bytes) {
    if (!v.present || !v.fits) return fallback;
    if (v.length == 0) return 0;
    if (!two_bytes || v.length == 1) return v.data[0];
    return get_le16(v.data);
}

bool entries_equal(const nvm_dir_entry& a, const nvm_dir_entry& b) {
    uint8_t x[NVM_DIR_ENTRY_SIZE], y[NVM_DIR_ENTRY_SIZE];
    nvm_dir_entry_to_bytes(a, x);
    nvm_dir_entry_to_bytes(b, y);
    return memcmp(x, y, sizeof x) == 0;
}

int32_t check_prop_stream(const uint8_t* pkg, const pkg_header& h, size_t data_end) {
    size_t pos = PKG_HEADER_SIZE;
    const uint8_t *version = nullptr, *required = nullptr;
    size_t version_length = 0, required_length = 0;
    while (pos < h.prop_end) {
        // A head that does not fit before P would end the walk beyond P.
        if (h.prop_end - pos < 3) return HVCRETVAL_INVALID_PROP_STREAM;
        uint8_t type = pkg[pos];
        size_t n = get_le16(pkg + pos + 1);
        if (type == 0) {
            pos += 3;
            break;
        }
        if (type == 9 && !version) {
            version = pkg + pos + 3;
            version_length = n;
        }
        if (type == 20 && !required) {
            required = pkg + pos + 3;
            required_length = n;
        }
        pos += 3 + n;
        if (pos > data_end) return HVCRETVAL_INVALID_PROP_STREAM;
    }
    if (pos > h.prop_end) return HVCRETVAL_INVALID_PROP_STREAM;
    if (version && required &&
        (version_length != required_length || memcmp(required, version, version_length) >= 0))
        return HVCRETVAL_INVALID_PREREQUISITE;
    return HVCRETVAL_SUCCESS;
}

// The first record of each identity (type, ordinal, extension flags) seen so far: the record a lookup of the
// identity from the start of the manifest finds, without reading the manifest again for every record.
using first_records = std::unordered_map<uint64_t, manifest_item>;

uint64_t identity_of(const nvm_dir_entry& e) {
    return (uint64_t(e.type) << 32) | (uint64_t(e.ordinal) << 16) | e.ext;
}

// The CRC-32 of a range of the package that a check has already computed.
struct crc_range {
    uint64_t start, length;
    uint32_t crc;
};

// The CRC-32 of bytes 0 .. end - 1: the ranges already computed are combined in, in the order of their start;
// only the bytes between them (and those of overlapping ranges) are read.
uint32_t crc_of_data_area(const uint8_t* pkg, size_t end, std::vector<crc_range>& ranges) {
    std::stable_sort(ranges.begin(), ranges.end(),
                     [](const crc_range& a, const crc_range& b) { return a.start < b.start; });
    uint32_t crc = 0;  // of no bytes
    uint64_t at = 0;
    for (const crc_range& r : ranges) {
        if (r.length == 0 || r.start < at || r.start + r.length > end) continue;
        crc = calc_crc32(~crc, pkg + at, size_t(r.start - at));
        crc = crc32_combine(crc, r.crc, r.length);
        at = r.start + r.length;
    }
    return calc_crc32(~crc, pkg + at, size_t(end - at));
}

int32_t check_record(const uint8_t* pkg, size_t data_end, const manifest_item& item, first_records& firsts,
                     std::vector<crc_range>& computed) {
    const nvm_dir_entry& e = item.entry;
    if (is_firmware_image_type(e.type) && item.directive == ITEM_DIRECTIVE_PATCH_IF_PRESENT)
        return HVCRETVAL_INVALID_DIRECTIVE;
    if (item.directive != ITEM_DIRECTIVE_REMOVE_IF_PRESENT && e.length == 0) return HVCRETVAL_ZERO_LENGTH_ITEM;
    if (e.data_length > e.length) return HVCRETVAL_INVALID_DATA_LENGTH;
    if (e.data_length != 0) {
        if (e.location > data_end || uint64_t(e.location) + e.data_length > data_end) return HVCRETVAL_INVALID_MANIFEST;
        if (item.directive != ITEM_DIRECTIVE_PATCH_IF_PRESENT) {
            item_crc crc;
            int32_t status = verify_item_reporting_crc(&e, pkg, e.location, &crc);
            if (status != HVCRETVAL_SUCCESS) return status;
            if (crc.known) computed.push_back({e.location, e.data_length, crc.crc});
        }
    }
    const manifest_item& first = firsts.emplace(identity_of(e), item).first->second;
    if (!entries_equal(first.entry, e) && first.directive == item.directive) return HVCRETVAL_DUPLICATE_ITEM;
    return HVCRETVAL_SUCCESS;
}

}  // namespace

int32_t qrelnvmCheckPkgDevice(const uint8_t* pkg, size_t len, const uint16_t identity[4], int32_t chip_revision) {
    pkg_header h;
    if (qrelnvmGetPkgHeader(pkg, len, &h) != HVCRETVAL_SUCCESS) return HVCRETVAL_INVALID_FILE_HEADER;
    prop_value ids = find_value(pkg, len, h.prop_end, 2);
    if (ids.present && ids.length >= 2) {
        bool found = false;
        for (size_t i = 0; i + 2 <= ids.in_stream; i += 2)
            if (get_le16(ids.data + i) == identity[1]) found = true;
        if (!found) return HVCRETVAL_UNSUPPORTED_DEVICE_ID;
    }
    int32_t min = int32_t(small_value(find_value(pkg, len, h.prop_end, 3), 0, false));
    int32_t max = int32_t(small_value(find_value(pkg, len, h.prop_end, 4), 255, false));
    if (chip_revision != -1 && (chip_revision < min || chip_revision > max)) return HVCRETVAL_UNSUPPORTED_CHIP_REV;
    uint32_t vendor = small_value(find_value(pkg, len, h.prop_end, 10), 0xFFFF, true);
    if (vendor != 0xFFFF && identity[2] != 0xFFFF && vendor != identity[2]) return HVCRETVAL_UNSUPPORTED_SUBSYS_VENDOR;
    uint32_t subsys = small_value(find_value(pkg, len, h.prop_end, 11), 0xFFFF, true);
    if (subsys != 0xFFFF && identity[3] != 0xFFFF && subsys != identity[3]) return HVCRETVAL_UNSUPPORTED_SUBSYS_ID;
    return HVCRETVAL_SUCCESS;
}

bool qrelnvmCheckRequiredPkg(const uint8_t* pkg, size_t len, const char* installed, char* out_copy, size_t room) {
    if (out_copy && room > 0) memset(out_copy, 0, room);
    pkg_header h;
    if (qrelnvmGetPkgHeader(pkg, len, &h) != HVCRETVAL_SUCCESS) return true;
    prop_value req = find_value(pkg, len, h.prop_end, 20);
    // Only the bytes of the value that lie within the property stream are the requirement.
    size_t n = req.in_stream;
    if (!req.present || n == 0) return true;
    if (out_copy && room > 0) memcpy(out_copy, req.data, n < room - 1 ? n : room - 1);
    return strncmp(installed, reinterpret_cast<const char*>(req.data), n) >= 0;
}

bool qrelnvmIsLivePatchPkg(const uint8_t* pkg, size_t len) {
    if (qrelnvmGetPkgHeader(pkg, len, nullptr) != HVCRETVAL_SUCCESS) return false;
    return qrelnvmFindProp(pkg, 0, len, 23, nullptr) >= 1;
}

bool qrelnvmRequiresOnboardCfg(const uint8_t* pkg, size_t len) {
    if (qrelnvmGetPkgHeader(pkg, len, nullptr) != HVCRETVAL_SUCCESS) return false;
    return qrelnvmFindProp(pkg, 0, len, 21, nullptr) >= 1;
}

int32_t qrelnvmVerifyPkg(const uint8_t* pkg, size_t len, int32_t* item_index) {
    int32_t dummy;
    int32_t& index = item_index ? *item_index : dummy;
    index = -1;
    pkg_header h;
    if (qrelnvmGetPkgHeader(pkg, len, &h) != HVCRETVAL_SUCCESS) return HVCRETVAL_INVALID_FILE_HEADER;
    const size_t data_end = len - h.trailer_length;
    int32_t status = check_prop_stream(pkg, h, data_end);
    if (status != HVCRETVAL_SUCCESS) return status;
    manifest_header m;
    if (qrelnvmGetManifest(pkg, len, &m) != HVCRETVAL_SUCCESS) return HVCRETVAL_INVALID_MANIFEST;
    if (m.part_one > len || m.part_two > len || uint64_t(h.prop_end) + m.first_offset > data_end)
        return HVCRETVAL_INVALID_MANIFEST;
    index = 0;
    std::vector<crc_range> computed;
    try {
        first_records firsts;
        for (uint32_t i = 0; i < m.count; ++i) {
            manifest_item item;
            if (qrelnvmReadPkgItems(pkg, len, i, 1, &item) != 1) return HVCRETVAL_INVALID_MANIFEST;
            status = check_record(pkg, data_end, item, firsts, computed);
            if (status != HVCRETVAL_SUCCESS) return status;
            ++index;
        }
    } catch (const std::bad_alloc&) {
        return HVCRETVAL_MALLOC_FAILURE;
    }
    index = -1;
    if (h.trailer_length >= 4 && crc_of_data_area(pkg, data_end, computed) != le32_at(pkg + len - 4))
        return HVCRETVAL_INVALID_CHECKSUM;
    return HVCRETVAL_SUCCESS;
}
