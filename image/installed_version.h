// The version text of an item installed on an adapter, read through the device layer.
#pragma once

#include <cstddef>
#include <cstdint>

// Finds the item in the adapter's directory, reads the part of it that holds the version and formats it into
// `out` (cleared first). 0, -62 (the type has no version here), the directory's or the read's fault (-80 absent,
// -59 on an adapter reached only over PCI), -85 / -86 / -28 for an item too short, -3, or a version fault.
[[nodiscard]] int32_t qrelnvmReadItemVersion(const char* adapter, uint32_t type, uint32_t ordinal, uint32_t extension,
                               uint32_t which, char* out, size_t size);
