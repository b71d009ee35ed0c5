// The per-item check and dump of verify and view: one installed item read whole, then checked (its identity,
// its image, 0xFF in the room after its data) or its contents printed.
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "device/nvm_methods.h"
#include "common/byte_order.h"
#include "device/platform_services.h"
#include "device/selection.h"
#include "frontend/nvm_commands.h"
#include "image/image_check.h"
#include "image/package_display.h"
#include "image/status_codes.h"
#include "image/vpd.h"

namespace {

constexpr uint8_t FILL_VALUE = 0xFF;
constexpr uint32_t VPD_VERSION_SIZE = 4;

// Items whose room after the data holds working state rather than erased flash.
bool is_fill_exempt(uint16_t type) {
    switch (type) {
        case NVM_TYPE_UPDATE:
        case NVM_TYPE_CFGJOURNAL:
        case NVM_TYPE_SYSTEMCFG:
        case NVM_TYPE_FACTORYCFG:
        case NVM_TYPE_QOSPROFILES:
        case NVM_TYPE_CRASHDMPDATA:
        case NVM_TYPE_ONBOARDCFG:
            return true;
        default: return false;
    }
}

}  // namespace

int32_t read_whole_item(const char* adapter, uint32_t index, uint8_t* buffer, uint32_t length) {
    std::memset(buffer, 0, length);
    if (is_pci_only_adapter(adapter)) return qrel_nvm_unsupported_op(adapter);
    uint32_t received = length;
    const int32_t status = qrelnvmGetItem(adapter, index, 0, buffer, received);
    if (status != 0) return status;
    // Bytes that never arrived are not item data.
    return received < length ? HVCRETVAL_INVALID_DATA_LENGTH : 0;
}

int32_t qrelnvm_check_item_fill(const char* adapter, uint32_t index, const nvm_dir_entry* row,
                                const cli_option_block& block) {
    if (is_fill_exempt(row->type)) return 0;
    const int32_t found = qrel_nvm_find_dir_entry(adapter, row->type, row->ordinal, row->ext, nullptr);
    if (found < 0) return found;
    if (static_cast<uint32_t>(found) != index) return HVCRETVAL_DUPLICATE_ITEM;
    if (row->length == 0) return HVCRETVAL_ZERO_LENGTH_ITEM;
    // An entry that claims more data than its room is refused before anything is read.
    if (row->data_length > row->length) return HVCRETVAL_INVALID_DATA_LENGTH;
    std::vector<uint8_t> buffer;
    try {
        buffer.resize(row->length);
    } catch (const std::bad_alloc&) {
        return HVCRETVAL_MALLOC_FAILURE;
    }
    const int32_t status = read_whole_item(adapter, index, buffer.data(), row->length);
    if (status != 0) {
        if (block.debug)
            std::fprintf(stderr, "qrelnvmGetItem(%u, %p, %u) returned %d\n", index, static_cast<void*>(buffer.data()),
                         row->length, status);
        return status;
    }
    const int32_t verified = qrelnvmVerifyItem(row, buffer.data());
    if (verified != 0) return verified;
    for (uint32_t offset = row->data_length; offset < row->length; ++offset) {
        if (buffer[offset] == FILL_VALUE) continue;
        std::printf("Unused byte at offset %08X contains value: 0x%02X (should be 0x%02X)\n", offset, buffer[offset],
                    FILL_VALUE);
        return HVCRETVAL_UNEXPECTED_DATA;
    }
    return 0;
}

int32_t qrelnvm_dump_item(const char* adapter, uint32_t index, const nvm_dir_entry* row,
                          const cli_option_block& block) {
    if (row->data_length == 0) return 0;
    const bool header_signed = is_header_signed_type(row->type);
    if (!header_signed && row->type != NVM_TYPE_PKGLOG && row->type != NVM_TYPE_VPD) return 0;
    const uint32_t size = header_signed ? row->length : row->data_length;
    std::vector<uint8_t> buffer;
    try {
        buffer.resize(size);
    } catch (const std::bad_alloc&) {
        return HVCRETVAL_MALLOC_FAILURE;
    }
    const int32_t status = read_whole_item(adapter, index, buffer.data(), size);
    if (status != 0) {
        if (block.debug) {
            if (row->type == NVM_TYPE_VPD)
                std::fprintf(stderr, "qrelnvmGetItem(%u, %u) returned %d\n", index, size, status);
            else
                std::fprintf(stderr, "qrelnvmGetItem(%u, %p, %u) returned %d\n", index,
                             static_cast<void*>(buffer.data()), size, status);
        }
        return status;
    }
    if (header_signed) return qrelnvmDumpBinHeader(buffer.data(), size);
    if (row->type == NVM_TYPE_PKGLOG) {
        std::printf("%.*s", static_cast<int>(size), reinterpret_cast<const char*>(buffer.data()));
        return 0;
    }
    // VPD: a version word, then the resources. An item too short for the word shows nothing.
    if (size < VPD_VERSION_SIZE) return 0;
    if (block.verbosity > 1 || block.verbosity < 0) {
        const uint32_t version = le32_at(buffer.data());
        std::printf("VPD Image Version: %x\n", version);
    }
    dump_vpd_resources(buffer.data() + VPD_VERSION_SIZE, size - VPD_VERSION_SIZE,
                       static_cast<uint32_t>(block.verbosity), stdout);
    return 0;
}
