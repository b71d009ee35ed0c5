// Adapter discovery: fills the device records and the adapter table once per run.
#pragma once

#include <cstdint>

// Returns 0 when the enumeration completed (also when it found no adapter), else a discovery status.
int32_t qrel_nvm_discover_devices();
