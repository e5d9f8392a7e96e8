// The BCM layout of a chip: typed sectors with their instances, instances
// with attributes and children, region sets.
#include <gtest/gtest.h>

#include <memory>

#include "blocksettings/blocksettings.h"

namespace
{
// Symbols stored by the layout come from plain strings such as "b_inst", so the expected values
// must be made in the same namespace to compare equal.
KSYM bcm(const std::string &name)
{
    return KSYM::use(KSYM::use_namespace(BCM_NAMESPACE::name), name);
}
} // namespace

// add_sector returns the index that the later calls take, so a sector is addressed by its position
// in the order of adding and not by its name.
TEST(DbcmBcmLayout, SectorsKeepTypeNameAndInstancesOnce)
{
    DBCM_CHIP chip(DEV_PART_PLH040F1152C1);
    DBCM_DEVICE &device = *chip.get_device();
    const int plain = device.add_sector("CORE_1_2");
    const int hssi = device.add_sector("HSSI_0_0", "z1577b");
    EXPECT_TRUE(device.add_sector_instance(hssi, "b_inst"));
    EXPECT_TRUE(device.add_sector_instance(hssi, "a_inst"));
    // A repeated name still returns true but adds nothing: the result says that the sector has the
    // instance, not that it was new. The list checked below therefore has two entries, in order of
    // first adding and not sorted.
    EXPECT_TRUE(device.add_sector_instance(hssi, "b_inst"));
    // Neither 7 nor -1 is the index of a sector. The calls fail without creating one, which the
    // count of 2 below confirms.
    EXPECT_FALSE(device.add_sector_instance(7, "x"));
    EXPECT_FALSE(device.add_sector_instance(-1, "x"));
    ASSERT_EQ(device.get_sector_count(), 2u);
    EXPECT_EQ(device.get_sectors(), (std::vector<std::string>{"CORE_1_2", "HSSI_0_0"}));
    // A sector added without a type has a null type symbol, so readers must test is_null() before
    // using the type.
    EXPECT_TRUE(device.get_sector(static_cast<size_t>(plain))->type.is_null());
    EXPECT_EQ(device.get_sector(static_cast<size_t>(hssi))->type, bcm("z1577b"));
    EXPECT_EQ(device.get_sector(static_cast<size_t>(hssi))->name, bcm("HSSI_0_0"));
    EXPECT_EQ(device.get_sector(static_cast<size_t>(hssi))->instances, (std::vector<KSYM>{bcm("b_inst"), bcm("a_inst")}));
    // Index 2 is one past the last sector. The lookup answers with null, so callers must check
    // before dereferencing, while the lines above use indexes known to exist.
    EXPECT_EQ(device.get_sector(2), nullptr);
}

// Instances form a tree of named nodes. Each node has an intent, which knows the valid attribute
// names, and separately the values that were set.
TEST(DbcmBcmLayout, InstancesHoldAttributesAndChildren)
{
    DBCM_CHIP chip(DEV_PART_PLH040F1152C1);
    EXPECT_EQ(chip.get_instance(bcm("tile")), nullptr);
    DBCM_INSTANCE *tile = chip.add_instance("tile");
    // Adding a name that exists returns the same object, so add_instance also serves as a lookup
    // that never loses earlier settings.
    EXPECT_EQ(chip.add_instance("tile"), tile);
    EXPECT_EQ(chip.get_instance(bcm("tile")), tile);
    tile->set_attribute("is_active", "TRUE");
    // Setting a value also makes the attribute valid in the intent, without a separate
    // add_valid_attribute. A name that was never set or added, such as func_mode, stays invalid
    // and reads as a null symbol.
    EXPECT_TRUE(tile->get_intent()->is_valid_attribute(bcm("is_active")));
    EXPECT_FALSE(tile->get_intent()->is_valid_attribute(bcm("func_mode")));
    EXPECT_EQ(tile->get_symbol(bcm("is_active")), bcm("TRUE"));
    EXPECT_TRUE(tile->get_symbol(bcm("func_mode")).is_null());
    // Known to the intent without a value.
    tile->get_intent()->add_valid_attribute(bcm("topology"));
    // Validity and value are separate facts: topology is now valid but still reads as null, so a
    // null symbol alone does not tell whether the attribute is known.
    EXPECT_TRUE(tile->get_intent()->is_valid_attribute(bcm("topology")));
    EXPECT_TRUE(tile->get_symbol(bcm("topology")).is_null());

    // add_child_instance returns the new child and not its parent, so the chain goes one level
    // down with each call and core points to the grandchild u_core16.
    DBCM_INSTANCE *core = tile->add_child_instance("u_wrpcie_top")->add_child_instance("u_core16");
    EXPECT_TRUE(tile->has_child_instance(bcm("u_wrpcie_top")));
    // The child lookup covers direct children only. A deeper node has to be reached level by
    // level, as the next line does.
    EXPECT_FALSE(tile->has_child_instance(bcm("u_core16")));
    EXPECT_EQ(tile->get_child_instance(bcm("u_wrpcie_top"))->get_child_instance(bcm("u_core16")), core);
    EXPECT_EQ(core->get_name(), bcm("u_core16"));

    // The second chip builds the same tree from separate objects, so the two can only be equal by
    // content. The attribute without a value is repeated too, to keep both intents alike.
    DBCM_CHIP other(DEV_PART_PLH040F1152C1);
    DBCM_INSTANCE *copy = other.add_instance("tile");
    copy->set_attribute("is_active", "TRUE");
    copy->get_intent()->add_valid_attribute(bcm("topology"));
    copy->add_child_instance("u_wrpcie_top")->add_child_instance("u_core16");
    EXPECT_TRUE(dbcm_instances_equal(*tile, *copy));
    // The change is made two levels below tile, so the comparison has to descend through the
    // children to notice it.
    core->set_attribute("func_mode", "ENABLE");
    EXPECT_FALSE(dbcm_instances_equal(*tile, *copy));
}

