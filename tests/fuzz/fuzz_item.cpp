// Fuzz target: one NVM item against a directory entry, its versions, and the image checks.
// Input: u16 type, u16 attribute flags, then the item's data.
#include <cstdlib>
#include <cstring>

#include "image/crc32.h"
#include "image/image_check.h"
#include "image/item_version.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    nvm_dir_entry e{};
    e.type = uint16_t(data[0] | (data[1] << 8));
    e.attr = uint16_t(data[2] | (data[3] << 8));
    size_t n = size - 4;
    // The item on the heap at its exact size, so that any read past it is reported.
    auto* item = static_cast<uint8_t*>(malloc(n ? n : 1));
    memcpy(item, data + 4, n);
    e.length = uint32_t(n);
    e.data_length = uint32_t(n);
    // Half the inputs carry a right checksum, so that the checks behind it are reached.
    e.checksum = (e.attr & 0x8000) ? calc_crc32(0xFFFFFFFFu, item, n) : 0;
    qrelnvmVerifyItem(&e, item);
    qrelnvmVerifyBinImage(item, n);
    image_trailer rec;
    qrelnvmGetTrailer(item, n, &rec);
    qrelnvmVerifyImage(item, n);
    qrelnvmGetImageDirType(item, 0, n);
    for (uint32_t which = 0; which < 4; ++which) {
        uint8_t raw[RAW_VERSION_SIZE];
        size_t count = sizeof raw;
        uint32_t kind = 0;
        if (qrelnvmGetItemVersion(e.type, item, n, which, raw, &count, &kind, e.attr) == 0) {
            char text[40];
            qrelnvmFormatVersion(raw, count, kind, text, sizeof text);
        }
    }
    get_text_version_field(data[0] % 8, item, n);
    free(item);
    return 0;
}
