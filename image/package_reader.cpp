#include "image/package_reader.h"

#include <cstdlib>
#include <cstring>

#include "image/crc32.h"
#include "image/image_check.h"
#include "image/status_codes.h"
#include "platform/files.h"

namespace {

const uint8_t kPkgMagic[4] = {'P', 'K', 'G', '0'};
const uint8_t kManifestMagic[4] = {'M', 'a', 'n', '0'};
const uint8_t kEnvelopeMagic[16] = {0xF0, 0x18, 0x87, 0x8C, 0xCB, 0x7D, 0x49, 0x43,
                                    0x98, 0x00, 0xA0, 0x2F, 0x05, 0x9A, 0xCA, 0x02};

int32_t check_header(const uint8_t* pkg, size_t len, pkg_header* out) {
    if (len < PKG_HEADER_SIZE) return HVCRETVAL_INVALID_LENGTH;
    if (memcmp(pkg, kPkgMagic, 4) != 0) return HVCRETVAL_INVALID_SIGNATURE;
    pkg_header h;
    memcpy(h.magic, pkg, 4);
    h.trailer_length = le32_at(pkg + 4);
    h.prop_end = le32_at(pkg + 8);
    if (h.prop_end < PKG_HEADER_SIZE || h.prop_end > len || h.trailer_length > len - h.prop_end)
        return HVCRETVAL_INVALID_FILE_HEADER;
    if (out) *out = h;
    return HVCRETVAL_SUCCESS;
}

int32_t check_manifest(const uint8_t* pkg, size_t len, pkg_header* ph, manifest_header* out) {
    int32_t status = check_header(pkg, len, ph);
    if (status != HVCRETVAL_SUCCESS) return status;
    size_t room = len - ph->trailer_length - ph->prop_end;
    if (room < MANIFEST_HEADER_SIZE) return HVCRETVAL_INVALID_MANIFEST;
    const uint8_t* m = pkg + ph->prop_end;
    if (memcmp(m, kManifestMagic, 4) != 0) return HVCRETVAL_INVALID_SIGNATURE;
    manifest_header h;
    memcpy(h.magic, m, 4);
    h.first_offset = le32_at(m + 4);
    h.count = le32_at(m + 8);
    h.part_one = le32_at(m + 12);
    h.part_two = le32_at(m + 16);
    if (h.first_offset > room) return HVCRETVAL_INVALID_MANIFEST;
    *out = h;
    return HVCRETVAL_SUCCESS;
}

// The range a property search runs over, and the search itself.
struct prop_range {
    size_t begin;
    size_t end;
};

prop_range search_range(const uint8_t* buf, size_t offset, size_t length) {
    pkg_header h;
    if (length >= PKG_HEADER_SIZE && check_header(buf, length, &h) == HVCRETVAL_SUCCESS)
        return {PKG_HEADER_SIZE, h.prop_end};
    return {offset, offset + length};
}

int32_t find_in_range(const uint8_t* buf, prop_range r, uint32_t type, size_t* value_offset) {
    if (type == 0) return HVCRETVAL_ITEM_NOT_FOUND;
    size_t p = r.begin;
    // A record needs its whole 3-byte head inside the range.
    while (p < r.end && r.end - p >= 3) {
        uint8_t t = buf[p];
        if (t == 0) break;
        uint16_t n = get_le16(buf + p + 1);
        if (t == type) {
            if (value_offset) *value_offset = p + 3;
            return n;
        }
        p += 3 + size_t(n);
    }
    return HVCRETVAL_ITEM_NOT_FOUND;
}

}  // namespace

int32_t read_bytes(void* dst, const uint8_t* base, size_t offset, size_t count) {
    memcpy(dst, base + offset, count);
    return 0;
}

bool pkg_item_in_bounds(size_t len, const manifest_item& item) {
    return uint64_t(item.entry.location) + item.entry.data_length <= len;
}

int32_t read_whole_file(const char* path, uint8_t** buffer, size_t* length) {
    switch (platform::read_whole_file(path, platform::WholeFileRules{}, buffer, length)) {
        case platform::WholeFileStatus::ok: return HVCRETVAL_SUCCESS;
        case platform::WholeFileStatus::open_failed: return HVCRETVAL_FILE_OPEN_FAILURE;
        case platform::WholeFileStatus::no_memory: return HVCRETVAL_MALLOC_FAILURE;
        case platform::WholeFileStatus::read_failed: return HVCRETVAL_FILE_READ_FAILURE;
        case platform::WholeFileStatus::not_regular:
        case platform::WholeFileStatus::too_large:
        case platform::WholeFileStatus::empty: break;
    }
    return HVCRETVAL_INVALID_LENGTH;
}

