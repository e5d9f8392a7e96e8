/*
 * Checks the JTAG and programming-file ids of one part with a second tap and one without, looked
 * up by name.
 */
#include <gtest/gtest.h>

#include "partcatalog/partcatalog_jtag.h"

TEST(PartcatalogJtag, IdsAndPofIdsFollowTheFamily)
{
    const DEV_PART_MANAGER &parts = DEV_PART_MANAGER::get();
    const DEV_PART_ENUM pellish = parts.get_part_enum_by_string("PLH040F1152C1");
    const DEV_PART_ENUM drovenal = parts.get_part_enum_by_string("DRV45F1152I5");
    ASSERT_NE(pellish, DEV_PART_INVALID);
    ASSERT_NE(drovenal, DEV_PART_INVALID);
    const std::vector<std::string> soc = dev_part_get_device_jtag_id(parts, pellish);
    // Must be an ASSERT, since soc[1] is read next.
    ASSERT_EQ(soc.size(), 2u);
    EXPECT_EQ(soc[1], "0x4BA00477");
    EXPECT_EQ(soc[0].size(), 10u);
    // The low 12 bits are 0x0DD whatever the device, so they form the last three digits.
    EXPECT_EQ(soc[0].substr(soc[0].size() - 3), "0DD");
    EXPECT_EQ(dev_part_get_device_jtag_id(parts, drovenal).size(), 1u);
    // The ids differ through the device number in bits 12 to 23.
    EXPECT_NE(dev_part_get_device_jtag_id(parts, drovenal)[0], soc[0]);
    EXPECT_TRUE(dev_part_get_device_jtag_id(parts, DEV_PART_GENERIC).empty());
    EXPECT_EQ(dev_part_get_pof_id_of(parts, pellish), 4);
    EXPECT_EQ(dev_part_get_pof_id_of(parts, drovenal), 2);
    EXPECT_EQ(dev_part_get_pof_id_of(parts, DEV_PART_INVALID), 0);
}
