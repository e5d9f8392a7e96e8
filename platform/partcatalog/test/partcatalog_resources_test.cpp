// Resource counts: the table's HPS cores, unknown parts and kinds, and
// changes that hold until cleared.
#include <gtest/gtest.h>

#include "partcatalog/dev_device.h"
#include "partcatalog/partcatalog_resources.h"

// The manager is held as a const reference for the whole test while the changes go through free
// functions, so the later lookups show that a change reaches a reference taken before it.
TEST(PartcatalogResources, CpuCoresFromTheTableAndTheirChanges)
{
    const DEV_PART_MANAGER &parts = DEV_PART_MANAGER::get();
    struct ROW
    {
        DEV_PART_ENUM part;
        int resource;
        int count;
    };
    // A count of 0 and one of -1 differ: 0 is a known part without cores, -1 says that the part
    // or, as with kind 31, the resource is unknown.
    const ROW rows[] = {
        {DEV_PART_SRN110F1517C2, DEV_RESOURCE_CPU_CORE, 1},
        {DEV_PART_PLH040F1152C1, DEV_RESOURCE_CPU_CORE, 1},
        {DEV_PART_SRN270F1932E2, DEV_RESOURCE_CPU_CORE, 0},
        {DEV_PART_DRV45F1152I5, DEV_RESOURCE_CPU_CORE, 0},
        {DEV_PART_INVALID, DEV_RESOURCE_CPU_CORE, -1},
        {DEV_PART_PLH040F1152C1, 31, -1},
    };
    for (const ROW &row : rows)
        EXPECT_EQ(parts.get_device_resource_count_of(row.part, row.resource), row.count) << row.part;

    // The two changes go opposite ways, 1 to 0 and 0 to 4, so a changed count of 0 has to win over
    // the table and not pass for no change.
    dev_set_device_resource_count(DEV_PART_PLH040F1152C1, DEV_RESOURCE_CPU_CORE, 0);
    dev_set_device_resource_count(DEV_PART_SRN270F1932E2, DEV_RESOURCE_CPU_CORE, 4);
    EXPECT_EQ(parts.get_device_resource_count_of(DEV_PART_PLH040F1152C1, DEV_RESOURCE_CPU_CORE), 0);
    EXPECT_EQ(parts.get_device_resource_count_of(DEV_PART_SRN270F1932E2, DEV_RESOURCE_CPU_CORE), 4);
    dev_clear_resource_count_changes();
    EXPECT_EQ(parts.get_device_resource_count_of(DEV_PART_PLH040F1152C1, DEV_RESOURCE_CPU_CORE), 1);
    EXPECT_EQ(parts.get_device_resource_count_of(DEV_PART_SRN270F1932E2, DEV_RESOURCE_CPU_CORE), 0);
}

TEST(PartcatalogResources, ElementListGlobalIdsAndPlaceKinds)
{
    DEV_BASIC_INFO info(DEV_PART_DRV16F672C6);
    EXPECT_EQ(info.get_element_enums(), (std::vector<DEV_ELEMENT_ENUM>{DEV_ELEMENT_LE, DEV_ELEMENT_IO,
                                                                       DEV_ELEMENT_RAM_BLOCK, DEV_ELEMENT_LAB_LINE}));
    info.set_element(DEV_ELEMENT_DESC(static_cast<DEV_ELEMENT_ENUM>(500), DEV_DATA_ITEMS({{2, "Mux"}}, {}, {})));
    // Setting a kind that is already there adds no second entry: the list ends with five kinds, LE
    // still first and the new kind 500 last.
    info.set_element(DEV_ELEMENT_DESC(DEV_ELEMENT_LE, DEV_DATA_ITEMS({{2, "Cell"}}, {}, {})));
    EXPECT_EQ(info.get_element_enums(),
              (std::vector<DEV_ELEMENT_ENUM>{DEV_ELEMENT_LE, DEV_ELEMENT_IO, DEV_ELEMENT_RAM_BLOCK, DEV_ELEMENT_LAB_LINE,
                                             static_cast<DEV_ELEMENT_ENUM>(500)}));

    DEV_DIE_INFO die(4, 4);
    EXPECT_TRUE(die.is_global_id_enabled(3));
    die.set_global_id_enabled(3, false);
    EXPECT_FALSE(die.is_global_id_enabled(3));
    // Id 4 is asked as well, so switching off id 3 must not reach its neighbour.
    EXPECT_TRUE(die.is_global_id_enabled(4));
    die.set_global_id_enabled(3, true);
    EXPECT_TRUE(die.is_global_id_enabled(3));

    const int location = die.get_dygr_die_info()->get_place_info()->add_location(49, 1, 1);
    // A location just added has place kind 0 until one is set, whatever element it was added with.
    EXPECT_EQ(die.get_place_kind(location), 0);
    die.set_place_kind(location, 31);
    EXPECT_EQ(die.get_place_kind(location), 31);
}
