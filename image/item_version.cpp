#include "image/item_version.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "image/image_check.h"
#include "image/status_codes.h"

namespace {

void put_u16_list(uint8_t* out, const uint16_t values[4]) {
    for (int i = 0; i < 4; ++i) {
        out[2 * i] = uint8_t(values[i]);
        out[2 * i + 1] = uint8_t(values[i] >> 8);
    }
}

int32_t u16_list(const uint16_t values[4], uint8_t* out, size_t* size, uint32_t* kind) {
    if (*size < 8) return HVCRETVAL_INSUFFICIENT_SPACE;
    put_u16_list(out, values);
    *size = 8;
    *kind = VERSION_KIND_U16_LIST;
    return HVCRETVAL_SUCCESS;
}

int32_t fixed_text(const uint8_t* text, size_t n, uint8_t* out, size_t* size, uint32_t* kind) {
    if (text[0] == 0) return HVCRETVAL_VERSION_INFO_NOT_FOUND;
    if (*size < n) return HVCRETVAL_INSUFFICIENT_SPACE;
    memcpy(out, text, n);
    *size = n;
    *kind = VERSION_KIND_TEXT;
    return HVCRETVAL_SUCCESS;
}

// Length of the text at `p`, bounded by its NUL, `max` and the end of the data.
size_t bounded_text(const uint8_t* p, size_t available, size_t max) {
    size_t limit = available < max ? available : max;
    size_t n = 0;
    while (n < limit && p[n] != 0) ++n;
    return n;
}

int32_t header_signed(const uint8_t* d, size_t len, uint32_t which, uint8_t* out, size_t* size, uint32_t* kind) {
    if (len < BIN_HEADER_MIN) return HVCRETVAL_INVALID_LENGTH_PARAMETER;
    if (which > 1) return HVCRETVAL_UNSUPPORTED_DETAIL;
    if (!(d[4] & 0x10)) {
        if (which == 1) return fixed_text(d + 8, 16, out, size, kind);
        const uint16_t v[4] = {d[27], d[26], d[25], d[24]};
        return u16_list(v, out, size, kind);
    }
    uint64_t block = le32_at(d + 20);
    // The version block (numbers and 32-byte text) must lie within the image.
    if (block + 46 > len) return HVCRETVAL_INVALID_LENGTH_PARAMETER;
    const uint8_t* b = d + block;
    if (which == 1) return fixed_text(b + 14, 32, out, size, kind);
    const uint16_t v[4] = {le16_at(b + 6), le16_at(b + 8), le16_at(b + 10), le16_at(b + 12)};
    return u16_list(v, out, size, kind);
}

struct rom_image {
    size_t start;
    size_t pcir;
    uint8_t code_type;
    uint16_t revision;
    bool last;
    uint16_t units;
};

// The expansion ROM image at `start`, when its signatures and its PCIR structure lie within the item.
bool read_rom_image(const uint8_t* d, size_t len, size_t start, rom_image* out) {
    if (start >= len || len - start < 26 || le16_at(d + start) != 0xAA55) return false;
    size_t q = start + le16_at(d + start + 24);
    if (q > len || len - q < 22 || memcmp(d + q, "PCIR", 4) != 0) return false;
    out->start = start;
    out->pcir = q;
    out->units = le16_at(d + q + 16);
    out->revision = le16_at(d + q + 18);
    out->code_type = d[q + 20];
    out->last = (d[q + 21] & 0x80) != 0;
    return true;
}

// The next image's start, or false when the chain ends here (last image, a length of 0, or past the item).
bool next_rom_image(const rom_image& im, size_t len, size_t* next) {
    if (im.last || im.units == 0) return false;
    uint64_t n = uint64_t(im.start) + uint64_t(im.units) * 512;
    if (n >= len) return false;
    *next = size_t(n);
    return true;
}

uint16_t be16_at(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }

int32_t boot_agent_with_trailer(const uint8_t* d, size_t len, const uint8_t* tail, uint32_t which, uint8_t* out,
                                size_t* size, uint32_t* kind) {
    size_t n = tail[TAIL_VERSION_LENGTH];
    if (*size < n) return HVCRETVAL_INSUFFICIENT_SPACE;
    const uint8_t* v = tail + TAIL_VERSION;
    char boot[64];
    snprintf(boot, sizeof boot, "%d.%d.%d.%d", be16_at(v), be16_at(v + 2), be16_at(v + 4), be16_at(v + 6));
    char text[160];
    if (which == 0) {
        snprintf(text, sizeof text, "%s", boot);
    } else if (which == 1) {
        rom_image im;
        bool fcode = false;
        size_t start = 0;
        while (read_rom_image(d, len, start, &im)) {
            if (im.code_type == 1) {
                fcode = true;
                break;
            }
            if (!next_rom_image(im, len, &start)) break;
        }
        if (fcode)
            snprintf(text, sizeof text, "PXE:%s,EFI:%d.%d.%d.%d,FCODE:%d.%d", boot, be16_at(v + 8), be16_at(v + 10),
                     be16_at(v + 12), be16_at(v + 14), im.revision >> 8, im.revision & 0xFF);
        else
            snprintf(text, sizeof text, "PXE:%s,EFI:%d.%d.%d.%d", boot, be16_at(v + 8), be16_at(v + 10),
                     be16_at(v + 12), be16_at(v + 14));
    } else {
        return HVCRETVAL_UNSUPPORTED_DETAIL;
    }
    size_t t = strlen(text);
    size_t copy = t < *size ? t : *size;
    memcpy(out, text, copy);
    *size = copy;
    *kind = VERSION_KIND_TEXT;
    return HVCRETVAL_SUCCESS;
}

int32_t boot_agent(const uint8_t* d, size_t len, uint32_t which, uint8_t* out, size_t* size, uint32_t* kind) {
    if (len >= IMAGE_TRAILER_SIZE) {
        image_trailer rec;
        if (qrelnvmReadTrailer(d, len - IMAGE_TRAILER_SIZE, IMAGE_TRAILER_SIZE, &rec) == HVCRETVAL_SUCCESS &&
            rec.tail[TAIL_VERSION_LENGTH] != 0)
            return boot_agent_with_trailer(d, len, rec.tail, which, out, size, kind);
    }
    if (len <= 32) return HVCRETVAL_INVALID_LENGTH_PARAMETER;
    if (which == 1) {
        size_t entries = 0, start = 0;
        rom_image im;
        while (read_rom_image(d, len, start, &im)) {
            if ((entries + 1) * 8 > *size) return HVCRETVAL_INSUFFICIENT_SPACE;
            uint8_t* e = out + entries * 8;
            uint16_t r = im.revision;
            e[0] = im.code_type;
            e[1] = uint8_t((r >> 12) + ((r & 0x80) ? 16 : 0));
            e[2] = uint8_t((r >> 8) & 0x0F);
            e[3] = uint8_t(r & 0x7F);
            ++entries;
            if (!next_rom_image(im, len, &start)) break;
        }
        if (entries == 0) return HVCRETVAL_VERSION_INFO_NOT_FOUND;
        *size = entries * 8;
        *kind = VERSION_KIND_BOOT_CODES;
        return HVCRETVAL_SUCCESS;
    }
    if (which != 0) return HVCRETVAL_UNSUPPORTED_DETAIL;
    if (le16_at(d) != 0xAA55) return HVCRETVAL_INVALID_SIGNATURE;
    if (*size < 8) return HVCRETVAL_INSUFFICIENT_SPACE;
    size_t p = le16_at(d + 8);
    if (len <= p + 34) return HVCRETVAL_INVALID_LENGTH_PARAMETER;
    const uint16_t v[4] = {le16_at(d + p + 30), d[p + 29], d[p + 28], 0};
    return u16_list(v, out, size, kind);
}

int32_t from_trailer(const uint8_t* d, size_t len, uint32_t which, uint8_t* out, size_t* size, uint32_t* kind) {
    image_trailer rec;
    if (qrelnvmGetTrailer(d, len, &rec) != HVCRETVAL_SUCCESS) return HVCRETVAL_VERSION_INFO_NOT_FOUND;
    if (which != 0) return HVCRETVAL_UNSUPPORTED_DETAIL;
    size_t n = rec.tail[TAIL_VERSION_LENGTH];
    // The tail holds 16 version bytes; a longer count is not a version.
    if (n == 0 || n > TAIL_VERSION_SIZE) return HVCRETVAL_VERSION_INFO_NOT_FOUND;
    if (*size < n) return HVCRETVAL_INSUFFICIENT_SPACE;
    memcpy(out, rec.tail + TAIL_VERSION, n);
    *size = n;
    *kind = rec.tail[TAIL_VERSION_KIND];
    return HVCRETVAL_SUCCESS;
}

}  // namespace