// A region set is found by its kind number. add_regions creates the set on the first call for a
// kind and returns the same one afterwards.
TEST(DbcmBcmLayout, RegionSetsByKind)
{
    DBCM_CHIP chip(DEV_PART_PLH040F1152C1);
    EXPECT_EQ(chip.get_regions(0), nullptr);
    // Kind 2 is added first on purpose: if the lookup went by position, get_regions(0) would find
    // this set instead of null.
    chip.add_regions(2)->regions.push_back("other");
    EXPECT_EQ(chip.get_regions(0), nullptr);
    DBCM_REGIONS *pr = chip.add_regions(0);
    pr->regions.push_back("region_a");
    EXPECT_EQ(chip.add_regions(0), pr);
    ASSERT_NE(chip.get_regions(0), nullptr);
    EXPECT_EQ(chip.get_regions(0)->regions, (std::vector<std::string>{"region_a"}));
    // Kinds 2 and 0 make two sets; the second add_regions(0) added none.
    EXPECT_EQ(chip.get_region_sets().size(), 2u);
}

// The layout is written to text, read into a second model and compared. The copy is then changed
// in one place at a time, because a comparison that overlooked a part would let the first check
// pass even if that part were lost.
TEST(DbcmBcmLayout, TheStoredFormKeepsTheLayout)
{
    auto manager = std::make_shared<DBCM_DB_MANAGER>("lib");
    DBCM_CHIP *chip = manager->create_chip(DEV_PART_PLH040F1152C1);
    DBCM_DEVICE *device = chip->get_device();
    device->add_sector("CORE_1_1");
    const int hssi = device->add_sector("HSSI_0_0", "z1577b");
    // The names contain a space, a colon and, in the regions below, a line break. Texts are stored
    // behind their length, as in "3:lib", so such characters must not be taken for separators.
    device->add_sector_instance(hssi, "tile b");
    device->add_sector_instance(hssi, "tile:a");
    DBCM_INSTANCE *tile = chip->add_instance("tile b");
    tile->set_attribute("is_active", "TRUE");
    // This attribute is valid but has no value, a state that the stored form has to keep apart
    // from an unknown attribute.
    tile->get_intent()->add_valid_attribute(bcm("topology"));
    DBCM_INSTANCE *top = tile->add_child_instance("u_wrpcie_top");
    top->add_child_instance("u_core16")->set_attribute("func_mode", "ENABLE");
    // A second branch under the same instance makes the reader come back up from u_core16 before
    // it goes down again to pma_top_3.
    tile->add_child_instance("u_wrphy_top")->add_child_instance("pma_top_3")->set_attribute("topology", "PCIE_X8");
    chip->add_instance("tile:a")->set_attribute("is_active", "FALSE");
    chip->add_regions(0)->regions = {"r 1", "r\n2"};
    // A set without regions is still a set and has to survive the round trip.
    chip->add_regions(3);

    std::string bytes;
    ASSERT_TRUE(DBCM_MODEL(manager).write_bytes(bytes));
    DBCM_MODEL back;
    ASSERT_TRUE(back.read_bytes(bytes)) << bytes;
    EXPECT_TRUE(dbcm_managers_equal(*back.get_manager(), *manager));
    // The comparison sees every part of the layout.
    back.get_manager()->get_chip(0)->get_instance(bcm("tile b"))->get_child_instance(bcm("u_wrpcie_top"))
        ->add_child_instance("extra");
    EXPECT_FALSE(dbcm_managers_equal(*back.get_manager(), *manager));
    // Reading again replaces the changed content with the stored one, so the next check fails to
    // match because of the regions alone and not because of the extra child.
    ASSERT_TRUE(back.read_bytes(bytes));
    back.get_manager()->get_chip(0)->add_regions(0)->regions.pop_back();
    EXPECT_FALSE(dbcm_managers_equal(*back.get_manager(), *manager));

    // In turn: a first node numbered 1 where a top instance has 0, a text that ends before its
    // regions line, region set 0 given twice, and a sector line in the older, shorter shape under
    // the dbcm4 header.
    for (const char *bad : {
             "dbcm4 3:lib 1\nchip 8 0 0 0 0 0\nbcm 1\nnode 1 1:a 0 0\nregions 0\n",
             "dbcm4 3:lib 1\nchip 8 0 0 0 0 0\nbcm 1\nnode 0 1:a 0 0\n",
             "dbcm4 3:lib 1\nchip 8 0 0 0 0 0\nbcm 0\nregions 2\nregion 0 0\nregion 0 0\n",
             "dbcm4 3:lib 1\nchip 8 0 0 0 1 0\nsector 1:x\nbcm 0\nregions 0\n",
         })
        EXPECT_FALSE(back.read_bytes(bad)) << bad;
    // The form before the layout still reads.
    EXPECT_TRUE(back.read_bytes("dbcm3 3:lib 1\nchip 8 0 0 0 1 0\nsector 8:CORE_3_4\n"));
    // The one sector comes from this last text. Nothing is left of what the model held before, so
    // read_bytes does not add to existing content.
    EXPECT_EQ(back.get_manager()->get_chip(0)->get_device()->get_sector_count(), 1u);
}

