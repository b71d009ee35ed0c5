// The package builder's JSON description of an output file (see tools/qrelnvm_pkgbuild.cpp for the format).
#pragma once

#include <nlohmann/json.hpp>

#include "pkgkit/crypto.h"

namespace pkgkit {

// Builds the bytes a description names; throws std::runtime_error on a description it cannot read.
bytes build_from_description(const nlohmann::json& desc);

}  // namespace pkgkit
