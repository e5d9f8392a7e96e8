// The block mapper: atoms to blocks, the block set, chain traces, the dump.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "blockgraph/blockgraph.h"
#include "bsgi_cdb_block_mapper.h"
#include "bsgi_flow_tracker.h"
#include "bsgi_import_fixture.h"
#include "bsgi_test_device.h"
#include "kvtest.h"
#include "siliconutils/siliconutils.h"
#include "switchreader/switchreader.h"

using namespace bsgitest;

namespace
{
// The small device current, the flow tracker emptied before and after.
struct MAPPER_FIXTURE
{
    // The members are built before this body runs, so the tracker is emptied with the device and
    // the design already in place.
    MAPPER_FIXTURE() { BSGI_FLOW_TRACKER::get_instance().reset(); }
    ~MAPPER_FIXTURE()
    {
        // The tracker and the configuration switch outlive a test. A flow or a switch left behind
        // would change the block set of the next mapper built in the same process.
        BSGI_FLOW_TRACKER::get_instance().reset();
        cfg_set_off("bsgi_skip_invalid_blocks");
    }
    // Declared before the design, so the design is built over a current device and destroyed while
    // that device still stands.
    SMALL_DEVICE_FIXTURE device;
    IMPORT_DESIGN design;
};

// Takes bare uids, without the "instance:" prefix that a flow carries, so an expected set can be
// compared directly with m_blocks.
std::set<BSGI_ICD_BLOCK_INSTANCE> blocks(std::initializer_list<const char *> uids)
{
    std::set<BSGI_ICD_BLOCK_INSTANCE> out;
    for (const char *uid : uids)
        out.insert(BSGI_ICD_BLOCK_INSTANCE(uid));
    return out;
}
} // namespace

// The constructor turns tracked flows into m_blocks and registers the mapper as the single
// instance; the destructor unregisters it. The steps depend on that lifetime: a mapper still alive
// would make the next construction fail for the wrong reason.
TEST(BsgiBlockMapper, EnabledBlocksFormTheBlockSet)
{
    MAPPER_FIXTURE f;
    BSGI_FLOW_TRACKER &tracker = BSGI_FLOW_TRACKER::get_instance();
    // A flow that names a block type passes the type check but puts no instance in the set: lab_a
    // is a la_lab too, and it is not among the expected blocks below.
    tracker.add_flow("la_lab");
    tracker.add_flow("instance:lab_b");
    tracker.add_flow("instance:nowhere");
    MSG_INTERNAL_ERROR_TRAP trap;
    EXPECT_INTERNAL_ERROR(BSGI_CDB_BLOCK_MAPPER::get_instance(), "s_instance != NULL");
    {
        BSGI_CDB_BLOCK_MAPPER mapper;
        EXPECT_EQ(BSGI_CDB_BLOCK_MAPPER::get_instance(), &mapper);
        // The refused second mapper must leave the first one registered and usable, as the checks
        // after it go on with the first.
        EXPECT_INTERNAL_ERROR(BSGI_CDB_BLOCK_MAPPER second, "s_instance == NULL");
        EXPECT_EQ(mapper.m_blocks, blocks({"lab_b", "nowhere"}));
        // An enabled block without a valid configuration instance is a
        // routing block.
        EXPECT_TRUE(mapper.is_routing_block("nowhere"));
        EXPECT_FALSE(mapper.is_routing_block("lab_b"));
        EXPECT_TRUE(mapper.has_block(BSGI_ICD_BLOCK_INSTANCE("lab_b")));
        EXPECT_FALSE(mapper.has_block(BSGI_ICD_BLOCK_INSTANCE("lab_a")));
        // Asking for no blocks at all holds trivially; otherwise one absent uid, such as lab_a
        // below, is enough for a false answer.
        EXPECT_TRUE(mapper.has_blocks({}));
        EXPECT_TRUE(mapper.has_blocks(blocks({"lab_b", "nowhere"})));
        EXPECT_FALSE(mapper.has_blocks(blocks({"lab_b", "lab_a"})));
    }
    EXPECT_FALSE(BSGI_CDB_BLOCK_MAPPER::has_instance());

    // A tracked flow that names no block type of the model.
    tracker.add_flow("nonesuch");
    // The earlier flows are still tracked, so nonesuch is the one entry that stops this
    // construction.
    EXPECT_INTERNAL_ERROR(BSGI_CDB_BLOCK_MAPPER mapper, "nonesuch is not a valid block type in DBCM");
    EXPECT_FALSE(BSGI_CDB_BLOCK_MAPPER::has_instance()) << "a failed construction leaves no mapper";
    cfg_set_on("bsgi_skip_invalid_blocks");
    // Cleared so that the warning found below can only come from the construction that follows.
    msg_clear_recorded();
    BSGI_CDB_BLOCK_MAPPER mapper;
    EXPECT_TRUE(kvtest::has_debug_line("BSGI", "WARNING: Skipping unknown block nonesuch"));
    // lab_b and nowhere remain; the skipped flow leaves no entry behind.
    EXPECT_EQ(mapper.m_blocks.size(), 2u);
}

