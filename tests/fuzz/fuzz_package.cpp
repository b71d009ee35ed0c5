// Fuzz target: bytes as a package file, through the envelope step, every reader, the applicability checks, the
// verification and the display; and the same bytes as the simulated firmware reads a staged area.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "image/item_version.h"
#include "image/package_display.h"
#include "image/package_reader.h"
#include "image/package_verify.h"
#include "pkgkit/reader.h"
#include "pkgkit/verify.h"

// libFuzzer calls this once before the first input, so the redirection holds for the whole run and
// the dump at the end of each input can go on naming stdout.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The display writes detail blocks to standard output.
    if (!freopen("/dev/null", "w", stdout)) abort();
    return 0;
}

// The firmware's side: the package found at the start of the area, its reading and its checks.
static void firmware_reads(const uint8_t* data, size_t size) {
    // A length of 0 stands for no package at the start of the bytes. Otherwise the calls in the
    // branch get only the staged length, since an area may go on after its package.
    const size_t staged = pkgkit::package_length(data, size);
    pkgkit::PackageContents contents;
    if (staged != 0 && pkgkit::read_package(data, staged, contents).ok()) {
        pkgkit::verify_package(data, staged);
        pkgkit::package_applies_to(data, staged, 0x1661);
        pkgkit::package_text_property(data, staged, 9);
    }
    // These two run on the full input whether or not a package was found, so bytes that no reader
    // accepted still reach them.
    pkgkit::verify_package(data, size);
    pkgkit::verify_signed_image(data, size);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    firmware_reads(data, size);
    // The envelope step takes a writable buffer and libFuzzer's input must stay unchanged, hence
    // the copy. Empty input still allocates one byte, because malloc(0) may return null.
    auto* buf = static_cast<uint8_t*>(malloc(size ? size : 1));
    memcpy(buf, data, size);
    // From here on len, which the envelope step may change, bounds the reads instead of size.
    size_t len = size;
    if (pkg_strip_envelope(buf, &len) != 0) {
        free(buf);
        return 0;
    }
    uint8_t sum[4];
    qrelnvmGetPkgChecksum(buf, len, sum);
    uint32_t n = 0;
    if (qrelnvmGetPkgItemCount(buf, len, &n) == 0) {
        manifest_item items[16];
        // The count comes from the input and may exceed the array: a count of 40 asks for 16
        // items. A negative result simply skips the loop.
        int32_t got = qrelnvmGetPkgItems(buf, len, n < 16 ? n : 16, items);
        for (int32_t i = 0; i < got; ++i) {
            manifest_item found;
            qrelnvmFindPkgItem(buf, len, items[i].entry.type, items[i].entry.ordinal, items[i].entry.ext, &found);
            // Location and data length are the package's own claims, so the pointer below is
            // formed only for an item that lies inside len.
            if (!pkg_item_in_bounds(len, items[i])) continue;
            char text[128];
            for (uint32_t which = 0; which < 4; ++which)
                qrelnvmGetVersionString(items[i].entry.type, buf + items[i].entry.location, items[i].entry.data_length,
                                        which, text, sizeof text, items[i].entry.attr);
        }
    }
    uint8_t value[64];
    const uint8_t* ptr;
    for (uint32_t t = 0; t < 25; ++t) {
        qrelnvmGetProp(buf, len, t, value, sizeof value);
        if (qrelnvmGetPropPtr(buf, len, t, &ptr) > 0) value[0] ^= ptr[0];
    }
    uint32_t stream_size = 0;
    if (qrelnvmGetPropStreamSize(buf, len, &stream_size) == 0 && stream_size > 0) {
        // The buffer has exactly the size the package announced, so a step that runs past it
        // leaves the allocation.
        auto* stream = static_cast<uint8_t*>(malloc(stream_size));
        if (qrelnvmGetPropStream(buf, len, stream_size, stream) == 0) {
            uint8_t types[8];
            qrelnvmListPropTypes(stream, stream_size, types, sizeof types);
            qrelnvmGetPropDataLength(stream, stream_size);
        }
        free(stream);
    }
    const uint16_t ids[4] = {0x14E4, 0x5678, 0x1028, 0x0001};
    qrelnvmCheckPkgDevice(buf, len, ids, 3);
    char required[16];
    qrelnvmCheckRequiredPkg(buf, len, "2.0", required, sizeof required);
    qrelnvmIsLivePatchPkg(buf, len);
    qrelnvmRequiresOnboardCfg(buf, len);
    int32_t index;
    qrelnvmVerifyPkg(buf, len, &index);
    qrelnvmDumpPkg(buf, len, 0xFFFFFFFFu, 2, stdout);
    free(buf);
    return 0;
}
