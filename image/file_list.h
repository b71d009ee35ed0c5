// Package file patterns: one pattern in one folder expanded into a sorted list of paths.
#pragma once

#include <cstddef>

// A matching directory's path gets a "/" appended.
constexpr int GLOB_MARK_DIRECTORIES = 2;

// The list owns its array and every path; an empty list has count 0 and no array.
struct glob_list {
    size_t count = 0;
    char** paths = nullptr;
};

typedef int (*glob_error_callback)(const char* path, int error);

// Fills `list` with the paths matching `pattern`, sorted without regard to case. Returns 0 when at least one path
// matched, 3 when none did or the folder cannot be searched, 1 when memory ran out (the list is then empty).
// The callback is not used.
int glob_files(const char* pattern, int flags, glob_error_callback callback, glob_list* list);
// Releases every path and the array; a null list is accepted.
void glob_free(glob_list* list);
// The sort order of the paths: a comparison without regard to case.
int glob_compare(const char* a, const char* b);