// Builds one atom for each reason to be kept or left out, then reads the map in both directions:
// block to atom ids and atom id to uid. The placements must be complete before the map is built,
// since it is filled in its constructor.
TEST(BsgiBlockMapper, PlacedAtomsByBlock)
{
    MAPPER_FIXTURE f;
    IMPORT_DESIGN &design = f.design;
    CDB_ATOM_NODE *a1 = design.atom("u|a1", CDB_ATOM_TYPE_LUT);
    CDB_ATOM_NODE *port = kvfixtures::add_port(*design.nl, "in", CDB_PORT_DIRECTION_INPUT);
    CDB_ATOM_NODE *vpin = design.atom("u|vpin", CDB_ATOM_TYPE_LUT);
    CDB_ATOM_NODE *wire = design.atom("u|wire", CDB_ATOM_TYPE_LUT);
    CDB_ATOM_NODE *fxpi = design.atom("u|fxpi", CDB_ATOM_TYPE_LUT);
    CDB_ATOM_NODE *b1 = design.atom("u|b1", CDB_ATOM_TYPE_REGISTER);
    CDB_ATOM_NODE *a2 = design.atom("u|a2", CDB_ATOM_TYPE_REGISTER);
    // All four share lab_a, so port and vpin can be left out only for what they are, not for where
    // they sit.
    for (CDB_ATOM_NODE *atom : {a1, port, vpin, a2})
        atom->set_location_index(static_cast<int32_t>(f.device.d.lab_a));
    vpin->set_bit(CDB_ATOM_BIT_VIRTUAL_PIN);
    wire->set_location_index(static_cast<int32_t>(f.device.d.wire_a)); // a router id
    b1->set_location_index(static_cast<int32_t>(f.device.d.lab_b));
    // An FXPI location outside a LAB is left out; a LAB one counts.
    DEV_DIE_INFO *die = bsgi_get_die_info();
    fxpi->set_location_index(static_cast<int32_t>(f.device.d.io));
    CUT_DEV_FXPI_UTIL::set_fxpi_gid(die, f.device.d.io, true);
    // b1 sits on lab_b, which is marked as well, so the mark alone must not exclude an atom; fxpi
    // is excluded because its marked location is the I/O block.
    CUT_DEV_FXPI_UTIL::set_fxpi_gid(die, f.device.d.lab_b, true);
    // Only a1 gets a location text; a2 stays without one to show how the property looks then.
    design.proxy->locations[a1] = "LAB_X2_Y1_N0";

    BSGI_UID_ATOM_MAP map;
    // m_atom_map takes in the whole netlist, including the atoms left out of the blocks. The
    // filtering shows only in the uid lookups.
    EXPECT_EQ(map.m_atom_map.size(), design.nl->size());
    EXPECT_EQ(map.get_atom_ids(BSGI_ICD_BLOCK_INSTANCE("lab_a")), (std::vector<int32_t>{a1->get_id(), a2->get_id()}));
    EXPECT_EQ(map.get_atom_ids(BSGI_ICD_BLOCK_INSTANCE("lab_b")), (std::vector<int32_t>{b1->get_id()}));
    EXPECT_EQ(map.get_uid(b1->get_id()), "lab_b");
    // Starts with a foreign uid to show that get_block_instances replaces the contents of the set
    // instead of adding to them.
    std::set<BSGI_ICD_BLOCK_INSTANCE> held = blocks({"stale"});
    map.get_block_instances(held);
    EXPECT_EQ(held, blocks({"lab_a", "lab_b"}));

    BSG_NETLIST netlist;
    BSG_NODE *node = netlist.create_node_if_needed("lab_a").first;
    map.add_atom_properties(node, BSGI_ICD_BLOCK_INSTANCE("lab_a"));
    // The key is "atom_" and the atom id, so two atoms of one block cannot overwrite each other.
    // Without a location, as for a2, the value ends after the path with no trailing space.
    EXPECT_EQ(node->get_properties().get_string("atom_" + std::to_string(a1->get_id())),
              "drovenal_lut " + a1->get_hpath() + " LAB_X2_Y1_N0");
    EXPECT_EQ(node->get_properties().get_string("atom_" + std::to_string(a2->get_id())),
              "drovenal_register " + a2->get_hpath());

    MSG_INTERNAL_ERROR_TRAP trap;
    for (const CDB_ATOM_NODE *left_out : std::vector<const CDB_ATOM_NODE *>{port, vpin, wire, fxpi})
        EXPECT_INTERNAL_ERROR(map.get_uid(left_out->get_id()),
                              "m_atom_id_uid_map.find(atom_id) != m_atom_id_uid_map.end()")
            << left_out->get_name();
    // An id that no atom has fails in the atom map itself, a different check from that of a known
    // atom without a block.
    EXPECT_INTERNAL_ERROR(map.m_atom_map.get_atom(-5), "it != m_id_node_map.end()");
    // An unplaced atom stops the mapping.
    design.atom("u|loose", CDB_ATOM_TYPE_LUT);
    // The loose atom is added last because a single unplaced atom makes the constructor fail, and
    // the map used above could not have been built.
    EXPECT_INTERNAL_ERROR(BSGI_UID_ATOM_MAP loose, "gid != DEV_ILLEGAL_GLOBAL_ID");
    // The marks are kept for the die and not in this test's objects, so they are taken off by
    // hand.
    CUT_DEV_FXPI_UTIL::clear(die);
}

