// Sectors and placed instances of a configured device, and their stored form.
#include <gtest/gtest.h>

#include <memory>

#include "blocksettings/blocksettings.h"

TEST(DbcmSectors, InstancesFindTheirSectorAndAreStored)
{
    auto manager = std::make_shared<DBCM_DB_MANAGER>("lib");
    DBCM_DEVICE *dev = manager->create_chip(DEV_PART_SRN110F1517C2)->get_device();
    // The space and the line break in the name test that the stored form goes by text length and
    // not by separators.
    const int core = dev->add_sector("CORE 3_4\n");
    EXPECT_EQ(dev->add_instance("lab", 3, 4, 0, core), 0);
    // Sector -1 means that the instance lies in no sector and is accepted, whereas 7 names a
    // sector that does not exist and is refused.
    EXPECT_EQ(dev->add_instance("loose", 5, 6, 1, -1), 1);
    EXPECT_EQ(dev->add_instance("bad", 1, 1, 0, 7), -1);
    EXPECT_TRUE(dev->instance_exists(3, 4, 0));
    EXPECT_FALSE(dev->instance_exists(3, 4, 1));
    EXPECT_EQ(*dev->get_sector_of(*dev->get_intent_instance(3, 4, 0, -1)), "CORE 3_4\n");
    EXPECT_EQ(dev->get_sector_of(*dev->get_intent_instance(1)), nullptr);
    // The refused instance took no index, so 2 is already past the end.
    EXPECT_EQ(dev->get_intent_instance(2), nullptr);
    EXPECT_EQ(dev->get_intent_instance(-1), nullptr);

    std::string bytes;
    ASSERT_TRUE(DBCM_MODEL(manager).write_bytes(bytes));
    EXPECT_EQ(bytes.rfind("dbcm5 ", 0), 0u);
    DBCM_MODEL back;
    ASSERT_TRUE(back.read_bytes(bytes));
    EXPECT_TRUE(dbcm_managers_equal(*back.get_manager(), *manager));
    // The comparison sees the layout.
    back.get_manager()->get_chip(0)->get_device()->add_sector("CORE_0_0");
    EXPECT_FALSE(dbcm_managers_equal(*back.get_manager(), *manager));

    // The last two numbers of a chip line count its sectors and instances. In turn: an instance in
    // sector 3 of a chip without sectors, an announced sector that is missing, a name shorter than
    // its stated length, and an instance line that stops after two coordinates.
    for (const char *bad : {"dbcm3 3:lib 1\nchip 5 0 0 0 0 1\ninstance 1:a 1 1 0 3\n",
                            "dbcm3 3:lib 1\nchip 5 0 0 0 1 0\n", "dbcm3 3:lib 1\nchip 5 0 0 0 1 0\nsector 9:x\n",
                            "dbcm3 3:lib 1\nchip 5 0 0 0 0 1\ninstance 1:a 1 1\n"})
        EXPECT_FALSE(back.read_bytes(bad)) << bad;
}
