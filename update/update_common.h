// Small pieces the update code shares: the loaded package, a comparison without regard to case, the test for an
// adapter reached only over PCI, and the write of the install log's text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "image/loaded_package.h"

// Whether the two texts are equal when letters are compared without regard to case.
bool same_text_any_case(const char* a, const char* b);

// An adapter name that stands for a PCI function without the driver's interface.
bool is_pci_only_adapter(const char* device);

// Writes `text` as the install log (type 1), its length rounded up to a multiple of 4 with NUL bytes; the old
// data after it is cleared. On an adapter reached only over PCI the unsupported answer.
[[nodiscard]] int32_t write_install_log_text(const char* device, const std::string& text);
