#include "device/discovery.h"

// Until the device layer lands, the machine has no adapters.
int32_t qrel_nvm_discover_devices() { return 0; }