int32_t qrelnvmGetItemVersion(uint32_t type, const uint8_t* d, size_t len, uint32_t which, uint8_t* out,
                              size_t* size, uint32_t* kind, uint16_t attr) {
    memset(out, 0, *size);
    const bool trailer = (attr & NVM_ATTR_TRAILER) != 0;
    if (type == NVM_TYPE_SRTIMAGE || type == NVM_TYPE_CRTIMAGE) {
        if (which != 0) return HVCRETVAL_UNSUPPORTED_DETAIL;
        if (*size < 4) return HVCRETVAL_INSUFFICIENT_SPACE;
        if (len < 60) return HVCRETVAL_INVALID_LENGTH_PARAMETER;
        char text[20];
        // The u32 at 56 is stored little-endian and shown from its most significant byte.
        snprintf(text, sizeof text, "%u.%u.%u.%u", d[59], d[58], d[57], d[56]);
        size_t n = strlen(text) < *size ? strlen(text) : *size;
        memcpy(out, text, n);
        *size = n;
        *kind = VERSION_KIND_TEXT;
        return HVCRETVAL_SUCCESS;
    }
    if (type == NVM_TYPE_PKGLOG) {
        static const uint32_t kColumn[4] = {2, 3, 5, 1};
        if (which > 3) return HVCRETVAL_UNSUPPORTED_DETAIL;
        const char* field = get_text_version_field(kColumn[which], d, len);
        if (!field) return HVCRETVAL_VERSION_INFO_NOT_FOUND;
        size_t n = strlen(field);
        if (n > *size) n = *size;
        memcpy(out, field, n);
        *size = n;
        *kind = VERSION_KIND_TEXT;
        return HVCRETVAL_SUCCESS;
    }
    if (is_header_signed_type(type)) return header_signed(d, len, which, out, size, kind);
    if (type == NVM_TYPE_ISCSIBOOT && !trailer) {
        if (len < 16) return HVCRETVAL_INVALID_LENGTH_PARAMETER;
        if (which == 0) {
            const uint16_t v[4] = {d[9], d[10], d[11], 0};
            return u16_list(v, out, size, kind);
        }
        if (which != 1) return HVCRETVAL_UNSUPPORTED_DETAIL;
        size_t at = le16_at(d + 4);
        if (at >= len) return HVCRETVAL_VERSION_INFO_NOT_FOUND;
        size_t n = *size == 0 ? 0 : bounded_text(d + at, len - at, *size - 1);
        memcpy(out, d + at, n);
        *size = n;
        *kind = VERSION_KIND_TEXT;
        return HVCRETVAL_SUCCESS;
    }
    if (type == NVM_TYPE_OSD && !trailer) {
        if (len < 19) return HVCRETVAL_INVALID_LENGTH_PARAMETER;
        if (*size < 6) return HVCRETVAL_INSUFFICIENT_SPACE;
        if (which == 0) {
            const uint16_t v[4] = {d[16], d[17], d[18], 0};
            return u16_list(v, out, size, kind);
        }
        if (which != 1) return HVCRETVAL_UNSUPPORTED_DETAIL;
        size_t n = bounded_text(d + 8, len - 8, *size - 3);
        memcpy(out, d + 8, n);
        memcpy(out + n, ".0", 2);
        *size = n + 2;
        *kind = VERSION_KIND_TEXT;
        return HVCRETVAL_SUCCESS;
    }
    if (type == NVM_TYPE_MBA) return boot_agent(d, len, which, out, size, kind);
    return from_trailer(d, len, which, out, size, kind);
}

