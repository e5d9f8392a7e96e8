// The chip entry's three route-element networks are apart; the FCD one keeps
// free slots where nodes were deleted and any number of roots.
#include "chipstate/chipstate.h"
#include "kvtest.h"

TEST(CdbReNetworks, FcdNetworkWithFreeSlotsAndSeveralRoots)
{
    CDB_CHIP_DB_ENTRY chip;
    CDB_RE_NETWORK *fcd = chip.get_fcd_re_network();
    const int r1 = fcd->add_root(10);
    const int a = fcd->add_child(r1, 11);
    const int b = fcd->add_child(r1, 12);
    const int r2 = fcd->add_root(20);
    const int c = fcd->add_child(r2, 21);
    const int r3 = fcd->add_root(30);
    fcd->mark_deleted(b);
    fcd->mark_deleted(r3);
    EXPECT_EQ(fcd->get_num_node_ids(), 6);
    EXPECT_TRUE(fcd->is_valid_node_id(a));
    EXPECT_FALSE(fcd->is_valid_node_id(b));
    EXPECT_FALSE(fcd->is_valid_node_id(6));
    EXPECT_EQ(fcd->roots(), (std::vector<int>{r1, r2}));
    EXPECT_EQ(fcd->children(r1), std::vector<int>{a});
    EXPECT_EQ(fcd->value(c), 21);
    // The other networks are untouched.
    EXPECT_EQ(chip.get_crf_re_network()->size(), 0);
    EXPECT_EQ(chip.get_blc_re_network()->size(), 0);
    const CDB_CHIP_DB_ENTRY &read_only = chip;
    EXPECT_EQ(read_only.get_fcd_re_network(), fcd);
}
