#include "image/installed_version.h"

#include <cstdlib>
#include <cstring>

#include "device/nvm_methods.h"
#include "device/platform_services.h"
#include "device/selection.h"
#include "image/item_version.h"
#include "image/status_codes.h"

int32_t qrelnvmReadItemVersion(const char* adapter, uint32_t type, uint32_t ordinal, uint32_t extension,
                               uint32_t which, char* out, size_t size) {
    if (size > 0) memset(out, 0, size);
    if (type != NVM_TYPE_PKGLOG && !is_firmware_image_type(type)) return HVCRETVAL_UNSUPPORTED_DETAIL;
    nvm_dir_entry entry{};
    int32_t index = qrel_nvm_find_dir_entry(adapter, uint16_t(type), uint16_t(ordinal), uint16_t(extension), &entry);
    if (index < 0) return index;
    uint32_t offset = 0, length = 0;
    int32_t status = item_version_read_span(entry, which, &offset, &length);
    if (status != HVCRETVAL_SUCCESS) return status;
    auto* bytes = static_cast<uint8_t*>(calloc(length ? length : 1, 1));
    if (!bytes) return HVCRETVAL_MALLOC_FAILURE;
    uint32_t received = length;
    if (is_pci_only_adapter(adapter))
        status = qrel_nvm_unsupported_op(adapter);
    else
        status = qrelnvmGetItem(adapter, uint32_t(index), offset, bytes, received);
    if (status == HVCRETVAL_SUCCESS) {
        uint8_t raw[RAW_VERSION_SIZE];
        size_t count = sizeof raw;
        uint32_t kind = 0;
        // Only the bytes the adapter sent are looked at.
        if (received > length) received = length;
        status = qrelnvmGetItemVersion(entry.type, bytes, received, which, raw, &count, &kind, entry.attr);
        if (status == HVCRETVAL_SUCCESS && size > 0) qrelnvmFormatVersion(raw, count, kind, out, size);
    }
    free(bytes);
    return status;
}