// Here the location is legal but leads to no configured block. Construction passes over such atoms
// quietly, and the failure comes later, when somebody asks for their uid.
TEST(BsgiBlockMapper, AtomsOnSitesWithoutAConfiguredBlockHaveNone)
{
    MAPPER_FIXTURE f;
    IMPORT_DESIGN &design = f.design;
    // The I/O block has no configuration instance; a gid past the device's
    // elements is no block at all (a clocking site of the stand-in fitter).
    CDB_ATOM_NODE *io = design.atom("u|io", CDB_ATOM_TYPE_LUT);
    io->set_location_index(static_cast<int32_t>(f.device.d.io));
    CDB_ATOM_NODE *site = design.atom("u|pll", CDB_ATOM_TYPE_LUT);
    site->set_location_index(static_cast<int32_t>(f.device.d.file.get_num_gids() + 5));
    CDB_ATOM_NODE *lab = design.atom("u|lab", CDB_ATOM_TYPE_LUT);
    lab->set_location_index(static_cast<int32_t>(f.device.d.lab_a));
    const BSGI_UID_ATOM_MAP map;
    // Three atoms went in and one entry came out, so io and site have no entry at all rather than
    // one with an empty uid.
    EXPECT_EQ(map.m_atom_id_uid_map.size(), 1u);
    EXPECT_EQ(map.get_uid(lab->get_id()), "lab_a");
    MSG_INTERNAL_ERROR_TRAP trap;
    EXPECT_INTERNAL_ERROR(map.get_uid(io->get_id()), "m_atom_id_uid_map.find(atom_id) != m_atom_id_uid_map.end()");
    EXPECT_INTERNAL_ERROR(map.get_uid(site->get_id()), "m_atom_id_uid_map.find(atom_id) != m_atom_id_uid_map.end()");
}

