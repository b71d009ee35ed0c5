#include "image/package_display.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "image/image_check.h"
#include "image/item_version.h"
#include "image/nvm_types.h"
#include "image/package_reader.h"
#include "image/status_codes.h"
#include "image/vpd.h"

namespace {

constexpr uint32_t kMaxItems = 64;
constexpr size_t kMaxListedTypes = 255;

struct value {
    const uint8_t* data = nullptr;
    size_t length = 0;
    bool present = false;
};

// The remembered property values, by type.
struct remembered {
    value v[24];
};

const char* or_null(const char* s) { return s ? s : "(null)"; }

void text_line(FILE* s, const char* label, const value& v) {
    if (v.present) fprintf(s, "%-22s : %.*s\n", label, int(v.length), reinterpret_cast<const char*>(v.data));
}

bool is_text_prop(uint32_t t) {
    return t == 1 || (t >= 5 && t <= 9) || (t >= 12 && t <= 15) || t == 20 || t == 22;
}

void remember(remembered& r, uint32_t type, const uint8_t* data, size_t n) {
    if (type >= 24) return;
    bool keep = is_text_prop(type) || type == 2 || type == 3 || type == 4 || type == 16 ||
                ((type == 10 || type == 11) && n == 2) || ((type == 21 || type == 23) && n == 1);
    if (keep) r.v[type] = {data, n, true};
}

int32_t dump_properties(const uint8_t* pkg, size_t len, uint32_t size, uint32_t detail, FILE* s) {
    auto* copy = static_cast<uint8_t*>(malloc(size));
    if (!copy) return HVCRETVAL_MALLOC_FAILURE;
    int32_t status = qrelnvmGetPropStream(pkg, len, size, copy);
    uint8_t types[kMaxListedTypes];
    int32_t count = status == 0 ? qrelnvmListPropTypes(copy, size, types, kMaxListedTypes) : 0;
    if (status == 0 && detail != 0) {
        int32_t data_length = qrelnvmGetPropDataLength(copy, size);
        // A stream whose last record runs past its end shows its whole size.
        fprintf(s, "%-22s : %u bytes\n", "Property Stream Data", data_length < 0 ? size : uint32_t(data_length));
        fprintf(s, "%-22s : %u\n", "Properties", unsigned(count));
    }
    remembered r;
    size_t kept = size_t(count) < kMaxListedTypes ? size_t(count) : kMaxListedTypes;
    for (size_t k = 0; status == 0 && k < kept; ++k) {
        if (detail >= 2) fprintf(s, "Property #%-3u %8s : %u\n", unsigned(k + 1), "Type", unsigned(types[k]));
        const uint8_t* data = nullptr;
        int32_t n = qrelnvmGetPropPtr(pkg, len, types[k], &data);
        if (n < 0) {
            status = n;
            break;
        }
        if (detail >= 2) {
            fprintf(s, "%22s : %u bytes\n", "Length", unsigned(n));
            fprintf(s, "%22s : ", "Value");
            fflush(s);
            for (int32_t i = 0; i < n; ++i) printf("%02X%s", unsigned(data[i]), " ");
            printf("\n");
            fflush(stdout);
        }
        remember(r, types[k], data, size_t(n));
    }
    if (status != 0) {
        free(copy);
        return status;
    }
    text_line(s, "Package Description", r.v[1]);
    text_line(s, "Package Version", r.v[9]);
    pkg_header h{};
    if (qrelnvmGetPkgHeader(pkg, len, &h) == 0 && h.trailer_length >= 4 && len >= 4)
        fprintf(s, "%-22s : 0x%08X\n", "Package Checksum", le32_at(pkg + len - 4));
    if (r.v[16].present && r.v[16].length == 4)
        fprintf(s, "%-22s : 0x%08X\n", "Original Checksum", le32_at(r.v[16].data));
    static const struct {
        uint32_t type;
        const char* label;
    } kTexts[] = {{14, "Original Description"}, {15, "Original Version"}, {5, "Created By"},  {6, "Created On"},
                  {12, "Created With"},         {7, "Updated By"},        {8, "Updated On"},  {13, "Updated With"},
                  {20, "Requires Installed-Pkg"}};
    for (const auto& t : kTexts) text_line(s, t.label, r.v[t.type]);
    if (r.v[2].present) {
        fprintf(s, "%-22s : ", "Supported Device IDs");
        const value& ids = r.v[2];
        for (size_t i = 0; i < ids.length; i += 2)
            fprintf(s, "%04X ", i + 1 < ids.length ? unsigned(get_le16(ids.data + i)) : unsigned(ids.data[i]));
        fprintf(s, "\n");
    }
    for (uint32_t t : {10u, 11u}) {
        const value& v = r.v[t];
        if (v.present && get_le16(v.data) != 0xFFFF)
            fprintf(s, "%-22s : %04X\n", t == 10 ? "Subsystem Vendor ID" : "Subsystem ID", unsigned(get_le16(v.data)));
    }
    for (uint32_t t : {3u, 4u}) {
        const value& v = r.v[t];
        // An empty revision value reads as 0, as the applicability check takes it.
        if (v.present)
            fprintf(s, "%-22s : %02X\n", t == 3 ? "Minimum Chip Revision" : "Maximum Chip Revision",
                    v.length ? unsigned(v.data[0]) : 0u);
    }
    text_line(s, "Supported VRs", r.v[22]);
    if (r.v[21].present && r.v[21].data[0] != 0)
        fprintf(s, "%-22s : %u\n", "Require Onboard config", unsigned(r.v[21].data[0]));
    if (r.v[23].present && r.v[23].data[0] != 0)
        fprintf(s, "%-22s : %u\n", "LivePatch Pkg", unsigned(r.v[23].data[0]));
    free(copy);
    return HVCRETVAL_SUCCESS;
}

// One item's detail block (standard output); returns the BIN header's status for header-signed items, else 1
// when the result is to be left as it is.
int32_t dump_item_detail(const manifest_item& it, const uint8_t* data, uint32_t detail) {
    const nvm_dir_entry& e = it.entry;
    if (it.directive == ITEM_DIRECTIVE_PATCH_IF_PRESENT) {
        printf("{text}\n%.*s\n{/text}\n", int(e.data_length), reinterpret_cast<const char*>(data));
        return 1;
    }
    if (is_header_signed_type(e.type)) {
        int32_t status = qrelnvmDumpBinHeader(data, e.data_length);
        if (status != HVCRETVAL_SUCCESS) printf("!ERROR: %s\n", qrelnvmGetRetValString(status));
        return status;
    }
    // A VPD item needs its 4-byte version before any resources.
    if (e.type == NVM_TYPE_VPD && e.data_length >= 4) {
        printf("VPD Image Version: %x\n", le32_at(data));
        fflush(stdout);
        dump_vpd_resources(data + 4, e.data_length - 4, detail, stdout);
    }
    return 1;
}

void dump_record(unsigned number, const manifest_item& it, uint32_t detail, FILE* s) {
    const nvm_dir_entry& e = it.entry;
    char words[64];
    fprintf(s, "Item #%-3u %12s : %s (%u): %s\n", number, "Type", or_null(qrelnvmGetDirTypeAbbrev(e.type)),
            unsigned(e.type), qrelnvmGetDirTypeName(e.type));
    fprintf(s, "%22s : %u\n", "Ordinal", unsigned(e.ordinal));
    fprintf(s, "%22s : 0x%04X %s\n", "Extension Flags", unsigned(e.ext), nvm_ext_flags_text(e.ext, words, sizeof words));
    fprintf(s, "%22s : 0x%04X %s\n", "Attribute Flags", unsigned(e.attr),
            nvm_attr_flags_text(e.attr, words, sizeof words));
    fprintf(s, "%22s : %u bytes\n", "Location", e.location);
    fprintf(s, "%22s : %u bytes\n", "Length", e.length);
    fprintf(s, "%22s : %u bytes\n", "Data Length", e.data_length);
    fprintf(s, "%22s : 0x%08X\n", "Checksum", e.checksum);
    fprintf(s, "%22s : %s (%u): %s\n", "Directive", or_null(qrelnvmGetDirectiveAbbrev(it.directive)),
            unsigned(it.directive), qrelnvmGetDirectiveName(it.directive));
    // The description comes from the file and may fill all 63 bytes without a NUL.
    if (it.description[0] != 0 || detail >= 2)
        fprintf(s, "%22s : %.*s\n", "Item Description", int(sizeof it.description), it.description);
}

}  // namespace

