// Versions of NVM items: raw version bytes with a format kind, their text form, and the text install log's fields.
#pragma once

#include <cstddef>
#include <cstdint>

#include "image/nvm_types.h"

constexpr size_t RAW_VERSION_SIZE = 128;

enum version_kind : uint32_t {
    VERSION_KIND_TEXT = 0,
    VERSION_KIND_U16_LIST = 1,
    VERSION_KIND_HEX = 2,
    VERSION_KIND_BOOT_CODES = 3,
};

// Raw version of an item in memory. `size` goes in as the room of `out` and comes back as the byte count.
[[nodiscard]]
int32_t qrelnvmGetItemVersion(uint32_t type, const uint8_t* data, size_t length, uint32_t which, uint8_t* out,
                              size_t* size, uint32_t* kind, uint16_t attr);
// The text form of a raw version; always NUL-terminated within size; returns out.
char* qrelnvmFormatVersion(const uint8_t* raw, size_t count, uint32_t kind, char* out, size_t size);
[[nodiscard]]
int32_t qrelnvmGetVersionString(uint32_t type, const uint8_t* data, size_t length, uint32_t which, char* out,
                                size_t size, uint16_t attr);
// The field of a 0-based column of the last suitable line of a text item (a static buffer), or nullptr.
const char* get_text_version_field(uint32_t column, const uint8_t* data, size_t length);

// Which bytes of an installed item hold its version: offset and length within the item for the entry and
// `which`; 0, or -62 (no version for the type), -85, -86 or -28 when the item is too short.
[[nodiscard]]
int32_t item_version_read_span(const nvm_dir_entry& entry, uint32_t which, uint32_t* offset, uint32_t* length);