// The trace starts at dst and steps back while the element has exactly one fan-in, recording each
// element it reaches. It answers true when a run of kind 266 gives way to another kind, and false
// when the walk ends otherwise. The graph below holds one small shape per outcome.
TEST(BsgiBlockMapper, ChainTracesThroughKind266)
{
    SMALL_DEVICE d = make_small_device();
    kvfixtures::DEVICE_FILE &file = d.file;
    constexpr int k_run = 266;
    auto re = [&](int element, int y) { return file.re(element, 5, y); };
    // dst <- r1 <- r2 (266) <- r3 (266) <- end (wire): true.
    const uint32_t end = re(kvfixtures::KV_RE_WIRE, 0), r3 = re(k_run, 0), r2 = re(k_run, 1),
                   r1 = re(kvfixtures::KV_RE_WIRE, 1), dst = re(kvfixtures::KV_RE_WIRE, 2);
    // Paths are listed from source to destination, the reverse of the order in which the trace
    // visits them.
    file.path({end, r3, r2, r1, dst}, DYGR_GRAPH_TYPE_CRF);
    // lone: no fan-in. fork <- two wires.
    const uint32_t lone = re(kvfixtures::KV_RE_WIRE, 3), fork = re(kvfixtures::KV_RE_WIRE, 4);
    file.edge(end, fork, DYGR_GRAPH_TYPE_CRF);
    file.edge(lone, fork, DYGR_GRAPH_TYPE_CRF);
    // branch_dst <- b266 <- b266b (266, two fan-ins): the run branches
    // before it ends.
    const uint32_t b266b = file.re(k_run, 3, 0), b266 = file.re(k_run, 4, 0),
                   branch_dst = file.re(kvfixtures::KV_RE_WIRE, 4, 1);
    file.path({b266b, b266, branch_dst}, DYGR_GRAPH_TYPE_CRF);
    file.edge(end, b266b, DYGR_GRAPH_TYPE_CRF);
    file.edge(lone, b266b, DYGR_GRAPH_TYPE_CRF);
    // loop_dst <- c1 (266) <- c2 (266) <- c1: a loop of single fan-ins.
    const uint32_t c1 = file.re(k_run, 4, 2), c2 = file.re(k_run, 4, 3), loop_dst = file.re(kvfixtures::KV_RE_WIRE, 4, 3);
    file.path({c2, c1, loop_dst}, DYGR_GRAPH_TYPE_CRF);
    // Closes the loop: c1 is the fan-in of c2 and c2 that of c1. Every step has a single fan-in,
    // so counting fan-ins alone would never end the walk.
    file.edge(c1, c2, DYGR_GRAPH_TYPE_CRF);
    // plain_dst <- w1 <- lone: single fan-ins, no kind 266.
    const uint32_t w1 = file.re(kvfixtures::KV_RE_WIRE, 4, 4), plain_dst = file.re(kvfixtures::KV_RE_WIRE, 4, 5);
    file.path({lone, w1, plain_dst}, DYGR_GRAPH_TYPE_CRF);
    DEVICE_SCOPE scope;
    // The graph is complete at this point; the file is installed and then loaded by part name
    // before any die information is asked for.
    scope.install(file);
    bsgi_load_device(k_part_name);
    const DEV_DIE_INFO *die = bsgi_get_die_info();

    const struct
    {
        const char *label;
        uint32_t dst;
        bool answer;
        std::vector<uint32_t> chain;
    } cases[] = {
        {"run then another kind", dst, true, {dst, r1, r2, r3, end}},
        {"no fan-in", lone, false, {lone}},
        {"two fan-ins", fork, false, {fork}},
        {"run into a branch", branch_dst, false, {branch_dst, b266, b266b}},
        {"loop", loop_dst, false, {loop_dst, c1, c2}},
        {"no kind 266", plain_dst, false, {plain_dst, w1, lone}},
    };
    for (const auto &c : cases)
    {
        // The leftover 99 must be gone afterwards: the trace clears the caller's vector first,
        // also when the answer is false.
        std::vector<uint32_t> chain = {99};
        EXPECT_EQ(bsgi_trace_re_gid_chain(&chain, die, c.dst), c.answer) << c.label;
        EXPECT_EQ(chain, c.chain) << c.label;
    }
    MSG_INTERNAL_ERROR_TRAP trap;
    std::vector<uint32_t> chain;
    // One condition guards all three arguments, so each call below breaks a single part of it and
    // expects the same text.
    const char *const expression =
        "re_gids != nullptr && die_info != nullptr && dst_re_gid != DEV_ILLEGAL_GLOBAL_ID";
    EXPECT_INTERNAL_ERROR(bsgi_trace_re_gid_chain(nullptr, die, dst), expression);
    EXPECT_INTERNAL_ERROR(bsgi_trace_re_gid_chain(&chain, nullptr, dst), expression);
    EXPECT_INTERNAL_ERROR(bsgi_trace_re_gid_chain(&chain, die, DEV_ILLEGAL_GLOBAL_ID), expression);
}