char* qrelnvmFormatVersion(const uint8_t* raw, size_t count, uint32_t kind, char* out, size_t size) {
    if (size == 0) return out;
    memset(out, 0, size);
    size_t used = 0;
    auto add = [&](const char* fmt, auto... args) {
        if (used + 1 >= size) return;
        int n = snprintf(out + used, size - used, fmt, args...);
        if (n > 0) used = (used + size_t(n) < size) ? used + size_t(n) : size - 1;
    };
    switch (kind) {
    case VERSION_KIND_TEXT:
        memcpy(out, raw, count < size ? count : size);
        break;
    case VERSION_KIND_U16_LIST:
        for (size_t i = 0; i < count / 2; ++i) add("%s%u", i ? "." : "", unsigned(le16_at(raw + 2 * i)));
        break;
    case VERSION_KIND_HEX:
        add("%s", "0x");
        for (size_t i = 0; i < count; ++i) add("%02X", unsigned(raw[i]));
        break;
    case VERSION_KIND_BOOT_CODES:
        for (size_t i = 0; i + 8 <= count; i += 8) {
            const uint8_t* e = raw + i;
            char number[8];
            const char* name = e[0] == 0 ? "PXE" : e[0] == 1 ? "FCODE" : e[0] == 3 ? "EFI" : number;
            snprintf(number, sizeof number, "%u", unsigned(e[0]));
            add("%s%s:%u.%u.%u.0", i ? ", " : "", name, unsigned(e[1]), unsigned(e[2]), unsigned(e[3]));
        }
        break;
    default:
        add("%s", "??");
        for (size_t i = 0; i < count; ++i) add("%02X", unsigned(raw[i]));
        break;
    }
    out[size - 1] = 0;
    return out;
}

