// The bytes of a VT_ARRAY|VT_UI1 value: its SAFEARRAY checked to be one dimension of one-byte VT_UI1 elements
// before they are read, in one copy.
#pragma once

#include "platform/wmi.h"

struct tagSAFEARRAY;

namespace platform {
namespace wmi {

// S_OK with the array's lower bound and elements; WBEM_E_TYPE_MISMATCH for a missing array, another element
// type or size, or another number of dimensions; WBEM_E_FAILED when its bounds or data cannot be read.
hresult safe_array_bytes(tagSAFEARRAY* array, SafeArray& out);

}  // namespace wmi
}  // namespace platform
