// Printing of VPD images: resources, keyword fields, and the text and hex forms of field data.
#include <cstring>

#include "image/vpd.h"

namespace {

void dump_keyword_section(const uint8_t* section, size_t length, uint32_t tag, uint32_t detail, FILE* stream) {
    size_t pos = 0;
    unsigned number = 1;
    while (pos < length && length - pos >= 3) {
        const uint8_t* f = section + pos;
        uint8_t n = f[2];
        if (f[0] == 0 && f[1] == 0 && n == 0) return;
        if (detail == 0 && is_vpd_checksum_keyword(tag, f)) return;
        if (detail >= 2)
            fprintf(stream, "    %s Field %-2u '%.2s' (%-3u bytes): ", vpd_tag_name(tag), number,
                    reinterpret_cast<const char*>(f), unsigned(n));
        else
            fprintf(stream, "    %.2s: ", reinterpret_cast<const char*>(f));
        if (length - pos - 3 < n) {
            fprintf(stream, "Invalid length (%u)\n", unsigned(n));
            return;
        }
        if (detail >= 2) {
            fputc('\n', stream);
            hex_dump(f + 3, n, stream);
        } else {
            print_vpd_field(f + 3, n, stream);
            fputc('\n', stream);
        }
        pos += 3 + size_t(n);
        ++number;
    }
}

}  // namespace

void print_vpd_field(const uint8_t* data, size_t length, FILE* stream) {
    bool text = true;
    for (size_t i = 0; i < length; ++i)
        if (data[i] < 32 || data[i] > 127) text = false;
    if (text) {
        fputc('"', stream);
        fwrite(data, 1, length, stream);
        fputc('"', stream);
        return;
    }
    for (size_t i = 0; i < length; ++i) fprintf(stream, i == 0 ? "%02X" : "  %02X", unsigned(data[i]));
}

void hex_dump(const uint8_t* data, size_t length, FILE* stream) {
    for (size_t line = 0; line < length; line += 16) {
        size_t n = length - line < 16 ? length - line : 16;
        int width = fprintf(stream, "%05lx: ", static_cast<unsigned long>(line));
        char text[17];
        for (size_t i = 0; i < n; ++i) {
            uint8_t b = data[line + i];
            width += fprintf(stream, "%02X ", unsigned(b));
            if (i == 7) width += fprintf(stream, "- ");
            text[i] = (b >= 32 && b <= 126) ? char(b) : '.';
        }
        text[n] = 0;
        if (width < 57) fprintf(stream, "%*s", 57 - width, "");
        fprintf(stream, "  : %s\n", text);
    }
}

void dump_vpd_resources(const uint8_t* image, size_t length, uint32_t detail, FILE* stream) {
    size_t pos = 0;
    vpd_resource r;
    while (read_vpd_resource(image, length, pos, &r)) {
        // A resource whose data pass the image end is shown with the bytes that are there.
        size_t available = length - r.data_offset;
        size_t n = r.data_length < available ? r.data_length : available;
        const uint8_t* data = image + r.data_offset;
        fputs("VPD Resource Tag ", stream);
        if (detail != 0) fprintf(stream, "(%02X) ", unsigned(r.raw));
        fprintf(stream, "%s ", vpd_tag_name(r.tag));
        switch (r.tag) {
        case VPD_TAG_ID:
            print_vpd_field(data, n, stream);
            fputc('\n', stream);
            break;
        case VPD_TAG_END:
            fputc('\n', stream);
            return;
        case VPD_TAG_VPD_R:
        case VPD_TAG_VPD_W:
            if (detail != 0) fprintf(stream, "(%u bytes)", unsigned(r.data_length));
            fputc('\n', stream);
            dump_keyword_section(data, n, r.tag, detail, stream);
            break;
        default:
            fprintf(stream, "Unknown: 0x%02X\n", unsigned(r.tag));
            if (detail >= 2) hex_dump(data, n, stream);
            break;
        }
        pos = r.data_offset + n;
    }
}
