/*
 * Checks how route elements get their floorplan region: first the single step that merges a region
 * into an element's mask entry, then the type tables and the net classification, and last whole
 * analyzer runs over small hand-built route graphs. Tests that need mask data add their elements,
 * paths and partitions first and call make_data() afterwards, then seed entries with set_mask() or
 * set_floor() and read them back with mask() and floor_of(). In those results -1 stands for no
 * region. Refused input is recognised by the text of the internal error it raises.
 */
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "areamanager/lregion_util.h"
#include "kpr_floorplan_analyzer.h"
#include "kpr_mask.h"
#include "kpr_mask_fixture.h"
#include "kvdevice.h"
#include "kvfixtures.h"
#include "kvnetlist.h"
#include "kvregions.h"
#include "kvtest.h"
#include "partloader/partloader.h"
#include "switchreader/switchreader.h"

namespace
{
using namespace kvfixtures;
using namespace KPR::MASK;

// Rebuilds the failure text word for word, so a change of wording in the tested function has to be
// repeated here. `region` is the one being added, `used` the one the element already holds.
std::string add_failure(uint32_t gid, const std::string &name, int region, const std::string &rname, int used,
                        const std::string &uname)
{
    return "KPR::add_node_gid_to_region failed to add gid (" + std::to_string(gid) + " " + name + ") to region (" +
           std::to_string(region) + " " + rname + ") because it's already added to another incompatible region (" +
           std::to_string(used) + " " + uname + ")";
}

// Runs one merge per row: seed the entry and its floor, add a region, then compare either the
// resulting entry and floor or the error text.
TEST_F(KprMaskData, AddNodeGidToRegionUnderEveryPolicy)
{
    // `error` decides how a row is judged. When it is null, `expected` and `expected_floor` are
    // compared; otherwise neither is read and only the error text counts.
    struct ROW
    {
        // Filled by position. The third value is 2 in every row, so the table exercises changes of
        // the first two only.
        ADD_POLICY policy;
        const char *held;  // null: unassigned
        const char *floor; // null: none
        const char *added;
        const char *expected;       // the entry afterwards (null: an error)
        const char *expected_floor; // null: none
        const char *error;          // "add": the add failure; otherwise the failed expression
    };
    // With {0, 0, 2} only an equal region is accepted. {2, 0, 2} settles on the ancestor in either
    // order: a1 then a, or a then a1, both give a. {3, 0, 2} settles on the descendant a1 instead,
    // unless a floor stands in the way: root with floor a stays root when a1 is added. {0, 1, 2}
    // moves up to the common ancestor and records it as the floor too, so c1 plus c2 gives c and
    // floor c. Values outside the handled ones, such as -1 or 4, raise "unhandled".
    const ROW rows[] = {
        {{0, 0, 2}, nullptr, nullptr, "a", "a", nullptr, nullptr},
        {{0, 0, 2}, "a", nullptr, "a", "a", nullptr, nullptr},
        {{2, 1, 2}, "a1", nullptr, "a1", "a1", nullptr, nullptr},
        {{3, 1, 2}, "a", "a1", "a", "a", "a1", nullptr},
        {{0, 0, 2}, "a", nullptr, "a1", nullptr, nullptr, "add"},
        {{0, 0, 2}, "a1", nullptr, "a", nullptr, nullptr, "add"},
        {{0, 0, 2}, "a", nullptr, "b", nullptr, nullptr, "add"},
        {{2, 0, 2}, "a1", nullptr, "a", "a", nullptr, nullptr},
        {{2, 0, 2}, "a", nullptr, "a1", "a", nullptr, nullptr},
        {{1, 0, 2}, "root", nullptr, "a", "root", nullptr, nullptr},
        {{1, 0, 2}, "a", nullptr, "a1", nullptr, nullptr, "add"},
        {{1, 0, 2}, "a1", nullptr, "a", nullptr, nullptr, "add"},
        {{3, 0, 2}, "a1", nullptr, "a", "a1", nullptr, nullptr},
        {{3, 0, 2}, "a", nullptr, "a1", "a1", nullptr, nullptr},
        {{3, 0, 2}, "root", "a", "a1", "root", "a", nullptr},
        {{3, 0, 2}, "root", "a1", "a2", nullptr, nullptr, "cant_be_lower_than_id == -1"},
        {{3, 0, 2}, "a", "b", "a1", nullptr, nullptr,
         "cant_be_lower_than_id == -1 || LREGION::UTIL::region_is_descendant_of(cant_be_lower_than_id, "
         "used_region_id)"},
        {{0, 1, 2}, "c1", nullptr, "c2", "c", "c", nullptr},
        {{0, 1, 2}, "a1", nullptr, "b", "root", "root", nullptr},
        {{-1, 0, 2}, "a1", nullptr, "a", nullptr, nullptr, "unhandled"},
        {{4, 0, 2}, "a", nullptr, "a1", nullptr, nullptr, "unhandled"},
        {{0, 2, 2}, "a", nullptr, "b", nullptr, nullptr, "unhandled"},
    };
    // Each row gets an element of its own, because masks and floors are not reset between rows.
    // With a shared element the floor a1 left by the fourth row would show up in later rows that
    // expect none.
    std::vector<uint32_t> gids;
    for (size_t i = 0; i < std::size(rows); ++i)
        gids.push_back(re(500, 13, 0));
    DATA_TEMPLATE &d = make_data();
    for (size_t i = 0; i < std::size(rows); ++i)
    {
        const ROW &row = rows[i];
        SCOPED_TRACE(i);
        // Odd rows pass the id with the node bit set and even rows without it, so both forms must
        // reach the same mask entry.
        const uint32_t gid = gids[i] | (i % 2 ? DYGR_NODE_ID_BIT : 0);
        if (row.held)
            d.set_mask(gid, id(row.held));
        // The floor is seeded separately from the mask; rows without one expect -1 back unless the
        // policy itself writes a floor.
        if (row.floor)
            d.set_floor(gid, id(row.floor));
        if (!row.error)
        {
            KPR::add_node_gid_to_region(d, gid, id(row.added), row.policy);
            EXPECT_EQ(d.mask(gid), id(row.expected));
            EXPECT_EQ(d.floor_of(gid), row.expected_floor ? id(row.expected_floor) : -1);
            continue;
        }
        // "add" is a shorthand for the long message, which depends on the row's ids and names. The
        // id goes in as passed, node bit included. Any other value is already the literal text.
        const std::string expected =
            std::string(row.error) == "add"
                ? add_failure(gid, rt->get_name(gid), id(row.added), row.added, id(row.held), row.held)
                : row.error;
        EXPECT_INTERNAL_ERROR(KPR::add_node_gid_to_region(d, gid, id(row.added), row.policy), expected);
    }
    // An invalid region is refused even under {2, 0, 2}, a policy that accepts ancestors and
    // descendants alike. The element already holds a from the first row.
    EXPECT_INTERNAL_ERROR(KPR::add_node_gid_to_region(d, gids[0], -1, ADD_POLICY{2, 0, 2}),
                          "region_id != LREGION::INVALID_ID");
    // The mask's entries outside the route graph.
    EXPECT_THROW(d.mask(100000), std::out_of_range);
}

// Spot checks of the lookups keyed by family and element type, including which combinations answer
// false and which raise an error.
TEST_F(KprMaskData, ElementTypeTables)
{
    const DEV_BASIC_INFO *basic = device->get_basic_info();
    // The fixed ranges come before the family check.
    EXPECT_TRUE(is_location_owned_type(DEV_FAMILY_INVALID, nullptr, 275));
    // Passing null for the basic info shows that this type is answered without consulting it.
    EXPECT_TRUE(is_location_owned_type(DEV_FAMILY_DROVENAL, nullptr, 3240));
    // The same type 280 has three outcomes by family: an error, true and false. A family missing
    // from the check is therefore not the same as a negative answer.
    EXPECT_INTERNAL_ERROR(is_location_owned_type(DEV_FAMILY_DROVENAL, basic, 280), "unhandled family");
    EXPECT_TRUE(is_location_owned_type(DEV_FAMILY_PELLISH, basic, 280));
    EXPECT_FALSE(is_location_owned_type(DEV_FAMILY_SARNDEL, basic, 280));
    // These two neighbouring types differ in the datum noted beside them, and the answer changes
    // with it: 5 gives true, 3 gives false.
    EXPECT_TRUE(is_location_owned_type(DEV_FAMILY_PELLISH, basic, 3501));  // datum 5
    EXPECT_FALSE(is_location_owned_type(DEV_FAMILY_PELLISH, basic, 3502)); // datum 3
    EXPECT_INTERNAL_ERROR(is_family_fxpi_type(DEV_FAMILY_DROVENAL, 1929), "unhandled family, or non-fxpi family");
    EXPECT_TRUE(is_family_fxpi_type(DEV_FAMILY_PELLISH, 1929));
    EXPECT_TRUE(is_fxpi_path_type(DEV_FAMILY_SARNDEL, 3287));
    EXPECT_FALSE(is_fxpi_path_type(DEV_FAMILY_PELLISH, 266));
    EXPECT_TRUE(is_flood_excluded_type(DEV_FAMILY_PELLISH, 270));
    EXPECT_EQ(get_single_fanout_chain_types(DEV_FAMILY_PELLISH), std::vector<int>{287});
    EXPECT_TRUE(get_single_fanout_chain_types(DEV_FAMILY_SARNDEL).empty());
    EXPECT_EQ(get_rowclk_type(DEV_FAMILY_SARNDEL, rt), 311);
    // Adding one element of this type changes the answer for the first family from 311 to the new
    // type, so the lookup depends on what the route graph contains. The other family keeps 311.
    re(DEV_ELEMENT_SCLKMUX_RE, 0, 0);
    EXPECT_EQ(get_rowclk_type(DEV_FAMILY_SARNDEL, rt), DEV_ELEMENT_SCLKMUX_RE);
    EXPECT_EQ(get_rowclk_type(DEV_FAMILY_PELLISH, rt), 311);
    EXPECT_INTERNAL_ERROR(get_re_type(rt, 12345), "route_element != NULL");
}

// Classifies a net from the atom that drives it and also returns the region it belongs to.
// Partition b is nested in a, so a is a parent and b a leaf.
TEST_F(KprMaskData, ClassifyNetByDrivingAtom)
{
    const auto tree = build_instance_tree("top|a ns 1821\ntop|a|b ns 1821\ntop|d ns 1821\n");
    auto top = make_partition_netlist(tree.top_ns());
    const PR_PAIR outer = add_pr_child_with_wireluts(*top, tree.ns("top|a"));
    const PR_PAIR inner = add_pr_child_with_wireluts(*outer.child, tree.ns("top|a|b"));
    // This partition is never made a member of a region, which sets up the error for PR nets that
    // would land in the root region.
    const PR_PAIR unplaced = add_pr_child_with_wireluts(*top, tree.ns("top|d"));
    // Ties the partitions to regions that nest the same way: top|a to a, and top|a|b to a1 below
    // it.
    LREGION::MANAGER::get().get_region(id("a"))->add_member(tree.ns("top|a").get_root());
    LREGION::MANAGER::get().get_region(id("a1"))->add_member(tree.ns("top|a|b").get_root());
    CDB_ATOM_NODE *clk = add_atom(*top, "clk", CDB_ATOM_TYPE_LUT);
    clk->set_clkbuf(true);
    DATA_TEMPLATE &d = make_data();

    struct ROW
    {
        const char *what;
        const CDB_ATOM_NODE *atom;
        NET_TYPE type;
        const char *region;
    };
    const ROW rows[] = {
        // An output wire LUT belongs to the partition around its own, even
        // in a leaf PR partition.
        {"output wire LUT of a leaf", inner.wl_out, STATIC_NETS, "a"},
        {"output wire LUT below the top", outer.wl_out, STATIC_NETS, "root"},
        {"input wire LUT of a leaf", inner.wl_in, PR_NETS, "a1"},
        {"core of a leaf", inner.core, PR_NETS, "a1"},
        {"core of a parent of PR partitions", outer.core, STATIC_NETS, "a"},
        {"static driver", outer.drv, STATIC_NETS, "root"},
    };
    for (const ROW &row : rows)
    {
        // Starts from a value that no row expects, so a call that forgets to write the region is
        // caught.
        int region = -7;
        EXPECT_EQ(classify_net(d, row.atom, region), row.type) << row.what;
        EXPECT_EQ(region, id(row.region)) << row.what;
    }
    // The clock buffer case must overwrite this 5 with -1: such a net has a type but no region.
    int region = 5;
    EXPECT_EQ(classify_net(d, clk, region), CLKBUF_NETS);
    EXPECT_EQ(region, -1);
    EXPECT_INTERNAL_ERROR(classify_net(d, unplaced.wl_in, region), "*pr_region != root_lregion_id");
    EXPECT_INTERNAL_ERROR(classify_net(d, nullptr, region), "node");
}

// Element g appears in both the stitched and the crf structure while h is only in crf. The counts
// then disagree and make_data() itself raises the error.
TEST_F(KprMaskData, CrfNodesWithoutStitchedElementsAreAnInternalError)
{
    const uint32_t g = re(287, 0, 0);
    const uint32_t h = re(287, 1, 0);
    stitched.add_child(stitched.add_root({7, DB_INPUT_PORT_TYPE_COUNT}), {static_cast<int>(g), -1});
    crf.add_child(crf.add_root(rt->get_node_id(g)), rt->get_node_id(h));
    map = nullptr;
    EXPECT_INTERNAL_ERROR(make_data(), "crf_gid_to_network_id.size() == m_crf_to_stitched_node_id.size()");
}

// A splitter data stand-in answering one region for one gid and counting
// its queries.
struct FIXED_SPLITTER
{
    uint32_t gid = 0;
    int region = -1;
    // Mutable because the query method is const, yet the tests need to know whether it was called.
    mutable int queries = 0;
    int get_shared_fxpi_region(uint32_t g) const
    {
        ++queries;
        // The node bit is masked off before comparing, so the answer is the same for both forms of
        // the id. Every other element gets -1.
        return (g & ~DYGR_NODE_ID_BIT) == gid ? region : -1;
    }
};

// Adds a way to run the whole analyzer. work() dereferences `data`, so a test calls make_data()
// before it.
class KprAnalyzer : public KprMaskData
{
protected:
    void work(bool skip_fxpi)
    {
        // A fresh analyzer is built per call; what carries over from one run to the next is the
        // mask data and the splitter.
        FLOORPLAN_ANALYZER<FIXED_SPLITTER> analyzer(*data, &splitter, rt->get_num_columns(), rt->get_num_rows());
        analyzer.work(skip_fxpi);
    }
    FIXED_SPLITTER splitter;
};

// Holding the right region beforehand is refused as well, not just a conflicting one. A second run
// over the same data therefore needs such entries cleared first.
TEST_F(KprAnalyzer, LocationOwnedElementAlreadyHoldingItsRegionIsAnInternalError)
{
    const uint32_t g = re(275, 1, 1);
    DATA_TEMPLATE &d = make_data();
    d.set_mask(g, id("a1"));
    EXPECT_INTERNAL_ERROR(work(true), "assign_gid_to_lregion(gid, lregion_id)");
}

// The region follows from the element's position: (1,1) gives a1, (8,0) gives b, and (13,3) lies
// in no region and stays at -1.
TEST_F(KprAnalyzer, LocationOwnedElementsAndTheirConflicts)
{
    const uint32_t g = re(275, 1, 1);
    const uint32_t h = re(3501, 8, 0);
    const uint32_t outside = re(275, 13, 3);
    DATA_TEMPLATE &d = make_data();
    work(true);
    EXPECT_EQ(d.mask(g), id("a1"));
    EXPECT_EQ(d.mask(h), id("b"));
    EXPECT_EQ(d.mask(outside), -1);
    // Seeding the other region makes the next run report both ids, the wanted a1 first and the
    // held b second.
    d.set_mask(g, id("b"));
    EXPECT_INTERNAL_ERROR(work(true), "Trying to assign " + std::to_string(g) + " to " + std::to_string(id("a1")) +
                                          ", but it is already added to " + std::to_string(id("b")));
}

// A chain starts at a type 287 element and hands that element's region down its single fanouts. A
// start outside every region hands down -1, which erases what the chain held.
TEST_F(KprAnalyzer, ChainOutsideEveryRegionClearsAndLoopsEnd)
{
    const uint32_t start = re(287, 13, 2);
    const uint32_t mid = re(500, 2, 2);
    const uint32_t end = re(500, 3, 3);
    const uint32_t branch1 = re(500, 3, 4);
    const uint32_t branch2 = re(500, 3, 5);
    add_path(*rt, {start, mid, end, branch1});
    add_path(*rt, {end, branch2});
    // A chain coming back on itself.
    const uint32_t loop_a = re(287, 2, 1);
    const uint32_t loop_b = re(500, 4, 1);
    // Repeating loop_a closes the path into a cycle, so the run finishes only if the walk notices
    // that it has come back.
    add_path(*rt, {loop_a, loop_b, loop_a});
    DATA_TEMPLATE &d = make_data();
    // branch1 is seeded too, as a witness: it keeps a because clearing stops at `end`, where the
    // path splits in two.
    for (uint32_t g : {start, mid, end, branch1})
        d.set_mask(g, id("a"));
    work(true);
    EXPECT_EQ(d.mask(start), -1);
    EXPECT_EQ(d.mask(mid), -1);
    EXPECT_EQ(d.mask(end), -1); // two fanouts: the chain ends here
    EXPECT_EQ(d.mask(branch1), id("a"));
    EXPECT_EQ(d.mask(loop_a), id("a1"));
    EXPECT_EQ(d.mask(loop_b), id("a1"));
}

TEST_F(KprAnalyzer, FloodsFillTheirBlockAndCrossOnlyThroughNonCoreElements)
{
    // Block (3,3): a core element with two neighbours in its block; one of
    // them drives a wire of the next block (entered through the outside
    // flood, and on from there) and a core element of a block outside the
    // regions (not entered).
    const uint32_t core = re(282, 3, 3);
    const uint32_t same1 = re(500, 3, 3);
    const uint32_t same2 = re(501, 3, 3);
    const uint32_t other = re(500, 3, 4);
    const uint32_t other_core = re(283, 13, 4);
    const uint32_t other_far = re(500, 3, 5);
    const uint32_t hop = re(1931, 3, 3);
    add_path(*rt, {core, same1, other, other_far});
    // same2 drives the core element rather than being driven by it, so it is filled only if the
    // flood also goes against the signal direction.
    add_path(*rt, {same2, core});
    add_path(*rt, {same1, other_core});
    // hop sits in the same block as same1 and is driven by it, yet stays unassigned, so being
    // inside the block is not enough.
    add_path(*rt, {same1, hop});
    // Block (1,3) meets a block edge: it fills itself only.
    const uint32_t core2 = re(284, 1, 3);
    const uint32_t same3 = re(500, 1, 3);
    const uint32_t edge = re(310, 1, 3);
    const uint32_t beyond = re(500, 2, 3);
    add_path(*rt, {core2, same3, beyond});
    // The edge element makes the difference to the first block: `beyond` hangs on same3 just as
    // `other` hangs on same1, but here the flood does not cross.
    add_path(*rt, {same3, edge});
    DATA_TEMPLATE &d = make_data();
    work(true);
    for (uint32_t g : {core, same1, same2, other, other_far})
        EXPECT_EQ(d.mask(g), id("a")) << g;
    EXPECT_EQ(d.mask(other_core), -1);
    EXPECT_EQ(d.mask(hop), -1);
    EXPECT_EQ(d.mask(core2), id("a"));
    EXPECT_EQ(d.mask(same3), id("a"));
    EXPECT_EQ(d.mask(edge), -1);
    EXPECT_EQ(d.mask(beyond), -1);
}

// Runs the analyzer twice on the same data, first with the FXPI steps skipped and then with them
// enabled.
TEST_F(KprAnalyzer, FxpiStepsAskTheSplitterDataOnlyWhenNotSkipped)
{
    const uint32_t root = re(1929, 13, 1);
    const uint32_t up = re(500, 13, 2);
    const uint32_t owned = re(275, 2, 2); // in a1, partner of up2
    const uint32_t up2 = re(1929, 13, 3);
    const uint32_t up3 = re(1929, 13, 4);
    const uint32_t other = re(500, 13, 5);
    const uint32_t late = re(500, 13, 6); // partner of up3, which the step itself assigns
    rt->add_fxpi_pair(up3, late);
    add_path(*rt, {up, root});
    add_path(*rt, {up3, up2});
    add_path(*rt, {other, up2});
    add_path(*rt, {up2, up3}); // a loop on the FXPI path
    rt->add_fxpi_pair(owned, up2);
    DATA_TEMPLATE &d = make_data();
    // The splitter names b for root only, an element whose own position is outside the regions, so
    // b can come from nowhere else.
    splitter.gid = root;
    splitter.region = id("b");
    work(true);
    EXPECT_EQ(splitter.queries, 0);
    EXPECT_EQ(d.mask(root), -1);
    EXPECT_EQ(d.mask(up2), -1);
    // The first run already gave this element a1 by its location. Without clearing it, the second
    // run would stop with the internal error for elements that already hold their region.
    d.set_mask(owned, -1);
    work(false);
    EXPECT_GT(splitter.queries, 0);
    EXPECT_EQ(d.mask(root), id("b"));
    EXPECT_EQ(d.floor_of(root), id("b"));
    EXPECT_EQ(d.mask(up), -1);
    // Upstream from the partner: FXPI path elements only.
    EXPECT_EQ(d.mask(up2), id("a1"));
    EXPECT_EQ(d.floor_of(up2), id("a1"));
    EXPECT_EQ(d.mask(up3), id("a1"));
    EXPECT_EQ(d.mask(other), -1);
    // Partners pending from the step's own assignments wait for the next run.
    EXPECT_EQ(d.mask(late), -1);
}
} // namespace
