// Fuzz target: bytes as a VPD image: validation, the printed forms and the keyword readers.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "image/vpd.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The copy has the input's exact size, so that a read past the image leaves the allocation;
    // empty input still gets one byte.
    auto* image = static_cast<uint8_t*>(malloc(size ? size : 1));
    memcpy(image, data, size);
    const uint8_t* last = nullptr;
    validate_vpd_image(image, size, &last);
    // Being static, the sink is opened on the first input and reused, so a long run does not use
    // up file descriptors.
    static FILE* sink = fopen("/dev/null", "w");
    for (uint32_t detail = 0; detail < 3; ++detail) dump_vpd_resources(image, size, detail, sink);
    for (uint32_t tag : {16u, 17u, 2u}) {
        check_vpd_keywords(image, size, tag);
        count_vpd_keywords(image, size, tag);
        vpd_keyword list[4];
        list_vpd_keywords(image, size, tag, list, 4);
    }
    vpd_keyword k;
    find_vpd_keyword(image, size, "SN", &k);
    get_vpd_keyword_data(image, size, "PN", &k);
    free(image);
    return 0;
}
