/*
 * Checks translation in both directions on one part's shared translator, with names that must be
 * refused.
 */
#include <gtest/gtest.h>

#include "siteplaces/siteplaces.h"

namespace
{
TEST(SitePlaces, TranslatesIndexNamesAndRegisteredNames)
{
    EXPECT_EQ(dloc_get_translator(DEV_PART_INVALID), nullptr);
    DLOC_TRANSLATOR *t = dloc_get_translator(DEV_PART_DRV16F672C6);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(dloc_get_translator(DEV_PART_DRV16F672C6), t);
    uint32_t index = 99;
    EXPECT_TRUE(t->translate("LOC_12", index));
    EXPECT_EQ(index, 12u);
    // The last name has eleven digits, over the limit of nine; "loc_3" fails on letter case.
    for (const char *bad : {"LOC_", "LOC_1x", "loc_3", "", "LOC_12345678901"})
    {
        // Set again for each name, so a refused name that wrote the index would show.
        index = 99;
        EXPECT_FALSE(t->translate(bad, index)) << bad;
        EXPECT_EQ(index, 99u);
    }
    // The name stays registered after the test, since the translator is kept.
    t->add_name("LAB_X3_Y4", 40);
    EXPECT_TRUE(t->translate("LAB_X3_Y4", index));
    EXPECT_EQ(index, 40u);
    // Back from an index: the registered name, else the index form; both
    // translate back to the index.
    EXPECT_EQ(t->get_location_name(40), "LAB_X3_Y4");
    EXPECT_EQ(t->get_location_name(41), "LOC_41");
    EXPECT_TRUE(t->translate(t->get_location_name(41), index));
    EXPECT_EQ(index, 41u);
}
} // namespace
