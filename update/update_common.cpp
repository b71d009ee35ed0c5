#include "update/update_common.h"

#include <cctype>
#include <cstring>
#include <vector>

#include "device/nvm_methods.h"
#include "device/platform_services.h"
#include "device/selection.h"

bool same_text_any_case(const char* a, const char* b) {
    for (; *a != '\0' && *b != '\0'; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
    return *a == *b;
}

bool is_pci_only_adapter(const char* device) { return std::strstr(device, PCI_DEVICE_MARKER) != nullptr; }

int32_t write_install_log_text(const char* device, const std::string& text) {
    if (is_pci_only_adapter(device)) return qrel_nvm_unsupported_op(device);
    size_t length = (text.size() + 3) / 4 * 4;
    // The rounding never runs past the item's room when the text itself fits.
    nvm_dir_entry entry{};
    if (qrel_nvm_find_dir_entry(device, NVM_TYPE_PKGLOG, 0, 0, &entry) >= 0 && length > entry.length &&
        text.size() <= entry.length)
        length = entry.length;
    std::vector<uint8_t> data(length, 0);
    if (!text.empty()) std::memcpy(data.data(), text.data(), text.size());
    return qrel_nvm_write_item(device, NVM_TYPE_PKGLOG, 0, 0, 0, data.data(), static_cast<uint32_t>(data.size()));
}