TEST(BsgiBlockMapper, DumpPrintsEveryAtomUntilOneWithoutBlock)
{
    MAPPER_FIXTURE f;
    IMPORT_DESIGN &design = f.design;
    CDB_ATOM_NODE *a1 = design.atom("u|a1", CDB_ATOM_TYPE_LUT);
    CDB_ATOM_NODE *b1 = design.atom("u|b1", CDB_ATOM_TYPE_REGISTER);
    a1->set_location_index(static_cast<int32_t>(f.device.d.lab_a));
    b1->set_location_index(static_cast<int32_t>(f.device.d.lab_b));
    design.proxy->locations[a1] = "LAB_X2_Y1_N0";
    // The location column stays in place when it is empty: b1 has none, which leaves two spaces
    // between its id and lab_b.
    const std::string lines = "ATOM_HEADER block_type node_name atom_id location uid uid_type\n"
                              "ATOM: drovenal_lut " + a1->get_hpath() + " " + std::to_string(a1->get_id()) +
                              " LAB_X2_Y1_N0 lab_a la_lab\n"
                              "ATOM: drovenal_register " + b1->get_hpath() + " " + std::to_string(b1->get_id()) +
                              "  lab_b la_lab\n";
    testing::internal::CaptureStdout();
    bsgi_dump_atom_block_mappings();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), lines);

    // A virtual pin has no block: the dump stops there.
    CDB_ATOM_NODE *vpin = design.atom("u|vpin", CDB_ATOM_TYPE_LUT);
    vpin->set_location_index(static_cast<int32_t>(f.device.d.lab_a));
    vpin->set_bit(CDB_ATOM_BIT_VIRTUAL_PIN);
    // This atom could be mapped, but it comes after the virtual pin. Its absence from the output
    // shows that the dump ends at the failure and does not skip ahead.
    design.atom("u|after", CDB_ATOM_TYPE_LUT)->set_location_index(static_cast<int32_t>(f.device.d.lab_a));
    MSG_INTERNAL_ERROR_TRAP trap;
    testing::internal::CaptureStdout();
    EXPECT_INTERNAL_ERROR(bsgi_dump_atom_block_mappings(),
                          "m_atom_id_uid_map.find(atom_id) != m_atom_id_uid_map.end()");
    // The header and the lines of a1 and b1 were already printed when the lookup failed, so the
    // output equals that of the successful dump.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), lines);
}