int32_t pkg_proper_start(const uint8_t* data, size_t size, size_t* start) {
    *start = 0;
    if (size >= PKG_ENVELOPE_MIN && memcmp(data, kEnvelopeMagic, 16) == 0 && data[16] == 1) {
        const size_t at = get_le16(data + 17);
        if (at < 23 || at > size) return HVCRETVAL_INVALID_FILE_HEADER;
        if (calc_crc32(0xFFFFFFFFu, data, at - 4) != le32_at(data + at - 4)) return HVCRETVAL_INVALID_CHECKSUM;
        *start = at;
    }
    return check_header(data + *start, size - *start, nullptr);
}

int32_t pkg_strip_envelope(uint8_t* data, size_t* size) {
    size_t start = 0;
    const int32_t status = pkg_proper_start(data, *size, &start);
    if (start != 0) {
        memmove(data, data + start, *size - start);
        *size -= start;
    }
    return status;
}

int32_t qrelnvmLoadPkg(const char* path, uint8_t** buffer, size_t* length) {
    uint8_t* data = nullptr;
    size_t size = 0;
    *buffer = nullptr;
    *length = 0;
    int32_t status = read_whole_file(path, &data, &size);
    if (status != HVCRETVAL_SUCCESS) return status;
    status = pkg_strip_envelope(data, &size);
    if (status != HVCRETVAL_SUCCESS) {
        free(data);
        return status;
    }
    *buffer = data;
    *length = size;
    return HVCRETVAL_SUCCESS;
}

int32_t qrelnvmGetPkgHeader(const uint8_t* pkg, size_t len, pkg_header* out) { return check_header(pkg, len, out); }

int32_t qrelnvmGetPkgChecksum(const uint8_t* pkg, size_t len, uint8_t* out4) {
    if (!out4) return HVCRETVAL_INVALID_POINTER_PARAMETER;
    pkg_header h;
    int32_t status = check_header(pkg, len, &h);
    if (status != HVCRETVAL_SUCCESS) return status;
    if (h.trailer_length < 4) return HVCRETVAL_INVALID_TRAILER;
    memcpy(out4, pkg + len - 4, 4);
    return HVCRETVAL_SUCCESS;
}

int32_t qrelnvmGetManifest(const uint8_t* pkg, size_t len, manifest_header* out) {
    pkg_header ph;
    manifest_header mh;
    int32_t status = check_manifest(pkg, len, &ph, &mh);
    if (status == HVCRETVAL_SUCCESS && out) *out = mh;
    return status;
}

int32_t qrelnvmGetPkgItemCount(const uint8_t* pkg, size_t len, uint32_t* count) {
    manifest_header mh;
    int32_t status = qrelnvmGetManifest(pkg, len, &mh);
    if (status == HVCRETVAL_SUCCESS) *count = mh.count;
    return status;
}

int32_t qrelnvmReadPkgItems(const uint8_t* pkg, size_t len, uint32_t first, uint32_t count, manifest_item* out) {
    pkg_header ph;
    manifest_header mh;
    int32_t status = check_manifest(pkg, len, &ph, &mh);
    if (status != HVCRETVAL_SUCCESS) return status;
    if (mh.part_one > len || mh.part_two > len) return HVCRETVAL_INVALID_MANIFEST;
    const uint64_t stride = uint64_t(mh.part_one) + mh.part_two;
    const uint64_t data_end = len - ph.trailer_length;
    const size_t one = mh.part_one < 64 ? mh.part_one : 64;
    const size_t two = mh.part_two < NVM_DIR_ENTRY_SIZE ? mh.part_two : NVM_DIR_ENTRY_SIZE;
    uint32_t read = 0;
    for (uint64_t index = first; read < count && index < mh.count; ++index) {
        uint64_t at = uint64_t(ph.prop_end) + mh.first_offset + index * stride;
        if (at + stride > data_end) return HVCRETVAL_INVALID_MANIFEST;
        uint8_t part_one[64] = {};
        uint8_t part_two[NVM_DIR_ENTRY_SIZE] = {};
        // Both copies lie inside the manifest, as checked just above.
        (void)read_bytes(part_one, pkg, size_t(at), one);
        (void)read_bytes(part_two, pkg, size_t(at + mh.part_one), two);
        manifest_item* item = &out[read++];
        memset(item, 0, sizeof *item);
        item->directive = part_one[0];
        memcpy(item->description, part_one + 1, sizeof item->description);
        item->entry = nvm_dir_entry_from_bytes(part_two);
    }
    return int32_t(read);
}

int32_t qrelnvmGetPkgItems(const uint8_t* pkg, size_t len, uint32_t count, manifest_item* out) {
    return qrelnvmReadPkgItems(pkg, len, 0, count, out);
}

