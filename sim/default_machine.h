// The built-in default machine.
#pragma once

#include "sim/builder.h"
