// The property types of a package's property stream that the listings and the backup read and write.
#pragma once

#include <cstdint>

enum package_property : uint32_t {
    PROP_DESCRIPTION = 1,
    PROP_DEVICE_IDS = 2,
    PROP_CREATED_BY = 5,
    PROP_CREATED_ON = 6,
    PROP_UPDATED_ON = 8,
    PROP_PACKAGE_VERSION = 9,
    PROP_SUBSYS_VENDOR_ID = 10,
    PROP_SUBSYS_ID = 11,
    PROP_CREATED_WITH = 12,
};
