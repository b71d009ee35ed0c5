// Small file and text services shared by the command handlers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "common/file_extension.h"  // get_file_extension, shared with the other floors

// Statuses of read_file_to_buffer.
constexpr int32_t READ_FILE_OK = 0;
constexpr int32_t READ_FILE_OPEN_FAILED = 9;
constexpr int32_t READ_FILE_NO_MEMORY = 6;
constexpr int32_t READ_FILE_EMPTY_OR_SHORT = 51;

// Set by the core dump command from its verbose argument; makes qrelnvm_delete_file report each deletion.
extern uint8_t g_verbose_delete;

// Reads a whole file (platform::read_whole_file; `mode` must be given, the bytes are taken as stored). Returns a
// buffer allocated with malloc (the caller frees it) and sets `*out_length` and `*out_status` (READ_FILE_OK); on
// failure returns null with the status set: READ_FILE_OPEN_FAILED, READ_FILE_NO_MEMORY, or
// READ_FILE_EMPTY_OR_SHORT for an empty file, one that ended early, a file larger than WHOLE_FILE_MAX_BYTES and
// anything but a regular file.
uint8_t* read_file_to_buffer(const char* path, const char* mode, size_t* out_length, int32_t* out_status);

// Replaces in place every character of `text` that occurs in `delimiters` by a NUL character and returns how many
// it replaced; 0 for an empty text, 0xFFFFFFFF for a missing text.
uint32_t split_string(char* text, const char* delimiters);

// Deletes the file; with g_verbose_delete set a successful deletion is reported on standard output.
void qrelnvm_delete_file(const char* path);

// Opens the file only when both `path` and `mode` are given; null otherwise.
FILE* open_file_if_given(const char* path, const char* mode);
// Closes `stream` when it is not null.
void close_file_if_open(FILE* stream);
