// Host file facilities on Windows.
#include "platform/files.h"

namespace platform {

const char* null_device_path() { return "NUL"; }

}  // namespace platform
