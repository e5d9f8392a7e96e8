// Resource counts: the table's HPS cores, unknown parts and kinds, and
// changes that hold until cleared.
#include <gtest/gtest.h>

#include "partcatalog/partcatalog_resources.h"

TEST(PartcatalogResources, CpuCoresFromTheTableAndTheirChanges)
{
    const DEV_PART_MANAGER &parts = DEV_PART_MANAGER::get();
    struct ROW
    {
        DEV_PART_ENUM part;
        int resource;
        int count;
    };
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

    dev_set_device_resource_count(DEV_PART_PLH040F1152C1, DEV_RESOURCE_CPU_CORE, 0);
    dev_set_device_resource_count(DEV_PART_SRN270F1932E2, DEV_RESOURCE_CPU_CORE, 4);
    EXPECT_EQ(parts.get_device_resource_count_of(DEV_PART_PLH040F1152C1, DEV_RESOURCE_CPU_CORE), 0);
    EXPECT_EQ(parts.get_device_resource_count_of(DEV_PART_SRN270F1932E2, DEV_RESOURCE_CPU_CORE), 4);
    dev_clear_resource_count_changes();
    EXPECT_EQ(parts.get_device_resource_count_of(DEV_PART_PLH040F1152C1, DEV_RESOURCE_CPU_CORE), 1);
    EXPECT_EQ(parts.get_device_resource_count_of(DEV_PART_SRN270F1932E2, DEV_RESOURCE_CPU_CORE), 0);
}
