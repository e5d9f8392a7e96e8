/*
 * Pins the table of test device families: three rows in a fixed order, each with its family word
 * and a part that the part catalogue knows and places in that same family.
 */
#include <gtest/gtest.h>

#include "khd_test_sys.h"
#include "partcatalog/partcatalog.h"

TEST(KhdTestFamilies, ThreeFamiliesInOrderEachWithAPartOfItsOwnFamily)
{
    const auto &families = KHD_TEST::get_families();
    // Fatal, because the loop and the last three checks index the rows.
    ASSERT_EQ(families.size(), 3u);
    const struct
    {
        int family;
        const char *word;
    } expected[] = {{50, "drovenal"}, {48, "pellish"}, {28, "sarndel"}};
    for (size_t i = 0; i < families.size(); ++i)
    {
        EXPECT_EQ(families[i].family, expected[i].family) << i;
        EXPECT_EQ(families[i].family_word, expected[i].word) << i;
        ASSERT_TRUE(DEV_PART_MANAGER::get().is_known_part(families[i].part)) << i;
        EXPECT_EQ(DEV_PART_MANAGER::get().get_family_of(families[i].part), families[i].family) << i;
    }
    EXPECT_EQ(families[0].part, DEV_PART_DRV45F1152I5);
    EXPECT_EQ(families[1].part, DEV_PART_PLH040F1152C1);
    EXPECT_EQ(families[2].part, DEV_PART_SRN110F1517C2);
}