int32_t qrelnvmGetVersionString(uint32_t type, const uint8_t* data, size_t length, uint32_t which, char* out,
                                size_t size, uint16_t attr) {
    if (size > 0) memset(out, 0, size);
    uint8_t raw[RAW_VERSION_SIZE];
    size_t count = sizeof raw;
    uint32_t kind = 0;
    int32_t status = qrelnvmGetItemVersion(type, data, length, which, raw, &count, &kind, attr);
    if (status != HVCRETVAL_SUCCESS) return status;
    qrelnvmFormatVersion(raw, count, kind, out, size);
    return HVCRETVAL_SUCCESS;
}

const char* get_text_version_field(uint32_t column, const uint8_t* data, size_t length) {
    static char field[256];
    while (length > 0 && (data[length - 1] == 0x00 || data[length - 1] == 0xFF)) --length;
    if (length == 0) return nullptr;
    const char* text = reinterpret_cast<const char*>(data);
    bool found = false;
    size_t pos = 0;
    while (pos < length) {
        size_t end = pos;
        while (end < length && text[end] != '\n') ++end;
        std::string kind_column;
        std::string wanted;
        bool has_column = false;
        uint32_t col = 0;
        size_t start = pos;
        for (size_t i = pos; i <= end; ++i) {
            if (i == end || text[i] == '\t') {
                if (col == 1) kind_column.assign(text + start, i - start);
                if (col == column) {
                    has_column = true;
                    wanted.assign(text + start, (i - start) < 255 ? i - start : 255);
                }
                ++col;
                start = i + 1;
            }
        }
        if (has_column && kind_column.find("Patch") == std::string::npos) {
            memcpy(field, wanted.data(), wanted.size());
            field[wanted.size()] = 0;
            found = true;
        }
        pos = end + 1;
    }
    return found ? field : nullptr;
}

int32_t item_version_read_span(const nvm_dir_entry& e, uint32_t which, uint32_t* offset, uint32_t* length) {
    const uint32_t t = e.type, l = e.data_length;
    const bool trailer = (e.attr & NVM_ATTR_TRAILER) != 0;
    if (t != NVM_TYPE_PKGLOG && !is_firmware_image_type(t)) return HVCRETVAL_UNSUPPORTED_DETAIL;
    *offset = 0;
    *length = l;
    if (t == NVM_TYPE_SRTIMAGE || t == NVM_TYPE_CRTIMAGE) {
        *length = 64;
    } else if ((t == NVM_TYPE_OSD || t == NVM_TYPE_ISCSIBOOT) && trailer) {
        if (l < IMAGE_TRAILER_SIZE) return HVCRETVAL_TRAILER_NOT_FOUND;
        *offset = l - uint32_t(IMAGE_TRAILER_SIZE);
        *length = uint32_t(IMAGE_TRAILER_SIZE);
    } else if (t == NVM_TYPE_MBA) {
        if (!trailer && l < 8) return HVCRETVAL_INVALID_DATA_LENGTH;
    } else if (t == NVM_TYPE_OSD) {
        if (l < 19) return HVCRETVAL_HEADER_NOT_FOUND;
        *length = 19;
    } else if (t == NVM_TYPE_ISCSIBOOT) {
        if (which == 0) {
            if (l < 16) return HVCRETVAL_HEADER_NOT_FOUND;
            *length = 16;
        } else if (l < 8) {
            return HVCRETVAL_INVALID_DATA_LENGTH;
        }
    } else if (trailer) {
        if (l < IMAGE_TRAILER_SIZE) return HVCRETVAL_TRAILER_NOT_FOUND;
        if (which == 0) {
            *offset = l - uint32_t(IMAGE_TRAILER_SIZE);
            *length = uint32_t(IMAGE_TRAILER_SIZE);
        }
    } else if (l < 8) {
        return HVCRETVAL_INVALID_DATA_LENGTH;
    }
    return HVCRETVAL_SUCCESS;
}
