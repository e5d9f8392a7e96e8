/*
 * Checks that user bank numbers become names ending in A, and 0 an empty name.
 */
#include <gtest/gtest.h>

#include "siliconutils/siliconutils.h"

TEST(SiliconutilsBanks, UserBankNames)
{
    EXPECT_EQ(CUT_DEV_RESOURCE_UTIL::get_user_io_bank_name(3), "3A");
    EXPECT_EQ(CUT_DEV_RESOURCE_UTIL::get_user_io_bank_name(12), "12A");
    EXPECT_EQ(CUT_DEV_RESOURCE_UTIL::get_user_io_bank_name(0), "");
}
