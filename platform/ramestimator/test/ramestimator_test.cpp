#include <gtest/gtest.h>

#include "kvdevice.h"
#include "kvfixtures.h"
#include "kvnetlist.h"
#include "netlistcore/netlistcore.h"
#include "partloader/partloader.h"
#include "ramestimator/ramestimator.h"

TEST(RamEstimator, BlocksOfPlacedAndUnplacedRamAtoms)
{
    DEV_DEVICE *device = kvfixtures::make_toy_device(DEV_PART_DRV16F672C6);
    device->get_basic_info()->set_element(
        DEV_ELEMENT_DESC(static_cast<DEV_ELEMENT_ENUM>(261), DEV_DATA_ITEMS({}, {{1, 10}, {6, 1024}}, {})));
    kvfixtures::INSTANCE_TREE tree = kvfixtures::build_instance_tree("");
    auto nl = kvfixtures::make_partition_netlist(tree.top_ns());
    CDB_ATOM_NODE *placed = kvfixtures::add_atom(*nl, "placed", CDB_ATOM_TYPE_RAM, 0, 0);
    placed->set_location_index(5);
    placed->set_location_element(262);
    CDB_ATOM_NODE *big = kvfixtures::add_atom(*nl, "big", CDB_ATOM_TYPE_RAM, 0, 0);
    big->set_trait_text("bits", "3000");
    kvfixtures::add_atom(*nl, "plain", CDB_ATOM_TYPE_RAM, 0, 0);
    kvfixtures::add_atom(*nl, "lut", CDB_ATOM_TYPE_LUT, 0, 0);

    EXPECT_FALSE(RUTIL_RAM_ESTIMATOR::works_on_this_family(DEV_FAMILY_DROVENAL));
    RUTIL_RAM_ESTIMATOR::set_works_on_family(DEV_FAMILY_DROVENAL, true);
    EXPECT_TRUE(RUTIL_RAM_ESTIMATOR::works_on_this_family(DEV_FAMILY_DROVENAL));
    RUTIL_RAM_ESTIMATOR::clear_families();
    EXPECT_FALSE(RUTIL_RAM_ESTIMATOR::works_on_this_family(DEV_FAMILY_DROVENAL));

    RUTIL_RAM_ESTIMATOR estimator(device->get_basic_info(), nl.get(), "top", false);
    int a = -1, b = -1, c = -1;
    EXPECT_FALSE(estimator.get_memory_block_counts(a, b, c));
    EXPECT_EQ(a, -1);
    ASSERT_TRUE(estimator.set_up_rutil_estimator());
    ASSERT_TRUE(estimator.is_initialized());
    ASSERT_TRUE(estimator.get_memory_block_counts(a, b, c));
    // 3000 bits take three blocks of 1024, a RAM atom without bits one, the
    // placed one its block's kind.
    EXPECT_EQ(a, 4);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(c, 0);

    RUTIL_RAM_ESTIMATOR without(device->get_basic_info(), nullptr, "top", false);
    EXPECT_FALSE(without.set_up_rutil_estimator());
    EXPECT_FALSE(without.is_initialized());
    DMGR_UTILITY::destroy_device();
}
