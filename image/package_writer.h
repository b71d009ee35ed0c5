// Building a property stream in a fixed buffer, and writing a whole package file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "image/package_reader.h"

// Sets a property to a binary value (null: zero bytes). Returns the value length the record now has, or -23,
// -22 (a record overruns the buffer), -4 (no room).
[[nodiscard]] int32_t qrelnvmSetProp(uint8_t* stream, size_t size, uint32_t type, const void* value, size_t length);
// The same for a text, copied as by strncpy into `length` bytes; -3 when its work buffer is unavailable.
[[nodiscard]]
int32_t qrelnvmSetPropString(uint8_t* stream, size_t size, uint32_t type, const char* text, size_t length);

// Writes a package: header, the property stream (or prop_length skipped bytes when it is null), manifest, the
// records whose type is not 0 and their data, and the package checksum. Fills each record's location and
// checksum and may set its Trailer attribute. `out_index` names the record at fault, else -1.
[[nodiscard]] int32_t qrelnvmWritePkg(FILE* file, uint32_t prop_length, const uint8_t* prop_stream, uint32_t count,
                        manifest_item* records, const uint8_t* const* data, int32_t* out_index, bool check_images);
