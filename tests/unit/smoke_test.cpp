#include <gtest/gtest.h>

#include "image/status_codes.h"

TEST(StatusCodes, NamesSuccess) { EXPECT_STREQ(retval_name(0), "SUCCESS"); }
