// The BCM layout of a chip: typed sectors with their instances, instances
// with attributes and children, region sets.
#include <gtest/gtest.h>

#include "blocksettings/blocksettings.h"

namespace
{
KSYM bcm(const std::string &name)
{
    return KSYM::use(KSYM::use_namespace(BCM_NAMESPACE::name), name);
}
} // namespace

TEST(DbcmBcmLayout, SectorsKeepTypeNameAndInstancesOnce)
{
    DBCM_CHIP chip(DEV_PART_PLH040F1152C1);
    DBCM_DEVICE &device = *chip.get_device();
    const int plain = device.add_sector("CORE_1_2");
    const int hssi = device.add_sector("HSSI_0_0", "z1577b");
    EXPECT_TRUE(device.add_sector_instance(hssi, "b_inst"));
    EXPECT_TRUE(device.add_sector_instance(hssi, "a_inst"));
    EXPECT_TRUE(device.add_sector_instance(hssi, "b_inst"));
    EXPECT_FALSE(device.add_sector_instance(7, "x"));
    EXPECT_FALSE(device.add_sector_instance(-1, "x"));
    ASSERT_EQ(device.get_sector_count(), 2u);
    EXPECT_EQ(device.get_sectors(), (std::vector<std::string>{"CORE_1_2", "HSSI_0_0"}));
    EXPECT_TRUE(device.get_sector(static_cast<size_t>(plain))->type.is_null());
    EXPECT_EQ(device.get_sector(static_cast<size_t>(hssi))->type, bcm("z1577b"));
    EXPECT_EQ(device.get_sector(static_cast<size_t>(hssi))->name, bcm("HSSI_0_0"));
    EXPECT_EQ(device.get_sector(static_cast<size_t>(hssi))->instances, (std::vector<KSYM>{bcm("b_inst"), bcm("a_inst")}));
    EXPECT_EQ(device.get_sector(2), nullptr);
}

TEST(DbcmBcmLayout, InstancesHoldAttributesAndChildren)
{
    DBCM_CHIP chip(DEV_PART_PLH040F1152C1);
    EXPECT_EQ(chip.get_instance(bcm("tile")), nullptr);
    DBCM_INSTANCE *tile = chip.add_instance("tile");
    EXPECT_EQ(chip.add_instance("tile"), tile);
    EXPECT_EQ(chip.get_instance(bcm("tile")), tile);
    tile->set_attribute("is_active", "TRUE");
    EXPECT_TRUE(tile->get_intent()->is_valid_attribute(bcm("is_active")));
    EXPECT_FALSE(tile->get_intent()->is_valid_attribute(bcm("func_mode")));
    EXPECT_EQ(tile->get_symbol(bcm("is_active")), bcm("TRUE"));
    EXPECT_TRUE(tile->get_symbol(bcm("func_mode")).is_null());
    // Known to the intent without a value.
    tile->get_intent()->add_valid_attribute(bcm("topology"));
    EXPECT_TRUE(tile->get_intent()->is_valid_attribute(bcm("topology")));
    EXPECT_TRUE(tile->get_symbol(bcm("topology")).is_null());

    DBCM_INSTANCE *core = tile->add_child_instance("u_wrpcie_top")->add_child_instance("u_core16");
    EXPECT_TRUE(tile->has_child_instance(bcm("u_wrpcie_top")));
    EXPECT_FALSE(tile->has_child_instance(bcm("u_core16")));
    EXPECT_EQ(tile->get_child_instance(bcm("u_wrpcie_top"))->get_child_instance(bcm("u_core16")), core);
    EXPECT_EQ(core->get_name(), bcm("u_core16"));

    DBCM_CHIP other(DEV_PART_PLH040F1152C1);
    DBCM_INSTANCE *copy = other.add_instance("tile");
    copy->set_attribute("is_active", "TRUE");
    copy->get_intent()->add_valid_attribute(bcm("topology"));
    copy->add_child_instance("u_wrpcie_top")->add_child_instance("u_core16");
    EXPECT_TRUE(dbcm_instances_equal(*tile, *copy));
    core->set_attribute("func_mode", "ENABLE");
    EXPECT_FALSE(dbcm_instances_equal(*tile, *copy));
}

TEST(DbcmBcmLayout, RegionSetsByKind)
{
    DBCM_CHIP chip(DEV_PART_PLH040F1152C1);
    EXPECT_EQ(chip.get_regions(0), nullptr);
    chip.add_regions(2)->regions.push_back("other");
    EXPECT_EQ(chip.get_regions(0), nullptr);
    DBCM_REGIONS *pr = chip.add_regions(0);
    pr->regions.push_back("region_a");
    EXPECT_EQ(chip.add_regions(0), pr);
    ASSERT_NE(chip.get_regions(0), nullptr);
    EXPECT_EQ(chip.get_regions(0)->regions, (std::vector<std::string>{"region_a"}));
    EXPECT_EQ(chip.get_region_sets().size(), 2u);
}