// The configuration model's instances and the ones added by name are one
// set: settings given to a model instance land on it, are stored with it and
// find it again when read back under the same model.
TEST(DbcmBcmLayout, ModelInstancesTakeSettingsThroughTheStore)
{
    auto model = std::make_shared<DBCM_CONFIG_MODEL>();
    model->block_types.emplace_back("hssi_tile");
    model->block_types.back().add_port(IHC_PORT_TYPE_INPUT, "d");
    model->instances.push_back({"tile_m", "hssi_tile", 4, 5, 0});
    model->instances.push_back({"plain_m", "hssi_tile", 6, 7, 0});
    // The model has to be registered before create_chip, since the chip picks it up while it is
    // being made. It is registered per part and outlives this test, so it is removed right
    // afterwards; other tests here use the same part and expect a chip without instances. The chip
    // keeps its model instances after the removal.
    dbcm_set_config_model(DEV_PART_PLH040F1152C1, model);
    auto manager = std::make_shared<DBCM_DB_MANAGER>("lib");
    DBCM_CHIP *chip = manager->create_chip(DEV_PART_PLH040F1152C1);
    dbcm_set_config_model(DEV_PART_PLH040F1152C1, nullptr);
    const DBCM_INSTANCE *from_model = chip->get_instance("tile_m");
    ASSERT_NE(from_model, nullptr);
    DBCM_INSTANCE *tile = chip->add_instance("tile_m");
    EXPECT_EQ(tile, from_model);
    EXPECT_EQ(tile->get_tree_index(), 1);
    tile->set_attribute("is_active", "TRUE");
    DBCM_INSTANCE *added = chip->add_instance("loose");
    added->add_child_instance("u_core16")->set_attribute("func_mode", "ENABLE");
    // The earlier pointer survives the addition; the added one has no type,
    // port descriptions, tree node or place.
    EXPECT_EQ(chip->get_instance("tile_m"), tile);
    EXPECT_TRUE(added->get_type().is_null());
    EXPECT_EQ(added->get_tree_index(), -1);
    // An instance added by name exists for the device but is not valid there, so code that needs a
    // type or a place must ask instance_is_valid.
    EXPECT_TRUE(chip->get_device()->instance_exists(added->get_name()));
    EXPECT_FALSE(chip->get_device()->instance_is_valid(added->get_name()));
    int x = -1, y = -1, z = -1;
    EXPECT_FALSE(chip->get_device()->get_instance_coordinate(added->get_name(), x, y, z));
    EXPECT_TRUE(chip->get_device()->get_instance_coordinate(tile->get_name(), x, y, z));
    // These are the coordinates given to tile_m in the model above.
    EXPECT_EQ(std::vector<int>({x, y, z}), std::vector<int>({4, 5, 0}));

    std::string bytes;
    ASSERT_TRUE(DBCM_MODEL(manager).write_bytes(bytes));
    // Of the model's instances only the one with settings is written.
    EXPECT_NE(bytes.find("node 0 6:tile_m"), std::string::npos) << bytes;
    EXPECT_EQ(bytes.find("node 0 7:plain_m"), std::string::npos) << bytes;
    // The model is needed again during the read, because the type and place of tile_m come from
    // it. The result is kept in a variable so that the model is removed before ASSERT_TRUE can
    // leave the test; otherwise a failed read would leave it registered for later tests.
    dbcm_set_config_model(DEV_PART_PLH040F1152C1, model);
    DBCM_MODEL back;
    const bool read = back.read_bytes(bytes);
    dbcm_set_config_model(DEV_PART_PLH040F1152C1, nullptr);
    ASSERT_TRUE(read) << bytes;
    EXPECT_TRUE(dbcm_managers_equal(*back.get_manager(), *manager));
    const DBCM_CHIP *chip_back = back.get_manager()->get_chip(0);
    // Two instances come from the model, including the unwritten plain_m, and one is "loose". The
    // stored tile_m was merged into the model's instance, or there would be four.
    ASSERT_EQ(chip_back->get_device()->get_bcm_instances().size(), 3u);
    EXPECT_EQ(chip_back->get_instance("tile_m")->get_symbol(bcm("is_active")), bcm("TRUE"));
    EXPECT_NE(chip_back->get_instance("tile_m")->get_ihc_block(), nullptr);
}
