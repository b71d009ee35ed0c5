#include "image/file_list.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/file_search.h"

namespace {

constexpr size_t kDirPartLimit = 260;

// The pattern's folder part with its separator, taken from its first 260 characters.
std::string dir_part(const char* pattern) {
    return platform::split_search_pattern(std::string(pattern, strnlen(pattern, kDirPartLimit))).folder;
}

bool add_path(glob_list* list, size_t* room, const std::string& path) {
    if (list->count == *room) {
        size_t bigger = *room ? *room * 2 : 16;
        auto* grown = static_cast<char**>(realloc(list->paths, bigger * sizeof(char*)));
        if (!grown) return false;
        list->paths = grown;
        *room = bigger;
    }
    // One spare character, for the directory mark.
    auto* copy = static_cast<char*>(malloc(path.size() + 2));
    if (!copy) return false;
    memcpy(copy, path.c_str(), path.size() + 1);
    list->paths[list->count++] = copy;
    return true;
}

}  // namespace

int glob_compare(const void* a, const void* b) {
    return strcasecmp(*static_cast<char* const*>(a), *static_cast<char* const*>(b));
}

void glob_free(glob_list* list) {
    if (!list) return;
    for (size_t i = 0; i < list->count; ++i) free(list->paths[i]);
    free(list->paths);
    list->paths = nullptr;
    list->count = 0;
}

int glob_files(const char* pattern, int flags, glob_error_callback callback, glob_list* list) {
    (void)callback;
    list->count = 0;
    list->paths = nullptr;
    std::vector<platform::FoundFile> found;
    if (!platform::find_files(pattern, found)) return GLOB_FILES_NONE;
    const std::string dir = dir_part(pattern);
    size_t room = 0;
    for (const auto& f : found) {
        if (f.name.empty() || f.name[0] == '.') continue;
        std::string path = dir + f.name;
        if ((flags & GLOB_MARK_DIRECTORIES) && f.is_directory) path += "/";
        if (!add_path(list, &room, path)) {
            glob_free(list);
            return GLOB_FILES_NO_MEMORY;
        }
    }
    if (list->count == 0) {
        glob_free(list);
        return GLOB_FILES_NONE;
    }
    qsort(list->paths, list->count, sizeof(char*), glob_compare);
    return GLOB_FILES_FOUND;
}
