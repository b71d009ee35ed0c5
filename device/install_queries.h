// The two device information reads the installer needs: the active package version of the NVM and the firmware
// version query that tells whether a function's firmware answers again after a reset.
#pragma once

#include <cstddef>
#include <cstdint>

// CoredumpVerGet on the function; on success logs the function id and the valid byte at offset 175. The driver's
// error unchanged when the method fails, -41 when its answer cannot be read, -28 when the answer is too short.
int32_t qrel_nvm_check_fid_ver_get(const char* adapter, uint32_t domain, uint32_t bus, uint32_t device,
                                   uint32_t function_id);
// HLVN_NVRAMPackage.Version in UTF-8 (at most capacity - 1 bytes); -41 when unreadable, -1 when it converts to
// nothing (empty or invalid text).
int32_t qrel_nvm_get_pkg_version(const char* adapter, char* text, size_t capacity);
