/*
 * Runs the estimator over a toy device and a netlist with one placed, three unplaced and one
 * non-RAM atom. It checks a single atom's count first, then the family switch, the totals of the
 * whole netlist and the refusal without a netlist.
 */
#include <gtest/gtest.h>

#include "kvdevice.h"
#include "kvfixtures.h"
#include "kvnetlist.h"
#include "atomutils/atomutils_names.h"
#include "netlistcore/netlistcore.h"
#include "netlistcore/netlistcore_ram.h"
#include "partloader/partloader.h"
#include "ramestimator/ramestimator.h"

TEST(RamEstimator, BlocksOfPlacedAndUnplacedRamAtoms)
{
    DEV_DEVICE *device = kvfixtures::make_toy_device(DEV_PART_DRV16F672C6);
    // Data item 6 of element 261 is the block size the estimator divides by, so one block holds
    // 1024 bits here.
    device->get_basic_info()->set_element(
        DEV_ELEMENT_DESC(static_cast<DEV_ELEMENT_ENUM>(261), DEV_DATA_ITEMS({}, {{1, 10}, {6, 1024}}, {})));
    kvfixtures::INSTANCE_TREE tree = kvfixtures::build_instance_tree("");
    auto nl = kvfixtures::make_partition_netlist(tree.top_ns());
    CDB_ATOM_NODE *placed = kvfixtures::add_atom(*nl, "placed", CDB_ATOM_TYPE_RAM, 0, 0);
    // Both calls are needed: the element is looked at only when the index is not -1. Element 262
    // then counts in the second counter.
    placed->set_location_index(5);
    placed->set_location_element(262);
    CDB_ATOM_NODE *big = kvfixtures::add_atom(*nl, "big", CDB_ATOM_TYPE_RAM, 0, 0);
    big->set_trait_text("bits", "3000");
    // No trait and no slices, so this atom falls back to one block.
    kvfixtures::add_atom(*nl, "plain", CDB_ATOM_TYPE_RAM, 0, 0);
    // 16 outputs of 512 addresses on port A, 4 of 256 on port B: 8192 bits,
    // eight blocks (the slices win over the trait).
    CDB_ATOM_NODE *sliced = kvfixtures::add_atom(*nl, "sliced", CDB_ATOM_TYPE_RAM, 0, 0);
    // One bit would give one block, so the 8 expected below can come only from the slices.
    sliced->set_trait_text("bits", "1");
    for (int i = 0; i < 20; ++i)
    {
        // Port A sums to 16 * 512 = 8192 and port B to 4 * 256 = 1024. The larger sum counts, and
        // 8192 / 1024 is 8.
        CDB_ATOM_OTERM *out = sliced->add_oterm(i < 16 ? CDB_RAM_PORT_A_DATAOUT : CDB_RAM_PORT_B_DATAOUT);
        CDB_RAM_SLICE_INFO slice("m", 512, 16);
        slice.set_address_range(0, i < 16 ? 511 : 255);
        CUT_RAM_UTIL::set_slice_info(out, slice);
    }
    int c0 = -1, c1 = -1, c2 = -1;
    RUTIL_RAM_ESTIMATOR sizes(device->get_basic_info(), nl.get(), "top", false);
    EXPECT_TRUE(sizes.get_eab_count(sliced, c0, c1, c2));
    EXPECT_EQ(c0, 8);
    EXPECT_EQ(c1, 0);
    // A LUT is not a RAM block, so it must leave the totals below unchanged.
    kvfixtures::add_atom(*nl, "lut", CDB_ATOM_TYPE_LUT, 0, 0);

    EXPECT_FALSE(RUTIL_RAM_ESTIMATOR::works_on_this_family(DEV_FAMILY_DROVENAL));
    RUTIL_RAM_ESTIMATOR::set_works_on_family(DEV_FAMILY_DROVENAL, true);
    EXPECT_TRUE(RUTIL_RAM_ESTIMATOR::works_on_this_family(DEV_FAMILY_DROVENAL));
    // The family set outlives the estimators, so it is emptied again for later tests.
    RUTIL_RAM_ESTIMATOR::clear_families();
    EXPECT_FALSE(RUTIL_RAM_ESTIMATOR::works_on_this_family(DEV_FAMILY_DROVENAL));

    RUTIL_RAM_ESTIMATOR estimator(device->get_basic_info(), nl.get(), "top", false);
    int a = -1, b = -1, c = -1;
    // Asked before set-up, the estimator answers false and must not touch the -1 values.
    EXPECT_FALSE(estimator.get_memory_block_counts(a, b, c));
    EXPECT_EQ(a, -1);
    ASSERT_TRUE(estimator.set_up_rutil_estimator());
    ASSERT_TRUE(estimator.is_initialized());
    ASSERT_TRUE(estimator.get_memory_block_counts(a, b, c));
    // 3000 bits take three blocks of 1024, a RAM atom without bits one, the
    // sliced one eight, the placed one its block's kind.
    EXPECT_EQ(a, 12);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(c, 0);

    RUTIL_RAM_ESTIMATOR without(device->get_basic_info(), nullptr, "top", false);
    EXPECT_FALSE(without.set_up_rutil_estimator());
    EXPECT_FALSE(without.is_initialized());
    // Slice information and the device are dropped by explicit calls, so that later tests do not
    // start with them.
    CUT_RAM_UTIL::clear_slice_info();
    DMGR_UTILITY::destroy_device();
}
