#include "image/vpd.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "common/byte_order.h"
#include "image/status_codes.h"

namespace {

// A keyword field within a section: its 3-byte head and data both lie within the section.
struct field_view {
    const uint8_t* head;
    uint8_t length;
};

// Reads the field at `pos`; false when its head or its data would pass the section end.
bool read_field(const uint8_t* section, size_t length, size_t pos, field_view* out) {
    if (pos > length || length - pos < 3) return false;
    uint8_t n = section[pos + 2];
    if (length - pos - 3 < n) return false;
    out->head = section + pos;
    out->length = n;
    return true;
}

uint16_t keyword_value(const uint8_t* kw) { return le16_at(kw); }

void copy_field(const field_view& f, vpd_keyword* out) {
    memset(out, 0, sizeof *out);
    out->keyword = keyword_value(f.head);
    out->length = f.length;
    memcpy(out->data, f.head + 3, f.length);
}

bool find_field(const uint8_t* section, size_t length, const char* keyword, field_view* out) {
    size_t pos = 0;
    field_view f;
    while (read_field(section, length, pos, &f)) {
        if (f.head[0] == uint8_t(keyword[0]) && f.head[1] == uint8_t(keyword[1])) {
            *out = f;
            return true;
        }
        pos += 3 + f.length;
    }
    return false;
}

bool id_byte_ok(uint8_t b) { return isalnum(b) || isspace(b) || ispunct(b); }

int32_t check_read_only_section(const uint8_t* image, size_t section_offset, size_t section_length) {
    const uint8_t* section = image + section_offset;
    field_view rv;
    if (!find_field(section, section_length, "RV", &rv)) return HVCRETVAL_CHECKSUM_NOT_FOUND;
    if (rv.length == 0) return HVCRETVAL_INVALID_LENGTH;
    size_t checksum_at = size_t(rv.head - image) + 3;
    uint8_t sum = 0;
    for (size_t i = 0; i <= checksum_at; ++i) sum = uint8_t(sum + image[i]);
    if (sum != 0) return HVCRETVAL_INVALID_CHECKSUM;
    for (size_t i = 1; i < rv.length; ++i)
        if (rv.head[3 + i] != 0) return HVCRETVAL_UNEXPECTED_DATA;
    return check_vpd_keywords(section, section_length, VPD_TAG_VPD_R);
}

}  // namespace

bool read_vpd_resource(const uint8_t* image, size_t length, size_t pos, vpd_resource* out) {
    if (pos >= length) return false;
    uint8_t b = image[pos];
    out->raw = b;
    if (b & 0x80) {
        if (length - pos < 3) return false;
        out->tag = b & 0x7F;
        out->data_length = size_t(le16_at(image + pos + 1));
        out->data_offset = pos + 3;
    } else {
        out->tag = (b >> 3) & 0x0F;
        out->data_length = b & 0x07;
        out->data_offset = pos + 1;
    }
    return true;
}

int32_t validate_vpd_image(const uint8_t* image, size_t length, const uint8_t** last) {
    size_t pos = 0;
    vpd_resource r;
    while (read_vpd_resource(image, length, pos, &r)) {
        if (last) *last = image + pos;
        // A resource whose data would pass the image end leaves the image without a reachable END.
        if (length - r.data_offset < r.data_length) return HVCRETVAL_END_TAG_NOT_FOUND;
        const uint8_t* data = image + r.data_offset;
        int32_t status = HVCRETVAL_SUCCESS;
        switch (r.tag) {
        case VPD_TAG_ID:
            for (size_t i = 0; i < r.data_length; ++i)
                if (!id_byte_ok(data[i])) return HVCRETVAL_INVALID_STRING;
            break;
        case VPD_TAG_END:
            return r.data_offset + r.data_length == length ? HVCRETVAL_SUCCESS : HVCRETVAL_INVALID_END_TAG;
        case VPD_TAG_VPD_R:
            status = check_read_only_section(image, r.data_offset, r.data_length);
            break;
        case VPD_TAG_VPD_W:
            status = check_vpd_keywords(data, r.data_length, VPD_TAG_VPD_W);
            break;
        default:
            break;
        }
        if (status != HVCRETVAL_SUCCESS) return status;
        pos = r.data_offset + r.data_length;
    }
    return HVCRETVAL_END_TAG_NOT_FOUND;
}

bool is_vpd_checksum_keyword(uint32_t tag, const uint8_t* field) {
    if (tag == VPD_TAG_VPD_R) return field[0] == 'R' && field[1] == 'V';
    if (tag == VPD_TAG_VPD_W) return field[0] == 'R' && field[1] == 'W';
    return false;
}

int32_t list_vpd_keywords(const uint8_t* section, size_t length, uint32_t tag, vpd_keyword* out, size_t max) {
    size_t pos = 0, count = 0;
    field_view f;
    while (count < max && read_field(section, length, pos, &f) && !is_vpd_checksum_keyword(tag, f.head)) {
        copy_field(f, &out[count++]);
        pos += 3 + f.length;
    }
    return int32_t(count);
}

int32_t count_vpd_keywords(const uint8_t* section, size_t length, uint32_t tag) {
    size_t pos = 0;
    int32_t count = 0;
    field_view f;
    while (read_field(section, length, pos, &f) && f.head[0] != 0 && !is_vpd_checksum_keyword(tag, f.head)) {
        ++count;
        pos += 3 + f.length;
    }
    return count;
}

int32_t check_vpd_keywords(const uint8_t* section, size_t length, uint32_t tag) {
    size_t max = 0;
    field_view f;
    for (size_t pos = 0; read_field(section, length, pos, &f) && !is_vpd_checksum_keyword(tag, f.head);
         pos += 3 + f.length)
        ++max;
    auto* fields = static_cast<vpd_keyword*>(malloc((max ? max : 1) * sizeof(vpd_keyword)));
    if (!fields) return HVCRETVAL_MALLOC_FAILURE;
    int32_t n = list_vpd_keywords(section, length, tag, fields, max);
    int32_t status = HVCRETVAL_SUCCESS;
    for (int32_t i = 0; i < n && status == HVCRETVAL_SUCCESS; ++i) {
        if (fields[i].length == 0) {
            status = HVCRETVAL_ZERO_LENGTH_ITEM;
            break;
        }
        for (int32_t j = 0; j < n; ++j)
            if (j != i && fields[j].keyword == fields[i].keyword) {
                status = HVCRETVAL_DUPLICATE_ITEM;
                break;
            }
    }
    free(fields);
    return status;
}

int32_t find_vpd_keyword(const uint8_t* section, size_t length, const char* keyword, vpd_keyword* out) {
    field_view f;
    if (!find_field(section, length, keyword, &f)) return HVCRETVAL_ITEM_NOT_FOUND;
    if (out) copy_field(f, out);
    return HVCRETVAL_SUCCESS;
}

const uint8_t* get_vpd_keyword_data(const uint8_t* section, size_t length, const char* keyword, vpd_keyword* header) {
    field_view f;
    if (!find_field(section, length, keyword, &f)) return nullptr;
    if (header) {
        memset(header, 0, sizeof *header);
        header->keyword = keyword_value(f.head);
        header->length = f.length;
    }
    return f.head + 3;
}

const char* vpd_tag_name(uint32_t tag) {
    switch (tag) {
    case VPD_TAG_ID: return "ID";
    case VPD_TAG_END: return "END";
    case VPD_TAG_VPD_R: return "VPD-R";
    case VPD_TAG_VPD_W: return "VPD-W";
    default: return "???";
    }
}
