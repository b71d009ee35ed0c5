/*
 * Cuts a name after its last dot: "a.tar.gz" gives "gz"; null gives "".
 */
#include "common/file_extension.h"

#include <cstring>

const char* get_file_extension(const char* name) {
    if (name == nullptr) return "";
    const char* dot = std::strrchr(name, '.');
    if (dot == nullptr || dot == name) return "";
    return dot + 1;
}
