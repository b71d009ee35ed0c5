// NVM directory, item and install methods of the driver (class HLVN_NVRAMAccess, and HLVN_FWTime for the clock).
#pragma once

#include <cstdint>

#include "image/nvm_types.h"

// The directory area every listing fetches into, and the most entries a find looks through.
constexpr uint32_t NVM_DIRECTORY_AREA = 4096;
constexpr uint32_t NVM_FIND_MAX_ENTRIES = 100;
// The most bytes one Modify call carries.
constexpr uint32_t NVM_WRITE_PIECE = 65536;

// GetDirectoryInfo, then GetDirectoryEntries into `buffer`: 0 or a status. An entry length below 24 gives -10
// (count untouched); a directory of more than `buffer_length` bytes gives -4 and nothing is fetched.
[[nodiscard]]
int32_t qrel_nvm_get_directory(const char* adapter, uint32_t& count, uint32_t& entry_length, uint8_t* buffer,
                               uint32_t buffer_length);
// The directory's count and, with `entries`, its first 24 bytes of each entry; more than `max_count` gives -4.
[[nodiscard]] int32_t qrelnvmGetDir(const char* adapter, uint32_t& count, nvm_dir_entry* entries, uint32_t max_count);
// The index of the first entry with this type, ordinal and extension, -80 when none, or another status.
[[nodiscard]] int32_t qrel_nvm_find_dir_entry(const char* adapter, uint16_t type, uint16_t ordinal, uint16_t ext,
                                nvm_dir_entry* entry);
// Read: `length` bytes from `offset` of the item; `length` becomes the count received.
[[nodiscard]]
int32_t qrelnvmGetItem(const char* adapter, uint32_t index, uint32_t offset, uint8_t* buffer, uint32_t& length);
// Create: the new entry's index, or a negative status.
[[nodiscard]]
int32_t qrel_nvm_create_dir_entry(const char* adapter, uint16_t type, uint16_t ordinal, uint16_t ext, uint16_t attr,
                                  uint32_t item_length);
// Modify: the bytes [start, end) of `item` (addressed from offset 0), in pieces of at most 65536 bytes.
[[nodiscard]]
int32_t qrel_nvm_modify_item(const char* adapter, uint16_t index, uint32_t start, const uint8_t* item, uint32_t end);
// Writes a whole item, creating it when missing. An existing item keeps its room: longer data gives -4, and
// shorter data clears the rest of the old data.
[[nodiscard]]
int32_t qrel_nvm_write_item(const char* adapter, uint16_t type, uint16_t ordinal, uint16_t ext, uint16_t attr,
                            const uint8_t* data, uint32_t length);
// FlushNvm with a value that carries no meaning.
[[nodiscard]] int32_t qrel_nvm_flush(const char* adapter, uint16_t dummy);
// Stages `image` in the update item, sets the firmware clock from UTC and runs InstallUpdate: the firmware's
// result (0 success) or a status. `problem_item` gets the failing item; `reset_required` becomes 1 when the
// firmware asks for a reset and is left as it was otherwise.
[[nodiscard]] int32_t qrel_nvm_install_update(const char* adapter, const uint8_t* image, uint32_t image_length,
                                int32_t* problem_item, int32_t* reset_required, uint32_t install_type);
