// Expansion of one package file pattern into a sorted list of paths.
#pragma once

#include <cstddef>

struct glob_list {
    size_t count;
    char** paths;
};

enum : int {
    GLOB_FILES_FOUND = 0,
    GLOB_FILES_NO_MEMORY = 1,
    GLOB_FILES_NONE = 3,
};
constexpr int GLOB_MARK_DIRECTORIES = 2;

// Search-error callback; accepted and not used.
typedef int (*glob_error_callback)(const char* path, int error);

// 0 when at least one path matched, 3 when none did or the folder cannot be searched, 1 when memory ran out (the
// list is then empty). With GLOB_MARK_DIRECTORIES a directory's path ends in "/". Names beginning with "." are
// skipped.
[[nodiscard]] int glob_files(const char* pattern, int flags, glob_error_callback callback, glob_list* list);
void glob_free(glob_list* list);
int glob_compare(const void* a, const void* b);
