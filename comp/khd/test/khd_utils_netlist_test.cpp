/*
 * Checks how black boxes in a partition's netlist and placement regions are matched to partitions.
 * NETLIST_DESIGN builds the shared setup: a discovered design whose top partition receives its own
 * name tree and a netlist that refers to that tree. The same path therefore exists as two
 * different name objects, one in the top partition's tree and one in the flat tree, and the
 * lookups have to cope with both. The region test uses the flat tree and the global region
 * manager, which it resets before and after.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "areamanager/areamanager.h"
#include "instancetree/instancetree.h"
#include "khd_settings_design_fixture.h"
#include "khd_utils_sys.h"
#include "kvfixtures.h"
#include "kvnetlist.h"
#include "kvtest.h"
#include "modelstore/modelstore.h"

namespace
{
// A design with partitions top|a and top|b whose top partition holds its own
// names and a netlist:
//   top:  a (black box of partition a, child netlist [q: black box]), x (black box)
struct NETLIST_DESIGN
{
    // Only a and b are partitions. The names x and top|a|q get black boxes but no partition, which
    // is what the black box check later reports.
    NETLIST_DESIGN() : f({{"PARTITION", "a", "top|a"}, {"PARTITION", "b", "top|b"}})
    {
        // Discovery has to come first, because the top partition whose state is filled below is
        // reached through the discovered design.
        f.discover();
        auto tree = kvfixtures::build_instance_tree("top|a\ntop|b\ntop|x\ntop|a|q\n");
        auto netlist = kvfixtures::make_partition_netlist(tree.top_ns());
        top_a = &tree.instance("top|a");
        top_x = &tree.instance("top|x");
        bb_a = netlist->add_blackbox("a", top_a);
        bb_x = netlist->add_blackbox("x", top_x);
        // The black box of a carries a netlist of its own, so a walk over the top netlist also has
        // to descend to find q.
        auto child = std::make_unique<CDB_ATOM_NETLIST>();
        child->add_blackbox("q", &tree.instance("top|a|q"));
        bb_a->set_child_netlist(std::move(child));
        // The raw pointer is taken before the netlist is moved into its model; afterwards the
        // local unique_ptr is empty.
        top_netlist = netlist.get();
        KDB_BASIC_STATE &state = basic(top());
        state.put_model(tree.release_as_model().release());
        state.put_model(new CDB_ATOM_KDB_MODEL(std::move(netlist)));
    }
    // The cast is unchecked, so it relies on the partition's default state being a
    // KDB_BASIC_STATE.
    static KDB_BASIC_STATE &basic(KHD_PARTITION &p)
    {
        return static_cast<KDB_BASIC_STATE &>(*p.get_state(KHD_PARTITION::DEFAULT)->get_kdb_state());
    }
    KHD_PARTITION &top() { return f.design->get_top_partition(); }
    KHD_PARTITION &partition(const std::string &path) { return *f.design->get_partition(path); }

    KHD_SETTINGS_DESIGN f;
    HDB_INSTANCE_NAME *top_a = nullptr;
    HDB_INSTANCE_NAME *top_x = nullptr;
    CDB_ATOM_BLACKBOX *bb_a = nullptr;
    CDB_ATOM_BLACKBOX *bb_x = nullptr;
    CDB_ATOM_NETLIST *top_netlist = nullptr;
};

TEST(KhdUtilsNetlist, FindsTheBlackBoxOfAChildInItsParentsNetlist)
{
    NETLIST_DESIGN d;
    // The child's name in the parent's name space, and its alias from the
    // flat name space.
    EXPECT_EQ(KHD_UTILS::find_blackbox_in_parent_netlist(d.top_a, d.top()), d.bb_a);
    // This name has the path top|a too but is a different object, as the assertion confirms.
    // Comparing pointers alone would miss the black box, so the lookup must translate the name
    // into the parent's name space.
    HDB_INSTANCE_NAME *flat_a = d.partition("top|a").get_instance_name();
    ASSERT_NE(flat_a, d.top_a);
    EXPECT_EQ(KHD_UTILS::find_blackbox_in_parent_netlist(flat_a, d.top()), d.bb_a);

    // Partition b exists in the design, but no black box was added for it, so the lookup fails
    // with an internal error instead of returning null.
    EXPECT_INTERNAL_ERROR(KHD_UTILS::find_blackbox_in_parent_netlist(d.partition("top|b").get_instance_name(), d.top()),
                          "Couldn't find blackbox in parent netlist with name top|b");
    // A second black box on the same instance name makes the answer ambiguous, and the lookup
    // raises an error rather than picking one.
    d.top_netlist->add_blackbox("x2", d.top_x);
    EXPECT_INTERNAL_ERROR(KHD_UTILS::find_blackbox_in_parent_netlist(d.top_x, d.top()),
                          "Found multiple blackboxes in parent netlist with name top|x");
}

TEST(KhdUtilsNetlist, ListsEveryBlackBoxWithoutAPartition)
{
    NETLIST_DESIGN d;
    // Drops messages recorded while the design was built, so the comparison below sees just those
    // of the check.
    msg_clear_recorded();
    // The black box of partition a passes; q (inside a) and x do not, in
    // walk order.
    EXPECT_FALSE(KHD_UTILS::check_blackboxes_have_partitions(*d.f.design, d.top()));
    EXPECT_EQ(kvtest::debug_lines("KHD"),
              (std::vector<std::string>{
                  "Atom top|a|q is a CDB_ATOM_BLACKBOX but does not have an associated partition; nearest partition "
                  "is [top|a]",
                  "Atom top|x is a CDB_ATOM_BLACKBOX but does not have an associated partition; nearest partition is "
                  "[|]"}));
    // Without a netlist there is nothing to check.
    EXPECT_TRUE(KHD_UTILS::check_blackboxes_have_partitions(*d.f.design, d.partition("top|b")));
}

TEST(KhdUtilsNetlist, PartitionOfAPlacementRegion)
{
    NETLIST_DESIGN d;
    KHD_DESIGN &design = *d.f.design;
    HDB_INSTANCE_NAME *flat_b = d.partition("top|b").get_instance_name();
    // A name inside partition a that is no partition itself, created in the flat tree.
    HDB_INSTANCE_NAME *inside_a =
        d.f.flat().create_instance_name_from_path("top|a|y", d.f.flat().get_root(), true);
    LREGION::MANAGER &regions = LREGION::MANAGER::get();
    regions.reset();
    // This region has no members, so only its name, equal to the partition's path, can link it to
    // top|a.
    const int named = regions.create_region("top|a", false)->get_id();
    LREGION::REGION *by_member = regions.create_region("R1", false);
    by_member->add_member(flat_b);
    LREGION::REGION *not_a_partition = regions.create_region("R2", false);
    not_a_partition->add_member(inside_a);
    not_a_partition->add_member(flat_b); // only the first instance counts
    const int empty = regions.create_region("R3", false)->get_id();

    struct CASE
    {
        int id;
        const KHD_PARTITION *expected;
    };
    // The last two ids belong to no region created here; an unknown or negative id gives null,
    // just like a region without members.
    const std::vector<CASE> cases = {
        {named, &d.partition("top|a")}, {by_member->get_id(), &d.partition("top|b")},
        {not_a_partition->get_id(), nullptr}, {empty, nullptr}, {999, nullptr}, {-1, nullptr},
    };
    for (const CASE &c : cases)
        EXPECT_EQ(KHD_UTILS::get_partition_for_lregion(design, c.id), c.expected) << c.id;
    regions.reset();
}
} // namespace
