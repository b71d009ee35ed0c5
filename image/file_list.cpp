#include "image/file_list.h"

#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/file_search.h"

namespace {

const size_t kPatternRoom = 260;

// The pattern's folder part: its first 260 characters cut after the last "/" or "\"; empty without either.
std::string directory_part(const char* pattern) {
    std::string head(pattern, strnlen(pattern, kPatternRoom));
    const std::string::size_type cut = head.find_last_of("/\\");
    return cut == std::string::npos ? std::string() : head.substr(0, cut + 1);
}

}  // namespace

int glob_compare(const char* a, const char* b) { return strcasecmp(a, b); }

void glob_free(glob_list* list) {
    if (list == nullptr) return;
    for (size_t i = 0; i < list->count; ++i) std::free(list->paths[i]);
    std::free(list->paths);
    list->paths = nullptr;
    list->count = 0;
}

int glob_files(const char* pattern, int flags, glob_error_callback callback, glob_list* list) {
    if (list == nullptr) return 3;
    glob_free(list);
    if (pattern == nullptr) return 3;
    std::vector<platform::FoundFile> found;
    if (!platform::find_files(pattern, found)) return 3;
    const std::string folder = directory_part(pattern);
    std::vector<char*> paths;
    for (const platform::FoundFile& entry : found) {
        if (entry.name.empty() || entry.name[0] == '.') continue;
        std::string path = folder + entry.name;
        if ((flags & GLOB_MARK_DIRECTORIES) != 0 && entry.is_directory) path += "/";
        char* copy = static_cast<char*>(std::malloc(path.size() + 2));
        if (copy == nullptr) {
            for (char* p : paths) std::free(p);
            return 1;
        }
        std::memcpy(copy, path.c_str(), path.size() + 1);
        paths.push_back(copy);
    }
    if (paths.empty()) return 3;
    std::sort(paths.begin(), paths.end(), [](const char* a, const char* b) { return glob_compare(a, b) < 0; });
    list->paths = static_cast<char**>(std::malloc(paths.size() * sizeof(char*)));
    if (list->paths == nullptr) {
        for (char* p : paths) std::free(p);
        return 1;
    }
    std::copy(paths.begin(), paths.end(), list->paths);
    list->count = paths.size();
    return 0;
}