int32_t qrelnvmFindPkgItem(const uint8_t* pkg, size_t len, uint32_t type, uint32_t ordinal, uint32_t extension,
                           manifest_item* out) {
    manifest_header mh;
    int32_t status = qrelnvmGetManifest(pkg, len, &mh);
    if (status != HVCRETVAL_SUCCESS) return status;
    for (uint32_t i = 0; i < mh.count; ++i) {
        manifest_item item;
        status = qrelnvmReadPkgItems(pkg, len, i, 1, &item);
        if (status < 0) return status;
        if (item.entry.type == type && item.entry.ordinal == ordinal && item.entry.ext == extension) {
            if (out) *out = item;
            return HVCRETVAL_SUCCESS;
        }
    }
    return HVCRETVAL_ITEM_NOT_FOUND;
}

int32_t qrelnvmFindProp(const uint8_t* buf, size_t offset, size_t length, uint32_t type, size_t* value_offset) {
    return find_in_range(buf, search_range(buf, offset, length), type, value_offset);
}

int32_t qrelnvmGetPropAt(const uint8_t* buf, size_t offset, size_t length, uint32_t type, void* out, size_t room) {
    prop_range r = search_range(buf, offset, length);
    size_t at = 0;
    int32_t n = find_in_range(buf, r, type, &at);
    if (n < 0) return n;
    // The value must end within the searched range (the property stream in package mode).
    if (at + size_t(n) > r.end) return HVCRETVAL_INVALID_PROP_LENGTH;
    memset(out, 0, room);
    memcpy(out, buf + at, size_t(n) < room ? size_t(n) : room);
    return n;
}

int32_t qrelnvmGetProp(const uint8_t* pkg, size_t len, uint32_t type, void* out, size_t room) {
    return qrelnvmGetPropAt(pkg, 0, len, type, out, room);
}

int32_t qrelnvmGetPropPtr(const uint8_t* pkg, size_t len, uint32_t type, const uint8_t** out) {
    prop_range r = search_range(pkg, 0, len);
    size_t at = 0;
    int32_t n = find_in_range(pkg, r, type, &at);
    if (n < 0) return n;
    // Callers walk the value through the pointer, so it must lie within the searched range.
    if (at + size_t(n) > r.end) return HVCRETVAL_INVALID_PROP_LENGTH;
    *out = pkg + at;
    return n;
}

int32_t qrelnvmGetPropStream(const uint8_t* pkg, size_t len, size_t room, uint8_t* out) {
    pkg_header h;
    int32_t status = check_header(pkg, len, &h);
    if (status != HVCRETVAL_SUCCESS) return status;
    size_t size = h.prop_end - PKG_HEADER_SIZE;
    if (size > room) return HVCRETVAL_INVALID_LENGTH_PARAMETER;
    memcpy(out, pkg + PKG_HEADER_SIZE, size);
    return HVCRETVAL_SUCCESS;
}

int32_t qrelnvmGetPropStreamSize(const uint8_t* pkg, size_t len, uint32_t* size) {
    pkg_header h;
    int32_t status = check_header(pkg, len, &h);
    if (status == HVCRETVAL_SUCCESS) *size = h.prop_end - uint32_t(PKG_HEADER_SIZE);
    return status;
}

int32_t qrelnvmListPropTypes(const uint8_t* stream, size_t len, uint8_t* types, size_t max) {
    size_t p = 0;
    int32_t count = 0;
    while (p < len && len - p >= 3 && stream[p] != 0) {
        if (types && size_t(count) < max) types[count] = stream[p];
        ++count;
        p += 3 + size_t(get_le16(stream + p + 1));
    }
    return count;
}

int32_t qrelnvmGetPropDataLength(const uint8_t* stream, size_t len) {
    size_t p = 0;
    while (p < len) {
        if (stream[p] == 0) return int32_t(p);
        if (len - p < 3) return HVCRETVAL_INVALID_PROP_STREAM;
        p += 3 + size_t(get_le16(stream + p + 1));
    }
    if (p > len) return HVCRETVAL_INVALID_PROP_STREAM;
    return int32_t(p);
}

const char* qrelnvmGetDirectiveName(uint32_t directive) {
    switch (directive) {
    case 0: return "Always-Install";
    case 1: return "Replace-If-Present";
    case 2: return "Create-If-Absent";
    case 3: return "Remove-If-Present";
    case 4: return "Patch-If-Present";
    default: return "Unknown";
    }
}

const char* qrelnvmGetDirectiveAbbrev(uint32_t directive) {
    switch (directive) {
    case 0: return "Install";
    case 1: return "Replace";
    case 2: return "Create";
    case 3: return "Remove";
    case 4: return "Patch";
    default: return nullptr;
    }
}
