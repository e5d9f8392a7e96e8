/*
 * Walks the shared state through one fixed sequence, with a reset at both ends so that its
 * switches and counts do not reach other tests.
 */
#include <gtest/gtest.h>

#include "placeroute/fdrgn_bbic_state.h"

TEST(FdrgnBbicState, ActiveOnlyWhenEnabledUntilEmptied)
{
    fdrgn_bbic_reset();
    EXPECT_TRUE(fdrgn_bbic_initialize(KHD_SNAPSHOT::SYNTHESIZED, true, false, DEV_FAMILY_DROVENAL));
    EXPECT_FALSE(fdrgn_bbic_is_active());
    fdrgn_bbic_set_enabled(true);
    EXPECT_TRUE(fdrgn_bbic_initialize(KHD_SNAPSHOT::SYNTHESIZED, true, false, DEV_FAMILY_DROVENAL));
    EXPECT_TRUE(fdrgn_bbic_is_active());
    fdrgn_bbic_restore_state();
    EXPECT_EQ(fdrgn_bbic_get_restore_count(), 1);
    fdrgn_bbic_empty_state();
    EXPECT_FALSE(fdrgn_bbic_is_active());
    fdrgn_bbic_set_initialize_fails(true);
    EXPECT_FALSE(fdrgn_bbic_initialize(KHD_SNAPSHOT::PLANNED, true, false, DEV_FAMILY_DROVENAL));
    // Counts every attempt: the one made while disabled, the enabled one and the failed one.
    EXPECT_EQ(fdrgn_bbic_get_initialize_count(), 3);
    fdrgn_bbic_reset();
}
