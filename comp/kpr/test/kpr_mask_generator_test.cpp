/*
 * Checks which region the generated route mask gives each routing element of a toy device. Tests
 * add elements and edges, describe routing as stitched networks, plain element networks or a
 * routing tree, then generate and compare; -1 means that an element got no region. Most go through
 * the public interface, where the chip's base family selects the generator and the Pellish one
 * needs initialize_splitter_data first. The KprPassTwo tests run the second pass alone on
 * hand-made mask data.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "chipstate/chipstate.h"
#include "kpr_interface.h"
#include "kpr_mask_fixture.h"
#include "kpr_mask_generator.h"
#include "kvfixtures.h"
#include "kvnetlist.h"
#include "kvtest.h"
#include "modelstore/modelstore.h"
#include "settingsbook/settingsbook.h"

namespace
{
using namespace kvfixtures;

// Chip state over a netlist with one plain partition. The chip gets a raw pointer to the netlist,
// so the netlist is declared before it and outlives it. The base family starts as Pellish, for
// which generate() reports an internal error until a test has initialized the splitter data.
class KprGeneration : public KprMaskData
{
protected:
    void SetUp() override
    {
        KprMaskData::SetUp();
        tree = std::make_unique<INSTANCE_TREE>(build_instance_tree("top|x ns\n"));
        netlist = make_partition_netlist(tree->top_ns());
        chip.set_atom_netlist(netlist.get());
        chip.set_base_family(DEV_FAMILY_PELLISH);
    }
    // An atom whose instance the region holds (none: outside every region).
    CDB_ATOM_NODE *atom_in(const char *region, bool clkbuf = false)
    {
        // The counter is shared with re(), so atom names stay unique within a test.
        CDB_ATOM_NODE *atom = add_atom(*netlist, "n" + std::to_string(index++), CDB_ATOM_TYPE_LUT);
        atom->set_clkbuf(clkbuf);
        if (region)
            LREGION::MANAGER::get().get_region(id(region))->add_member(atom->get_instance_name());
        return atom;
    }
    DYGR_ROUTE_MASK generate() { return pr.generate_pr_route_masks(&chip, &stitched); }
    int node(uint32_t gid) const { return rt->get_node_id(gid); }
    // Routing tree entries for elements carry the global id with DYGR_NODE_ID_BIT set, whereas the
    // element networks take the node id from node().
    int el(uint32_t gid) const { return static_cast<int>(gid | DYGR_NODE_ID_BIT); }

    std::unique_ptr<INSTANCE_TREE> tree;
    std::unique_ptr<CDB_ATOM_NETLIST> netlist;
    CDB_CHIP_DB_ENTRY chip;
    KPR::INTERFACE pr;
};

TEST_F(KprGeneration, GeneratorByBaseFamily)
{
    // Without prior setup Pellish stops at the splitter data and Merrow at the analyzer; Drovenal
    // runs as it is.
    EXPECT_INTERNAL_ERROR(generate(), "splitter_data");
    chip.set_base_family(DEV_FAMILY_MERROW);
    EXPECT_INTERNAL_ERROR(generate(), "analyzer");
    chip.set_base_family(DEV_FAMILY_DROVENAL);
    re(500, 0, 0);
    const DYGR_ROUTE_MASK mask = generate();
    // The only element is in no network and keeps -1, although region a covers its location (0,
    // 0).
    EXPECT_EQ(mask.regions(), std::vector<int>{-1});
    cfg_set_value("cdb_re_routing_enabled", "off");
    EXPECT_INTERNAL_ERROR(generate(), "Must use CDB_RE_ROUTING for FITCC_PR_BITS_UTILITY::work()");
}

TEST_F(KprGeneration, DieWithoutRoutingDataIsAnInternalError)
{
    DYGR_DIE_INFO *dygr = device->get_die_info()->get_dygr_die_info();
    chip.set_base_family(DEV_FAMILY_DROVENAL);
    dygr->set_route_info_absent(true);
    EXPECT_INTERNAL_ERROR(generate(), "rt_info");
    dygr->set_route_info_absent(false);
    // With routing data back but no elements added, the mask has no entries, not even -1.
    EXPECT_TRUE(generate().regions().empty());
}

// Follows a device clock through its row clocks. A row clock takes its region from the clock
// regions of the elements below it, and the device clock itself goes to the root region.
TEST_F(KprGeneration, DeviceClocksAndRowClocks)
{
    const uint32_t g = re(318, 13, 0);
    const uint32_t r1 = re(311, 13, 1);
    const uint32_t e1 = re(500, 13, 2);
    const uint32_t e2 = re(500, 13, 3);
    const uint32_t past_edge = re(500, 13, 4);
    const uint32_t edge = re(310, 13, 5);
    const uint32_t r2 = re(311, 14, 1);
    const uint32_t e3 = re(500, 14, 2);
    add_path(*rt, {g, r1, e1, e2});
    add_path(*rt, {e1, edge});
    // The elements e2, edge and past_edge all hang directly off e1, added in that order. Of the
    // two wires, only the one added before the edge is expected to get a region.
    add_path(*rt, {e1, past_edge});
    add_path(*rt, {g, r2, e3});
    // Row 3 over columns 0 to 5 lies in a but touches neither a1 (rows 1 to 2) nor a2 (rows 4 to
    // 5), so the expected region is a.
    const int row_a = rt->add_clock_region(0, 3, 5, 3);
    rt->set_clock_region(e1, row_a);
    blc.add_root(node(g));
    pr.initialize_splitter_data(DEV_FAMILY_PELLISH, *device, LREGION::MANAGER::get(), {});
    chip.get_blc_re_network()->add_root(node(g));

    cfg_set_value("kpr_mask_gen_skip_device_clock_assignment", "on");
    DYGR_ROUTE_MASK skipped = generate();
    // With the option on, the whole tree stays without a region.
    for (uint32_t gid : {g, r1, e1, e2, r2, e3})
        EXPECT_EQ(skipped.get(gid), -1);

    cfg_set_value("kpr_mask_gen_skip_device_clock_assignment", "off");
    DYGR_ROUTE_MASK mask = generate();
    EXPECT_EQ(mask.get(g), id("root"));
    // The row clock's tree ends at a block edge; e2 is reached, the element
    // after the edge is not.
    for (uint32_t gid : {r1, e1, e2})
        EXPECT_EQ(mask.get(gid), id("a")) << gid;
    EXPECT_EQ(mask.get(past_edge), -1);
    // Nothing under r2 has a clock region, so neither r2 nor e3 can be given one.
    EXPECT_EQ(mask.get(r2), -1);
    EXPECT_EQ(mask.get(e3), -1);

    // Elements of one row clock in two regions.
    rt->set_clock_region(e3, rt->add_clock_region(8, 3, 11, 3));
    // Now r2 reaches e3, whose clock region at columns 8 to 11 lies in b, and e1, whose region is
    // a. Two regions under one row clock are an error; they are not merged into a common ancestor.
    rt->add_edge(r2, e1);
    EXPECT_INTERNAL_ERROR(generate(), "rowclk_lregion_id == LREGION::INVALID_ID || rowclk_lregion_id == lregion_id");
}

TEST_F(KprGeneration, RowClockWithTenThousandWorklistEntries)
{
    const uint32_t g = re(318, 13, 0);
    const uint32_t r = re(311, 13, 1);
    const uint32_t e = re(500, 13, 2);
    add_path(*rt, {g, r});
    // Parallel edges to the same element each count: the row clock and 9999 entries for e make
    // 10000, where the walk gives up with an internal error.
    for (int i = 0; i < 9999; ++i)
        rt->add_edge(r, e);
    chip.get_blc_re_network()->add_root(node(g));
    pr.initialize_splitter_data(DEV_FAMILY_PELLISH, *device, LREGION::MANAGER::get(), {});
    EXPECT_INTERNAL_ERROR(generate(), "Encountered unexpected clock routing from " + std::to_string(r | DYGR_NODE_ID_BIT) +
                                          " during PR mask generation");
}

// Regions rise from the sinks of the routing tree: an element takes the lowest common ancestor of
// what lies below it, which must itself be one of the regions being joined.
TEST_F(KprGeneration, PassTwoTakesRegionsFromTheSinks)
{
    const uint32_t g = re(318, 13, 0);
    const uint32_t r = re(311, 13, 1);
    const uint32_t w = re(500, 13, 2);
    CDB_RE_ROUTING &routing = *chip.get_routing();
    const int gn = routing.tree().add_root(el(g));
    const int rn = routing.tree().add_child(gn, el(r));
    const int wn = routing.tree().add_child(rn, el(w));
    routing.tree().add_child(wn, routing.add_port(atom_in("a1")->get_id(), 0));
    const int second = routing.tree().add_child(wn, routing.add_port(atom_in("a")->get_id(), 0));
    pr.initialize_splitter_data(DEV_FAMILY_PELLISH, *device, LREGION::MANAGER::get(), {});
    const DYGR_ROUTE_MASK mask = generate();
    // The sinks are in a1 and a; a contains a1, so w becomes a, and r above it takes the same.
    EXPECT_EQ(mask.get(w), id("a"));
    EXPECT_EQ(mask.get(r), id("a"));
    EXPECT_EQ(mask.get(g), -1); // the device clock is not a routing result
    // Sinks in unrelated regions.
    routing.tree().mark_deleted(second);
    routing.tree().add_child(wn, routing.add_port(atom_in("b")->get_id(), 0));
    EXPECT_INTERNAL_ERROR(generate(), "lca_lregion == iport_region || lca_lregion == lregion_id");
}

// The driver's region goes to the elements of its network. The first network must reach its fxpi
// partner too, and the second is left out as a whole because it contains an element of type 1931.
TEST_F(KprGeneration, PassOneSkipsNetworksIntoHopsAndAddsPartners)
{
    const uint32_t drv = re(500, 13, 0);
    const uint32_t fx = re(1929, 13, 1);
    const uint32_t partner = re(1929, 13, 2);
    const uint32_t hop_drv = re(500, 14, 0);
    const uint32_t hop = re(1931, 14, 1);
    rt->add_fxpi_pair(fx, partner);
    CDB_ATOM_NODE *atom = atom_in("a1");
    CDB_ATOM_NODE *atom2 = atom_in("b");
    for (auto [root_gid, child_gid, driver] : {std::make_tuple(drv, fx, atom), std::make_tuple(hop_drv, hop, atom2)})
    {
        // Keys of a stitched network: an atom's driving end is its id with
        // DB_INPUT_PORT_TYPE_COUNT, and a routing element is its global id with -1. The same
        // elements go into the chip's element network as well.
        const int s = stitched.add_root({driver->get_id(), DB_INPUT_PORT_TYPE_COUNT});
        stitched.add_child(stitched.add_child(s, {static_cast<int>(root_gid), -1}), {static_cast<int>(child_gid), -1});
        chip.get_crf_re_network()->add_child(chip.get_crf_re_network()->add_root(node(root_gid)), node(child_gid));
    }
    pr.initialize_splitter_data(DEV_FAMILY_PELLISH, *device, LREGION::MANAGER::get(), {});
    const DYGR_ROUTE_MASK mask = generate();
    EXPECT_EQ(mask.get(drv), id("a1"));
    EXPECT_EQ(mask.get(fx), id("a1"));
    // The partner is in no network; its region comes only from its pairing with fx.
    EXPECT_EQ(mask.get(partner), id("a1"));
    // The driver element is skipped along with the hop, although its atom sits in b.
    EXPECT_EQ(mask.get(hop_drv), -1);
    EXPECT_EQ(mask.get(hop), -1);
}

// Pass 2 of the generator over the fixture's own routing, with mask entries
// and floors set beforehand.
class KprPassTwo : public KprGeneration
{
protected:
    // g (318) -> r (311) -> the element; answers the element's routing node.
    int clock_tree(uint32_t element)
    {
        // Every call adds fresh 318 and 311 elements, so two trees in one test share only the
        // element passed in.
        const int g = routing.tree().add_root(el(re(318, 13, 0)));
        return routing.tree().add_child(routing.tree().add_child(g, el(re(311, 13, 1))), el(element));
    }
    int sink(int parent, const char *region)
    {
        return routing.tree().add_child(parent, routing.add_port(atom_in(region)->get_id(), 0));
    }
    void run()
    {
        // Only pass 2 runs, so the mask entries and floors that a test sets are not touched by the
        // first pass.
        GENERATOR generator(data.get(), nullptr);
        generator.run_pass(2);
    }
};

TEST_F(KprPassTwo, FxpiLeafTakesItsMaskEntryAndItsPortsAreNotVisited)
{
    const uint32_t w = re(500, 13, 2);
    const uint32_t leaf = re(1929, 13, 3);
    const int wn = clock_tree(w);
    sink(routing.tree().add_child(wn, el(leaf)), "b"); // unrelated to the sibling's a1
    sink(wn, "a1");
    DATA_TEMPLATE &d = make_data(netlist.get());
    // The preset entry stands in for the leaf's own sinks. Had the sink in b been visited, joining
    // it with the sibling's a1 would have failed the common ancestor check, since the two meet
    // only in the root.
    d.set_mask(leaf, id("a1"));
    run();
    EXPECT_EQ(d.mask(w), id("a1"));
    EXPECT_EQ(d.mask(leaf), id("a1"));
}

TEST_F(KprPassTwo, FloorRaisesOnlyARegionBelowIt)
{
    const struct
    {
        const char *floor, *sink, *expected;
    } rows[] = {
        {"a", "a1", "a"},  // below the floor: raised to it
        {"a1", "a", "a"},  // above the floor: kept
        {"a1", "a1", "a1"},
        {"b", "a1", nullptr}, // neither
    };
    for (const auto &r : rows)
    {
        SCOPED_TRACE(std::string(r.floor) + " " + r.sink);
        // Each row starts with an empty routing tree, or the sinks of earlier rows would be
        // visited again. The route elements remain, and re() supplies a new w.
        routing = CDB_RE_ROUTING();
        const uint32_t w = re(500, 13, 2);
        sink(clock_tree(w), r.sink);
        DATA_TEMPLATE &d = make_data(netlist.get());
        // The floor is set after make_data because that call builds new mask data for each row.
        d.set_floor(w, id(r.floor));
        if (r.expected == nullptr)
        {
            EXPECT_INTERNAL_ERROR(run(), "is_ancestor || is_descendant");
            continue;
        }
        run();
        EXPECT_EQ(d.mask(w), id(r.expected));
    }
}

TEST_F(KprPassTwo, PartnerIsAddedInTheFirstRunOnly)
{
    // x's region comes from the leaf, which the second tree moves from a1 to
    // a during the first run; the second run moves x, not x's partner.
    const uint32_t x = re(1929, 13, 2);
    const uint32_t partner = re(1929, 13, 3);
    const uint32_t leaf = re(1929, 13, 4);
    const uint32_t z = re(500, 13, 5);
    rt->add_fxpi_pair(x, partner);
    routing.tree().add_child(clock_tree(x), el(leaf));
    sink(routing.tree().add_child(clock_tree(leaf), el(z)), "a");
    DATA_TEMPLATE &d = make_data(netlist.get());
    // The first run reads a1 from the leaf, so x and its partner become a1. The second tree then
    // sees z and a sink in a below the leaf, which moves the leaf to a. The second run carries a
    // up to x, while the partner keeps a1. One run() covers both runs.
    d.set_mask(leaf, id("a1"));
    run();
    EXPECT_EQ(d.mask(leaf), id("a"));
    EXPECT_EQ(d.mask(x), id("a"));
    EXPECT_EQ(d.mask(partner), id("a1"));
}

class KprGenerationDvl : public KprGeneration
{
protected:
    // The part is chosen in the constructor because SetUp of the base fixture builds the device
    // from it. The base family is set after that SetUp, which would otherwise put Pellish back.
    KprGenerationDvl() { part = DEV_PART_DRV16F672C6; }
    void SetUp() override
    {
        KprGeneration::SetUp();
        chip.set_base_family(DEV_FAMILY_DROVENAL);
    }
};

// A static clock's tree is walked forward and each wire takes the region at its own place, not one
// region for the whole tree.
TEST_F(KprGenerationDvl, StaticClockTreesTakeTheSinglePrRegionOfEachElement)
{
    const uint32_t src = re(659, 13, 0);
    const uint32_t w1 = re(500, 1, 1);
    const uint32_t row = re(311, 2, 2);
    const uint32_t w2 = re(500, 4, 4);
    const uint32_t span_nested = rt->get_global_id(rt->add_element(500, 2, 1, 0, 2, DEV_DIRECTION_RIGHT));
    const uint32_t span_outside = rt->get_global_id(rt->add_element(500, 5, 0, 0, 2, DEV_DIRECTION_LEFT));
    add_path(*rt, {src, w1, row, w2});
    add_path(*rt, {w1, span_nested});
    add_path(*rt, {w1, span_outside});
    // The walk has to end despite this edge, so an element already reached must not be expanded
    // again.
    add_path(*rt, {w2, w1}); // a loop back into the tree
    stitched.add_root({static_cast<int>(src), -1});
    const DYGR_ROUTE_MASK mask = generate();
    EXPECT_EQ(mask.get(src), id("root"));
    EXPECT_EQ(mask.get(w1), id("a1"));
    // The row element gets no region although (2, 2) is in a1, but the walk continues through it
    // to w2.
    EXPECT_EQ(mask.get(row), -1);
    EXPECT_EQ(mask.get(w2), id("a2"));
    // This wire starts at (2, 1) in a1 and runs right, beyond a1's last column into a; the inner
    // region a1 is expected.
    EXPECT_EQ(mask.get(span_nested), id("a1"));
    EXPECT_EQ(mask.get(span_outside), id("a"));

    const uint32_t up = rt->get_global_id(rt->add_element(500, 2, 1, 0, 2, DEV_DIRECTION_UP));
    // A vertical direction is refused as soon as the walk reaches such an element from src.
    rt->add_edge(src, up);
    EXPECT_INTERNAL_ERROR(generate(),
                          "dir == DEV_DIRECTION_INVALID || dir == DEV_DIRECTION_LEFT || dir == DEV_DIRECTION_RIGHT");
}

TEST_F(KprGenerationDvl, HopsAreAttributedOnlyBehindFxpiFanins)
{
    const uint32_t fx = re(1929, 13, 0);
    const uint32_t hop = re(1931, 1, 1);
    const uint32_t other = re(500, 13, 1);
    const uint32_t hop2 = re(1931, 2, 2);
    const uint32_t wire = re(287, 8, 0);
    add_path(*rt, {fx, hop});
    add_path(*rt, {other, hop2});
    // Regions whose placement and routing polygons differ: a clock's wire
    // is placed by the placement polygon, any other wire by the routing one.
    for (const auto &[name, region] : build_region_forest(LREGION::MANAGER::get(), R"(
d pr place=12,9,12,9 route=13,9,13,9
e pr place=13,10,13,10 route=12,9,12,9
)"))
        ids[name] = region;
    const uint32_t clock_wire = re(287, 12, 9);
    const uint32_t routed_wire = re(287, 13, 9);
    const uint32_t clock = re(659, 14, 9);
    add_path(*rt, {clock, clock_wire});
    stitched.add_root({static_cast<int>(clock), -1});
    // Drops messages recorded earlier, so the lines compared below come from this generation
    // alone.
    msg_clear_recorded();
    const DYGR_ROUTE_MASK mask = generate();
    std::vector<std::string> lines;
    for (const MSG_DEBUG_RECORD &r : msg_recorded_debug())
    {
        if (r.channel == "KPR" && r.text.rfind("Element ", 0) == 0)
            lines.push_back(r.text);
    }
    // The counts match what was added: three elements of type 287 and two of type 1931. The hop
    // without a region is counted too.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "Element CHAIN_RE is a routing element with 3 members because its category is inter-block wire",
                         "Element HOP_B_RE is a routing element with 2 members because its category is inter-block wire"}));
    // Both hops lie in a1, at (1, 1) and (2, 2). Only the first has a fanin of type 1929, so only
    // it gets the region.
    EXPECT_EQ(mask.get(hop), id("a1"));
    EXPECT_EQ(mask.get(hop2), -1);
    EXPECT_EQ(mask.get(wire), id("b"));
    // At (12, 9) the placement polygon belongs to d and the routing polygon to e, so d shows that
    // the clock's wire went by placement. At (13, 9) only d has a routing polygon.
    EXPECT_EQ(mask.get(clock_wire), id("d"));
    EXPECT_EQ(mask.get(routed_wire), id("d"));
}

TEST_F(KprGenerationDvl, ClockBufferNetworksBottomUpInPassTwoOnly)
{
    // Clock-buffer net: buf -> n1 -> n2 -> sink in a1. Static net: drv -> s1 -> sink.
    const uint32_t n1 = re(500, 13, 0);
    const uint32_t n2 = re(500, 13, 1);
    const uint32_t s1 = re(500, 13, 2);
    struct NET
    {
        CDB_ATOM_NODE *driver;
        std::vector<uint32_t> gids;
        CDB_ATOM_NODE *sink;
    };
    // Neither driver is in a region. The first is a clock buffer, so its elements must take their
    // region from the sink; the second is an ordinary atom.
    const NET nets[] = {{atom_in(nullptr, true), {n1, n2}, atom_in("a1")}, {atom_in(nullptr), {s1}, atom_in("b")}};
    for (const NET &net : nets)
    {
        int s = stitched.add_root({net.driver->get_id(), DB_INPUT_PORT_TYPE_COUNT});
        int c = -1;
        for (uint32_t gid : net.gids)
        {
            s = stitched.add_child(s, {static_cast<int>(gid), -1});
            // The first element becomes the root of the element network and later ones are chained
            // below it, in step with the stitched network.
            c = c == -1 ? chip.get_crf_re_network()->add_root(node(gid))
                        : chip.get_crf_re_network()->add_child(c, node(gid));
        }
        stitched.add_child(s, {net.sink->get_id(), 0});
    }
    const DYGR_ROUTE_MASK mask = generate();
    EXPECT_EQ(mask.get(n1), id("a1"));
    EXPECT_EQ(mask.get(n2), id("a1"));
    // The sink in b has no say here: the region follows the driver, which is outside every region,
    // hence root.
    EXPECT_EQ(mask.get(s1), id("root"));
}

TEST_F(KprGenerationDvl, ClockBufferLeavesNeedSinksUnlessStaticClocks)
{
    const uint32_t leaf = re(500, 13, 0);
    const int s = stitched.add_root({atom_in(nullptr, true)->get_id(), DB_INPUT_PORT_TYPE_COUNT});
    stitched.add_child(s, {static_cast<int>(leaf), -1});
    chip.get_crf_re_network()->add_root(node(leaf));
    // The leaf has neither a sink nor a child to take a region from, and it is no static clock.
    EXPECT_INTERNAL_ERROR(generate(), "this_node_single_downstream_ll_region_or_static != LREGION::INVALID_ID");

    // The same network whose element is a static clock ends in the root region.
    const uint32_t clock = re(659, 13, 1);
    CDB_RE_NETWORK &crf2 = *chip.get_crf_re_network();
    // Both networks are replaced, because the sinkless one would raise the same error again.
    crf2 = CDB_RE_NETWORK();
    stitched = CDB_RE_STITCHED_NETWORK();
    stitched.add_child(stitched.add_root({atom_in(nullptr, true)->get_id(), DB_INPUT_PORT_TYPE_COUNT}),
                       {static_cast<int>(clock), -1});
    crf2.add_root(node(clock));
    // With device clock assignment skipped, the root region has to come from the walk over this
    // network.
    cfg_set_value("kpr_mask_gen_skip_device_clock_assignment", "on");
    EXPECT_EQ(generate().get(clock), id("root"));
}

// A compile is a base compile when its predecessor has the active revision's name; a name that
// only begins with it, here with "_impl" added, does not match.
TEST(KprIsBaseCompile, PredecessorOfTheActiveRevision)
{
    const std::string revision = ACF_MANAGER::get_acf_manager()->get_active_revision_name();
    KDB_BASIC_STATE state;
    KDB_PATH path;
    path.set(KDB_PATH::LIBRARY, revision);
    state.set_predecessor(path);
    EXPECT_TRUE(KPR::MASK::is_base_compile(state));
    path.set(KDB_PATH::LIBRARY, revision + "_impl");
    state.set_predecessor(path);
    EXPECT_FALSE(KPR::MASK::is_base_compile(state));
}
} // namespace
