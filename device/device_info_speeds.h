// The PHY speeds the adapter's firmware supports.
#pragma once

#include <cstdint>

// HLVN_PhyConfig SupportedSpeeds and SupportedPam4Speeds, the low 16 bits of each: 0 or -41.
int32_t qrel_nvm_get_supported_speeds(const char* adapter, uint16_t& speeds, uint16_t& pam4_speeds);
