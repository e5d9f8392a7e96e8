/*
 * Checks the routing checks themselves: whether a snapshot's atoms are placed as its stage
 * requires, and whether the partitions' routing shares add up to the flat routing. A fixture
 * builds a small flat routing, and each test then hands the partitions shares that match it or
 * differ in one known way. The checks are called directly and also through the fitter's checks
 * around a commit. Outcomes are read from debug lines, internal errors and dump files, so tests
 * that compare routing run in a temporary current directory.
 */
#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "instancetree/instancetree.h"
#include "khd_check_design_sys.h"
#include "khd_database_impl.h"
#include "khd_routing_split_fixture.h"
#include "khd_utils_sys.h"
#include "kvtest.h"
#include "partcatalog/dev_device.h"
#include "partloader/partloader.h"

namespace fs = std::filesystem;

namespace
{
using IMPL = KHD_DATABASE_UTILS::IMPL;

// The split fixture with a loaded device, placed atoms and one net per
// partition in the flat routing: drv -> a -> reg (top), cdrv -> b -> cg
// (child). Each partition's share is made by hand so that a test can make
// the two sides differ.
struct CHECKED_DESIGN : KHD_SPLIT_DESIGN
{
    // The topologies, the netlist and the binding come first, because the atoms and terminals used
    // below belong to them. Die data for placement and routing is loaded before any routing
    // element is made.
    CHECKED_DESIGN()
    {
        build_topologies();
        chip->set_atom_netlist(top);
        bind();
        DEV_DIE_INFO &die = *DMGR_UTILITY::get_current_device()->get_die_info();
        die.load_data(DEV_DIE_INFO_TYPE_PLACE);
        die.load_data(DEV_DIE_INFO_TYPE_ROUTE);
        f.design->get_flat_state().get_hdb().set_completion(true);
        // Every atom starts out placed, so a test makes a design incomplete by setting a single
        // atom to -1.
        for (CDB_ATOM_NODE *atom : top->nodes(CDB_TRAVERSE::FLATTEN))
            atom->set_location_index(1);
        a = re(311, 1, 1);
        b = re(311, 2, 1);
        // These two elements are created but not entered in the flat routing. A share that uses
        // one of them therefore differs from the flat side until a test adds it there.
        stub = re(311, 3, 1);
        wire = re(311, 4, 1);
        sink(chain(net(drv->oterms()[0]), {a}), reg->iterms()[0]);
        sink(chain(net(cdrv->oterms()[0]), {b}), cg->iterms()[0]);
    }
    // A share of the partition's netlist with the nets given as
    // (driving terminal, element, sink terminal).
    struct NET
    {
        const CDB_ATOM_OTERM *from;
        uint32_t element;
        const CDB_ATOM_ITERM *to;
    };
    // Builds a routing of its own for the partition, with one tree of driver, element and sink for
    // each net, and puts it into the partition's state. An empty net list gives a share without
    // any nodes.
    void share(KHD_PARTITION &partition, CDB_ATOM_NETLIST &netlist, const std::vector<NET> &nets)
    {
        auto routing = std::make_unique<CDB_RE_ROUTING>();
        routing->attach_atom_netlist(&netlist, CDB_TRAVERSE::FLATTEN);
        for (const NET &n : nets)
        {
            // Output port types are numbered after the input ones, so an output of port type 0 is
            // entered as DB_INPUT_PORT_TYPE_COUNT. Without the offset a driver could be taken for
            // an input terminal of the same atom; the sink below uses its port type unchanged.
            const int root = routing->tree().add_root(
                routing->add_term_port(routing->get_atom_number(n.from->get_atom()),
                                       DB_INPUT_PORT_TYPE_COUNT + n.from->get_port_type(), n.from->get_index()));
            const int element = routing->tree().add_child(root, static_cast<int>(n.element));
            routing->tree().add_child(element, routing->add_term_port(routing->get_atom_number(n.to->get_atom()),
                                                                      n.to->get_port_type(), n.to->get_index()));
        }
        auto *model = new CDB_ROUTING_MODEL();
        model->set_re_routing(std::move(routing));
        partition.get_state(KHD_PARTITION::s_unspecified)->get_kdb_state()->put_model(model);
    }
    // The shares the flat routing splits into.
    void matching_shares()
    {
        share(top_partition(), *top, {{drv->oterms()[0], a, reg->iterms()[0]}});
        share(child_partition(), *child, {{cdrv->oterms()[0], b, cg->iterms()[0]}});
    }
    void validate(KHD_SNAPSHOT::ENUM snapshot) { IMPL::validate_split_route(*f.design, snapshot); }
    uint32_t a = 0, b = 0, stub = 0, wire = 0;
};

TEST(KhdRouteCheck, CompleteRoutingIsOnlyADebugAnswerAndUnplacedAtomsAfterRoutingAreAnInternalError)
{
    struct CASE
    {
        KHD_SNAPSHOT::ENUM snapshot;
        bool placed;
        const char *line; // null: nothing written
    };
    // An unplaced atom is no news at synthesized and only a debug line at placed. The case of
    // routed with an unplaced atom is missing here because it raises an internal error, which is
    // tested after the loop.
    const CASE cases[] = {
        {KHD_SNAPSHOT::SYNTHESIZED, false, nullptr},
        {KHD_SNAPSHOT::PLACED, false, "Snapshot has not completed routing"},
        {KHD_SNAPSHOT::PLACED, true, "Snapshot has completed routing"},
        {KHD_SNAPSHOT::ROUTED, true, "Snapshot has completed routing"},
    };
    for (const CASE &c : cases)
    {
        SCOPED_TRACE(KHD_SNAPSHOT(c.snapshot).to_string() + (c.placed ? " placed" : " unplaced"));
        CHECKED_DESIGN d;
        // One atom without a location is enough to make the whole snapshot incomplete.
        if (!c.placed)
            d.creg->set_location_index(-1);
        msg_clear_recorded();
        IMPL::check_snapshot_has_complete_routing(*d.f.design, c.snapshot);
        if (c.line == nullptr)
            EXPECT_TRUE(kvtest::debug_lines("KHD").empty());
        else
            EXPECT_EQ(kvtest::debug_lines("KHD"), std::vector<std::string>{c.line});
    }
    CHECKED_DESIGN d;
    d.creg->set_location_index(-1);
    EXPECT_INTERNAL_ERROR(IMPL::check_snapshot_has_complete_routing(*d.f.design, KHD_SNAPSHOT::ROUTED),
                          "Post-routed snapshot with unplaced atoms!");
    // The fitter's check before a commit runs it.
    EXPECT_INTERNAL_ERROR(KHD_CHECK_DESIGN::fit_pre_commit_design_check(*d.f.design, KHD_SNAPSHOT::ROUTED),
                          "Post-routed snapshot with unplaced atoms!");
    // Black boxes and boundary ports have no location of their own.
    d.creg->set_location_index(1);
    d.bb->set_location_index(-1);
    d.in1->set_location_index(-1);
    EXPECT_FALSE(KHD_CHECK_DESIGN::check_unplaced_atoms_in_routed_snapshot(*d.f.design));
}

TEST(KhdRouteCheck, SplitRoutingThatAddsUpPassesAndTheSwitchTurnsTheCheckOff)
{
    // The dump files have relative names, so they would land in the current directory.
    kvtest::IN_TEMP_DIR here;
    CHECKED_DESIGN d;
    d.matching_shares();
    msg_clear_recorded();
    d.validate(KHD_SNAPSHOT::ROUTED);
    EXPECT_EQ(
        kvtest::debug_lines("KHD"),
        (std::vector<std::string>{"KHD_ROUTE_CHECK::validate_split_route of split cdb re routing at snapshot routed",
                                  "Compare flat routing vs split routing", "Compare split routing vs flat routing"}));
    // Dumps are written only on a mismatch, so a passing check leaves the folder empty.
    EXPECT_TRUE(fs::is_empty(here.path()));

    // Off, even a broken split is not looked at.
    d.share(d.child_partition(), *d.child, {});
    KHD_SCOPED_INI off("khd_cdb_re_routing_check", "off");
    msg_clear_recorded();
    d.validate(KHD_SNAPSHOT::ROUTED);
    EXPECT_EQ(kvtest::debug_lines("KHD"), std::vector<std::string>{"validate_split_route cannot be run."});
}

TEST(KhdRouteCheck, AMismatchListsTheNodesDumpsBothSidesAndIsAnInternalError)
{
    kvtest::IN_TEMP_DIR here;
    CHECKED_DESIGN d;
    // The child's share lost b and holds a wire the flat routing never used.
    d.share(d.top_partition(), *d.top, {{d.drv->oterms()[0], d.a, d.reg->iterms()[0]}});
    d.share(d.child_partition(), *d.child, {{d.cdrv->oterms()[0], d.wire, d.cg->iterms()[0]}});
    msg_clear_recorded();
    EXPECT_INTERNAL_ERROR(d.validate(KHD_SNAPSHOT::ROUTED),
                          "validate_split_route check failed (see debug messages for more info):\n"
                          "            \tsnapshot:routed\n\tflat_vs_split:FAILED\n\tsplit_vs_flat:FAILED\n");
    // The wire is found when the split side is compared with the flat one, and b when the flat
    // side is compared with the split one. Both directions are needed, since either alone would
    // miss one of the two nodes.
    EXPECT_TRUE(kvtest::has_debug_line("KHD", "\tGID: " + std::to_string(d.wire)));
    EXPECT_TRUE(kvtest::has_debug_line("KHD", "\tGID: " + std::to_string(d.b)));
    EXPECT_TRUE(kvtest::has_debug_line("KHD", "Dump flat routing in file flat_route.routed.rt"));
    const std::string child_file = "split_route." + d.child_partition().get_partition_name() + ".routed.rt";
    EXPECT_TRUE(kvtest::has_debug_line("KHD", "Dump split routing in file " + child_file));
    // The dump gives the element number without its top bit, while the debug lines above use the
    // full value, hence the mask.
    EXPECT_NE(kvtest::read_file("flat_route.routed.rt").find("re " + std::to_string(d.b & 0x7fffffffu)),
              std::string::npos);
    EXPECT_NE(kvtest::read_file(child_file).find("re " + std::to_string(d.wire & 0x7fffffffu)), std::string::npos);
    EXPECT_TRUE(fs::exists("split_route." + d.top_partition().get_partition_name() + ".routed.rt"));
    // The fitter's check after a commit runs it.
    EXPECT_EQ(kvtest::internal_error_of([&] {
                  // Searching backwards from position 0 can match only at the start, so this
                  // compares the beginning of the message and leaves the rest open.
                  KHD_CHECK_DESIGN::fit_post_commit_design_check(*d.f.design, KHD_SNAPSHOT::ROUTED);
              }).expression.rfind("validate_split_route check failed", 0),
              0u);
}

// Up to placed, with a preserved partition, a share may hold nodes the flat
// routing dropped, but not a stub driven by a partition boundary port.
TEST(KhdRouteCheck, PreservedPartitionAtPlacedMayKeepNodesButNotItsStubs)
{
    struct CASE
    {
        KHD_SNAPSHOT::ENUM snapshot;
        bool stub_in_flat;
        bool fails;
    };
    // The wire is extra in each case. At placed it is tolerated, so only a missing stub makes the
    // check fail; at routed the stub is present and the extra wire alone makes it fail.
    for (const CASE &c : {CASE{KHD_SNAPSHOT::PLACED, true, false}, CASE{KHD_SNAPSHOT::PLACED, false, true},
                          CASE{KHD_SNAPSHOT::ROUTED, true, true}})
    {
        SCOPED_TRACE(KHD_SNAPSHOT(c.snapshot).to_string() + (c.stub_in_flat ? " stub in flat" : " stub missing"));
        kvtest::IN_TEMP_DIR here;
        CHECKED_DESIGN d;
        if (c.stub_in_flat)
            d.chain(d.flat().tree().add_root(static_cast<int>(d.stub)), {});
        d.share(d.top_partition(), *d.top, {{d.drv->oterms()[0], d.a, d.reg->iterms()[0]}});
        // in1 -> stub -> creg, cdrv -> b -> cg, cdrv -> wire -> cg
        d.share(d.child_partition(), *d.child,
                {{d.in1->get_inner_oterm(), d.stub, d.creg->iterms()[0]},
                 {d.cdrv->oterms()[0], d.b, d.cg->iterms()[0]},
                 {d.cdrv->oterms()[0], d.wire, d.cg->iterms()[0]}});
        // Read-only status is what makes the child count as preserved.
        KHD_UTILS::set_read_only_status(*d.child_partition().get_state(KHD_PARTITION::s_unspecified)->get_kdb_state(),
                                        true);
        msg_clear_recorded();
        if (c.fails)
            kvtest::internal_error_of([&] { d.validate(c.snapshot); });
        else
            d.validate(c.snapshot);
        // Of the three elements in the child's share only stub is driven by a boundary port; b and
        // wire are driven by an atom inside the partition, so the size is 1. The stubs are worked
        // out at placed but not at routed.
        EXPECT_EQ(kvtest::has_debug_line("KHD", "calculate_cross_partition_stub has size 1"),
                  c.snapshot == KHD_SNAPSHOT::PLACED);
        // A node is listed only if it counts as a difference: the stub when the flat routing lacks
        // it, the wire only at routed.
        EXPECT_EQ(kvtest::has_debug_line("KHD", "\tGID: " + std::to_string(d.stub)), !c.stub_in_flat);
        EXPECT_EQ(kvtest::has_debug_line("KHD", "\tGID: " + std::to_string(d.wire)),
                  c.snapshot == KHD_SNAPSHOT::ROUTED);
    }
}
} // namespace