int32_t qrelnvmDumpBinHeader(const uint8_t* image, size_t length) {
    printf("%22s\n", "BIN Header");
    if (length < BIN_HEADER_MIN) return HVCRETVAL_INVALID_FILE_HEADER;
    if (memcmp(image, "HVC\x1A", 4) != 0) return HVCRETVAL_INVALID_SIGNATURE;
    printf("%22s : %u\n", "Code Type", unsigned(image[5]));
    printf("%22s : %u\n", "Device", unsigned(image[6]));
    printf("%22s : %u\n", "Media", unsigned(image[7]));
    printf("%22s : 0x%02x\n", "Flags", unsigned(image[4]));
    unsigned n[4];
    if (image[4] & 0x10) {
        uint64_t block = le32_at(image + 20);
        if (block + 46 > length) return HVCRETVAL_INVALID_FILE_HEADER;
        const uint8_t* b = image + block;
        if (b[14] != 0) printf("%22s : %.32s\n", "Version Str", reinterpret_cast<const char*>(b + 14));
        n[0] = le16_at(b + 6);
        n[1] = le16_at(b + 8);
        n[2] = le16_at(b + 10);
        n[3] = le16_at(b + 12);
    } else {
        if (image[8] != 0) printf("%22s : %.16s\n", "Version Str", reinterpret_cast<const char*>(image + 8));
        n[0] = image[27];
        n[1] = image[26];
        n[2] = image[25];
        n[3] = image[24];
    }
    printf("%22s : %u.%u.%u.%u\n", "Version Num", n[0], n[1], n[2], n[3]);
    return HVCRETVAL_SUCCESS;
}

