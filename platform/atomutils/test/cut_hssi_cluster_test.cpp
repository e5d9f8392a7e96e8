// Transceiver clusters from the atoms' cluster traits, the driver lookup
// through an output port type, and the fabric-interface register mark.
#include <gtest/gtest.h>

#include "atomutils/cut_hssi_cluster.h"
#include "kvfixtures.h"
#include "kvnetlist.h"

TEST(CutHssiCluster, ClustersByTraitInNetlistOrderWithAncestors)
{
    kvfixtures::INSTANCE_TREE tree = kvfixtures::build_instance_tree("");
    std::unique_ptr<CDB_ATOM_NETLIST> nl = kvfixtures::make_partition_netlist(tree.top_ns());
    CDB_ATOM_NODE *a = kvfixtures::add_atom(*nl, "a", 711, 1, 0);
    CDB_ATOM_NODE *b = kvfixtures::add_atom(*nl, "b", 714, 0, 0);
    CDB_ATOM_NODE *c = kvfixtures::add_atom(*nl, "c", 714, 0, 0);
    CDB_ATOM_NODE *d = kvfixtures::add_atom(*nl, "d", 600, 0, 1);
    a->set_element_code(646);
    b->set_element_code(700);
    c->set_element_code(646);
    // The cluster type and the trait text together pick the cluster, so a and b land in one RX
    // channel cluster while c, given another text, gets its own.
    for (CDB_ATOM_NODE *x : {a, b})
        CUT_HSSI_NETLIST_UTIL::set_cluster(*x, HINF_CLUSTER_TYPE_RX_CHANNEL, "ch0");
    CUT_HSSI_NETLIST_UTIL::set_cluster(*c, HINF_CLUSTER_TYPE_RX_CHANNEL, "ch1");
    // The group spans both channels, which is what makes it an ancestor of ch0. The atom d gets no
    // trait at all and serves as the miss below.
    for (CDB_ATOM_NODE *x : {a, b, c})
        CUT_HSSI_NETLIST_UTIL::set_cluster(*x, HINF_CLUSTER_TYPE_BONDED_GROUP, "bundle");
    // A trait whose key does not end in a plain number must not disturb the clusters: every
    // expectation below holds with it present.
    c->set_trait_text("hssi_cluster:7x", "junk");

    CUT_HSSI_NETLIST_UTIL *util = CUT_HSSI_NETLIST_UTIL::create(nl.get(), static_cast<DEV_FAMILY_ENUM>(50),
                                                                static_cast<DEV_FAMILY_ENUM>(48));
    ASSERT_NE(util, nullptr);
    // The internal family is the second of the two passed to create.
    EXPECT_EQ(util->get_internal_family(), 48);
    const CUT_HSSI_CLUSTER *ch0 = util->find_cluster(HINF_CLUSTER_TYPE_RX_CHANNEL, b);
    ASSERT_NE(ch0, nullptr);
    EXPECT_EQ(ch0->get_name(), "ch0");
    EXPECT_EQ(ch0->get_atoms(), (std::vector<const CDB_ATOM_NODE *>{a, b}));
    // Both a and c carry element code 646, but c belongs to ch1, so the search stays within the
    // cluster's own atoms and gives a.
    EXPECT_EQ(ch0->find_atom(646), a);
    EXPECT_EQ(ch0->find_atom(647), nullptr);
    const CUT_HSSI_CLUSTER *bundle = ch0->find_ancestor(HINF_CLUSTER_TYPE_BONDED_GROUP);
    ASSERT_NE(bundle, nullptr);
    EXPECT_EQ(bundle->get_atoms().size(), 3u);
    // A cluster is not its own ancestor, so asking for its own type finds nothing.
    EXPECT_EQ(ch0->find_ancestor(HINF_CLUSTER_TYPE_RX_CHANNEL), nullptr);
    EXPECT_EQ(util->find_cluster(HINF_CLUSTER_TYPE_RX_CHANNEL, d), nullptr);
    EXPECT_EQ(util->find_cluster(HINF_CLUSTER_TYPE_TX_CHANNEL, a), nullptr);
    // The clusters found above are not touched after this call.
    CUT_HSSI_NETLIST_UTIL::destroy(util);
    EXPECT_EQ(CUT_HSSI_NETLIST_UTIL::create(nullptr, DEV_FAMILY_INVALID, DEV_FAMILY_INVALID), nullptr);

    // The driver through an output port type of an element.
    d->set_element_code(3492);
    CDB_ATOM_OTERM *out = d->add_oterm(16502);
    kvfixtures::wire(out, a->iterms().front());
    // The one hit needs the element code and the output port type to match together. Each miss
    // that follows changes a single argument: the port, the element, then the starting atom.
    EXPECT_EQ(cut_get_atom_via_driver_atom_oterm(a, 3492, 16502, CDB_TRAVERSE::FLATTEN), d);
    EXPECT_EQ(cut_get_atom_via_driver_atom_oterm(a, 3492, 16504, CDB_TRAVERSE::FLATTEN), nullptr);
    EXPECT_EQ(cut_get_atom_via_driver_atom_oterm(a, 3453, 16502, CDB_TRAVERSE::FLATTEN), nullptr);
    EXPECT_EQ(cut_get_atom_via_driver_atom_oterm(nullptr, 3492, 16502, CDB_TRAVERSE::FLATTEN), nullptr);

    EXPECT_FALSE(cut_is_fxpi_marked_reg(a));
    cut_set_fxpi_marked_reg(*a, true);
    EXPECT_TRUE(cut_is_fxpi_marked_reg(a));
    cut_set_fxpi_marked_reg(*a, false);
    EXPECT_FALSE(cut_is_fxpi_marked_reg(a));
}
