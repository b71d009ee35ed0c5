// Fuzz target: bytes as an online metadata document: the line reader and the key values it yields.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "update/online_metadata.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto* copy = static_cast<char*>(malloc(size + 1));
    memcpy(copy, data, size);
    copy[size] = '\0';
    std::string value;
    for (const char* key : {"Version", "URL"}) {
        FILE* stream = fmemopen(copy, size ? size : 1, "r");
        if (stream == nullptr) break;
        const metadata_search_result result = find_metadata_value(stream, key, key[0] == 'V', value);
        if (result != METADATA_VALUE_FOUND && !value.empty()) abort();
        if (value.size() >= METADATA_LINE_SIZE || value.find('"') != std::string::npos) abort();
        fclose(stream);
    }
    // A single line as a whole text, also past the reader's piece size.
    value = metadata_line_value(copy);
    if (value.find(',') != std::string::npos || value.find('"') != std::string::npos) abort();
    free(copy);
    return 0;
}