int32_t qrelnvmDumpPkg(const uint8_t* pkg, size_t len, uint32_t type_filter, uint32_t detail, FILE* s) {
    if (detail > 2) detail = 2;
    pkg_header h;
    int32_t status = qrelnvmGetPkgHeader(pkg, len, &h);
    if (status != HVCRETVAL_SUCCESS) return status;
    fprintf(s, "%-22s : %u bytes\n", "Package File Length", unsigned(len));
    if (detail != 0) fprintf(s, "%-22s : %u bytes\n", "Trailer Length", h.trailer_length);
    uint32_t size = 0;
    status = qrelnvmGetPropStreamSize(pkg, len, &size);
    if (status != HVCRETVAL_SUCCESS) return status;
    if (detail != 0) fprintf(s, "%-22s : %u bytes\n", "Property Stream Length", size);
    if (size != 0) {
        status = dump_properties(pkg, len, size, detail, s);
        if (status != HVCRETVAL_SUCCESS) return status;
    }
    if (detail != 0) fprintf(s, "%-22s : %u bytes\n", "Manifest Offset", h.prop_end);
    uint32_t n = 0;
    status = qrelnvmGetPkgItemCount(pkg, len, &n);
    if (status != HVCRETVAL_SUCCESS) return status;
    fprintf(s, "%-22s : %u\n", "Manifest Items", n);
    if (n > kMaxItems) return HVCRETVAL_FAILURE;
    if (detail == 0 && type_filter == 0) return HVCRETVAL_SUCCESS;
    auto* items = static_cast<manifest_item*>(calloc(n ? n : 1, sizeof(manifest_item)));
    if (!items) return HVCRETVAL_MALLOC_FAILURE;
    // With no records there is nothing to read (the reader would refuse a package shorter than a record part).
    int32_t read = n == 0 ? 0 : qrelnvmGetPkgItems(pkg, len, n, items);
    if (read < 0) {
        free(items);
        return read;
    }
    const bool filtered = type_filter != 0 && type_filter != 0xFFFFFFFFu;
    int32_t result = HVCRETVAL_SUCCESS;
    for (int32_t k = 0; k < read; ++k) {
        const manifest_item& it = items[k];
        if (filtered && it.entry.type != type_filter) continue;
        dump_record(unsigned(k + 1), it, detail, s);
        if (!pkg_item_in_bounds(len, it)) {
            free(items);
            return HVCRETVAL_INVALID_DATA_LENGTH;
        }
        const uint8_t* data = pkg + it.entry.location;
        char text[128];
        if (qrelnvmGetVersionString(it.entry.type, data, it.entry.data_length, 0, text, sizeof text, it.entry.attr) == 0)
            fprintf(s, "%22s : %s\n", "Version", text);
        if (qrelnvmGetVersionString(it.entry.type, data, it.entry.data_length, 1, text, sizeof text, it.entry.attr) == 0)
            fprintf(s, "%22s : %s\n", "Secondary Version", text);
        if (detail != 0) {
            fflush(s);
            int32_t bin = dump_item_detail(it, data, detail);
            if (bin != 1) result = bin;
            fflush(stdout);
        }
    }
    free(items);
    return result;
}
