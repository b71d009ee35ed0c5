// Whether a package applies to an adapter, what it requires, and the full soundness check of a package.
#pragma once

#include <cstddef>
#include <cstdint>

// identity: PCI vendor id (unused), device id, subsystem vendor id, subsystem id; 0xFFFF is an unknown subsystem
// value. chip_revision -1: unknown.
[[nodiscard]]
int32_t qrelnvmCheckPkgDevice(const uint8_t* pkg, size_t len, const uint16_t identity[4], int32_t chip_revision);
bool qrelnvmCheckRequiredPkg(const uint8_t* pkg, size_t len, const char* installed, char* out_copy, size_t room);
bool qrelnvmIsLivePatchPkg(const uint8_t* pkg, size_t len);
bool qrelnvmRequiresOnboardCfg(const uint8_t* pkg, size_t len);
[[nodiscard]] int32_t qrelnvmVerifyPkg(const uint8_t* pkg, size_t len, int32_t* item_index);
