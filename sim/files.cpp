#include "platform/files.h"

namespace platform {

const char* null_device_path() { return "/dev/null"; }

}  // namespace platform
