// Transceiver tiles of the devices and the encryption trait of parts.
#include <gtest/gtest.h>

#include "partcatalog/partcatalog.h"
#include "partcatalog/partcatalog_sdm_traits.h"
#include "partcatalog/partcatalog_vantel.h"

TEST(PartcatalogVantel, TileTypesByUidAndOverrides)
{
    const DEV_PART_MANAGER &parts = DEV_PART_MANAGER::get();
    struct ROW
    {
        DEV_PART_ENUM part;
        const char *uid;
        const char *type;
    };
    // Uids match without regard to case. The empty text is the answer for a uid without a tile, be
    // it on a device that has other tiles, such as HSSI_1_1 of the PLH040 part, or on the DRV45
    // part.
    const ROW rows[] = {
        {DEV_PART_PLH040F1152C1, "HSSI_0_0", "z1577b"}, {DEV_PART_PLH040F1152C1, "hssi_0_0", "z1577b"},
        {DEV_PART_PLH040F1152C1, "HSSI_2_0", "z1577bx"}, {DEV_PART_PLH040F1152C1, "HSSI_1_1", ""},
        {DEV_PART_SRN110F1517C2, "hssi_1_1", "z1429a"}, {DEV_PART_SRN110F1517C2, "hssi_2_0", ""},
        {DEV_PART_DRV45F1152I5, "hssi_0_0", ""},         {DEV_PART_PLH040F1152C1, "HSSI_3_0", ""},
    };
    for (const ROW &row : rows)
        EXPECT_EQ(parts.get_vantel_type(row.part, row.uid), row.type) << row.uid;
    // Changes are set on the device and read back through a part of it, here with the uid in the
    // other case.
    dev_set_vantel_type(DEV_DEVICE_PLH040, "HSSI_1_1", "z1577a");
    // An empty type is a change in its own right: it hides the table's z1577b and does not fall
    // back to it.
    dev_set_vantel_type(DEV_DEVICE_PLH040, "hssi_0_0", "");
    EXPECT_EQ(parts.get_vantel_type(DEV_PART_PLH040F1152C1, "hssi_1_1"), "z1577a");
    EXPECT_EQ(parts.get_vantel_type(DEV_PART_PLH040F1152C1, "hssi_0_0"), "");
    dev_clear_vantel_changes();
    EXPECT_EQ(parts.get_vantel_type(DEV_PART_PLH040F1152C1, "hssi_0_0"), "z1577b");
    // Both types are those the table gives HSSI_0_0 and HSSI_2_0 of this device.
    EXPECT_EQ(dev_get_x16_only_vantel_types(DEV_DEVICE_PLH040), (std::vector<std::string>{"z1577b", "z1577bx"}));
    EXPECT_TRUE(dev_get_x16_only_vantel_types(DEV_DEVICE_SRN110).empty());
}

TEST(PartcatalogVantel, EncryptionTraitOfParts)
{
    const DEV_PART_MANAGER &parts = DEV_PART_MANAGER::get();
    EXPECT_TRUE(parts.test_part_trait_of(DEV_PART_PLH040F1152C1, DEV_PART_TRAIT_ENCRYPTION));
    EXPECT_TRUE(parts.test_part_trait_of(DEV_PART_SRN270F1932E2, DEV_PART_TRAIT_ENCRYPTION));
    EXPECT_FALSE(parts.test_part_trait_of(DEV_PART_SRN110F1517C2, DEV_PART_TRAIT_ENCRYPTION));
}
