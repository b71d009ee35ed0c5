// Device information read from the driver's properties and register methods.
#pragma once

#include <cstdint>

// HLVN_DeviceInfo.secure_mode_enabled: 0 or -41.
int32_t qrel_nvm_get_secure_mode(const char* adapter, bool& enabled);
