// The work a command does as soon as its word has passed the argument check, during the walk.
#pragma once

#include <cstdint>

#include "frontend/dispatch_run.h"

// Returns true when the walk goes on; false when the run ends with `exit_code`.
bool qrelnvm_early_work(dispatch_run& run, int32_t& exit_code);
