// Package files: loading, and the readers of the header, property stream, manifest and item records.
// Every reader takes the buffer and its length and checks the header again before it reads anything.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/byte_order.h"
#include "image/nvm_types.h"

struct pkg_buffer {
    uint8_t* data;
    size_t length;
};

constexpr size_t PKG_HEADER_SIZE = 12;
constexpr size_t MANIFEST_HEADER_SIZE = 20;
constexpr size_t MANIFEST_ITEM_SIZE = 88;
constexpr size_t PKG_ENVELOPE_MIN = 36;

struct pkg_header {
    uint8_t magic[4];
    uint32_t trailer_length;  // T
    uint32_t prop_end;        // P: 12 + property stream length; the manifest starts here
};

struct manifest_header {
    uint8_t magic[4];
    uint32_t first_offset;  // H
    uint32_t count;         // N
    uint32_t part_one;      // A
    uint32_t part_two;      // B
};

enum item_directive : uint8_t {
    ITEM_DIRECTIVE_ALWAYS_INSTALL = 0,
    ITEM_DIRECTIVE_REPLACE_IF_PRESENT = 1,
    ITEM_DIRECTIVE_CREATE_IF_ABSENT = 2,
    ITEM_DIRECTIVE_REMOVE_IF_PRESENT = 3,
    ITEM_DIRECTIVE_PATCH_IF_PRESENT = 4,
};

// One item record as the library holds it. The description comes from the file and need not hold a NUL.
struct manifest_item {
    uint8_t directive;
    char description[63];
    nvm_dir_entry entry;
};
static_assert(sizeof(manifest_item) == MANIFEST_ITEM_SIZE, "manifest item is 88 bytes");

// Byte accessors; get_le16 and put_le16 come with the other little-endian helpers.
[[nodiscard]] int32_t read_bytes(void* dst, const uint8_t* base, size_t offset, size_t count);

// Reads a package file whole (platform::read_whole_file): -101 when it cannot be opened, -9 when it is empty,
// larger than WHOLE_FILE_MAX_BYTES or not a regular file (a link to one is followed), -3 without memory, -103
// when fewer bytes than its size arrive.
// Unlike platform::read_whole_file, which it calls, it returns these package statuses, not a WholeFileStatus.
[[nodiscard]] int32_t read_whole_file(const char* path, uint8_t** buffer, size_t* length);
[[nodiscard]] int32_t qrelnvmLoadPkg(const char* path, uint8_t** buffer, size_t* length);
// The loader's steps after the read: an envelope, when there is one, is removed by moving the package proper to
// the front of the buffer; then the header is checked.
[[nodiscard]] int32_t pkg_strip_envelope(uint8_t* data, size_t* size);
// The same checks without moving anything: where the package proper starts in `data` (0 without an envelope).
[[nodiscard]] int32_t pkg_proper_start(const uint8_t* data, size_t size, size_t* start);

[[nodiscard]] int32_t qrelnvmGetPkgHeader(const uint8_t* pkg, size_t len, pkg_header* out);
[[nodiscard]] int32_t qrelnvmGetPkgChecksum(const uint8_t* pkg, size_t len, uint8_t* out4);
[[nodiscard]] int32_t qrelnvmGetManifest(const uint8_t* pkg, size_t len, manifest_header* out);
[[nodiscard]] int32_t qrelnvmGetPkgItemCount(const uint8_t* pkg, size_t len, uint32_t* count);
[[nodiscard]]
int32_t qrelnvmReadPkgItems(const uint8_t* pkg, size_t len, uint32_t first, uint32_t count, manifest_item* out);
[[nodiscard]] int32_t qrelnvmGetPkgItems(const uint8_t* pkg, size_t len, uint32_t count, manifest_item* out);
[[nodiscard]]
int32_t qrelnvmFindPkgItem(const uint8_t* pkg, size_t len, uint32_t type, uint32_t ordinal, uint32_t extension,
                           manifest_item* out);

// Property lookups. In package mode (buf starts with a valid header) the search runs over bytes 12 .. P - 1;
// otherwise over the bare stream at buf + offset, length bytes.
[[nodiscard]]
int32_t qrelnvmFindProp(const uint8_t* buf, size_t offset, size_t length, uint32_t type, size_t* value_offset);
[[nodiscard]]
int32_t qrelnvmGetPropAt(const uint8_t* buf, size_t offset, size_t length, uint32_t type, void* out, size_t room);
[[nodiscard]] int32_t qrelnvmGetProp(const uint8_t* pkg, size_t len, uint32_t type, void* out, size_t room);
[[nodiscard]] int32_t qrelnvmGetPropPtr(const uint8_t* pkg, size_t len, uint32_t type, const uint8_t** out);
[[nodiscard]] int32_t qrelnvmGetPropStream(const uint8_t* pkg, size_t len, size_t room, uint8_t* out);
[[nodiscard]] int32_t qrelnvmGetPropStreamSize(const uint8_t* pkg, size_t len, uint32_t* size);
[[nodiscard]] int32_t qrelnvmListPropTypes(const uint8_t* stream, size_t len, uint8_t* types, size_t max);
[[nodiscard]] int32_t qrelnvmGetPropDataLength(const uint8_t* stream, size_t len);

const char* qrelnvmGetDirectiveName(uint32_t directive);
const char* qrelnvmGetDirectiveAbbrev(uint32_t directive);

// Whether the record's data (location, data length) lie within the package; callers that hand item data to the
// version readers or printers test this first.
bool pkg_item_in_bounds(size_t len, const manifest_item& item);
