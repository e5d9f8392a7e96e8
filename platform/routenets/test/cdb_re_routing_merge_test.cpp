/*
 * Checks merging a partition's routing into another routing, and the operations around it:
 * comparison, compression, atom renumbering, clearing, hidden entries and the stored form of the
 * whole routing model. Most tests start from MERGE_DESIGN, a small netlist with one child netlist,
 * and compare dumps or stored text exactly. Failing calls are followed by a check that the target
 * still holds its former contents.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "kvtest.h"
#include "netlistcore/netlistcore.h"
#include "routenets/routenets.h"

namespace
{
// Top bit set marks a route element. Adding 1 to such a value keeps the bit, so merge_gid(5) + 1
// equals merge_gid(6), which the mapper in the first merge uses.
constexpr int merge_gid(int n) { return static_cast<int>(0x80000000u | static_cast<uint32_t>(n)); }

// With skip set, a port line is just "port", without the atom, type and term numbers.
std::string dump(const CDB_RE_ROUTING &r, bool skip = false)
{
    std::ostringstream os;
    r.debug_dump(os, skip);
    return os.str();
}

// top: drv --> bb.in (child: in --> sink).
struct MERGE_DESIGN
{
    MERGE_DESIGN()
    {
        drv = top.add_node("drv", CDB_ATOM_TYPE_LUT);
        drv->add_oterm();
        bb = top.add_blackbox("bb");
        // The blackbox takes over the child netlist; the raw pointer kept here is valid as long as
        // top lives.
        child = bb->set_child_netlist(std::make_unique<CDB_ATOM_NETLIST>());
        in = child->add_boundary_port("in", CDB_PORT_DIRECTION_INPUT);
        bb->bind_port(in);
        sink = child->add_node("sink", CDB_ATOM_TYPE_REGISTER);
        sink->add_iterm();
        child->connect(in->get_inner_oterm(), sink->iterms()[0]);
        top.connect(drv->oterms()[0], bb->get_input_pin(in));
        // flat numbers the atoms of the whole hierarchy, including the sink inside bb, while part
        // sees the child alone. The sink therefore has a number in each, and a merge has to
        // translate between them.
        flat.attach_atom_netlist(&top, CDB_TRAVERSE::FLATTEN);
        part.attach_atom_netlist(child, CDB_TRAVERSE::LOCAL);
        // The partition tree is re 5 with two branches: re 6 and the sink's port.
        const int root = part.tree().add_root(merge_gid(5));
        part.tree().add_child(root, merge_gid(6));
        part.tree().add_child(root, part.add_term_port(part.get_atom_number(sink), 0, 0));
    }
    // Declared before the routings attached to it, so it is destroyed after them.
    CDB_ATOM_NETLIST top;
    CDB_ATOM_NODE *drv = nullptr;
    CDB_ATOM_BLACKBOX *bb = nullptr;
    CDB_ATOM_NETLIST *child = nullptr;
    CDB_ATOM_BOUNDARY_PORT *in = nullptr;
    CDB_ATOM_NODE *sink = nullptr;
    CDB_RE_ROUTING flat;
    CDB_RE_ROUTING part;
};
} // namespace

TEST(CdbReRoutingMerge, MapsElementsAndRenumbersPortsOrLeavesTheTargetAlone)
{
    MERGE_DESIGN d;
    ASSERT_NE(d.flat.get_atom_number(d.sink), -1);
    const std::string sink_number = std::to_string(d.flat.get_atom_number(d.sink));
    // The mapper turns re 5 and 6 into 6 and 7. The port is not shifted by it but gets the sink's
    // number in flat.
    ASSERT_TRUE(d.flat.merge_partition(d.part, [](int v) { return v + 1; }));
    const std::string merged = "CDB_RE_ROUTING nodes=3 ports=1\nre 6\n  re 7\n  port atom=" + sink_number +
                               " type=0 term=0\n";
    EXPECT_EQ(dump(d.flat), merged);
    EXPECT_EQ(dump(d.flat, true), "CDB_RE_ROUTING nodes=3 ports=1\nre 6\n  re 7\n  port\n");

    // An element that maps to nothing fails the merge and adds nothing.
    EXPECT_FALSE(d.flat.merge_partition(d.part, [](int v) { return v == merge_gid(6) ? -1 : v; }));
    // The root maps well and only its child fails, so an unchanged dump shows that no partial tree
    // was added.
    EXPECT_EQ(dump(d.flat), merged);
    // So does a port whose atom the target's netlist does not hold.
    CDB_ATOM_NETLIST other;
    CDB_RE_ROUTING elsewhere;
    elsewhere.attach_atom_netlist(&other, CDB_TRAVERSE::FLATTEN);
    // With an empty mapper the elements keep their values, which leaves the port's atom as the one
    // cause of failure.
    EXPECT_FALSE(elsewhere.merge_partition(d.part, {}));
    EXPECT_EQ(elsewhere.get_size(), 0);
    // And a value past the part's port table.
    d.part.tree().add_root(7);
    // 7 lacks the top bit and so is read as a port index, but the part has a single port.
    EXPECT_FALSE(d.flat.merge_partition(d.part, {}));
    EXPECT_EQ(dump(d.flat), merged);
}

TEST(CdbReRoutingMerge, RemapCompressClearAndComparisons)
{
    MERGE_DESIGN d;
    CDB_RE_ROUTING copy;
    copy.attach_atom_netlist(d.child, CDB_TRAVERSE::LOCAL);
    ASSERT_TRUE(copy.merge_partition(d.part, {}));
    EXPECT_TRUE(copy == d.part);

    // Same elements, branches in another order and a removed node: not equal,
    // but the canonical networks agree.
    CDB_RE_ROUTING other;
    other.attach_atom_netlist(d.child, CDB_TRAVERSE::LOCAL);
    const int root = other.tree().add_root(merge_gid(5));
    other.tree().add_child(root, other.add_term_port(other.get_atom_number(d.sink), 0, 0));
    const int gone = other.tree().add_child(root, merge_gid(9));
    other.tree().add_child(root, merge_gid(6));
    other.tree().mark_deleted(gone);
    // Four nodes were added and one was removed; get_size() counts the live ones.
    EXPECT_EQ(other.get_size(), 3);
    EXPECT_FALSE(other == d.part);
    const CDB_RE_NETWORK a = other.get_canonical_unified_network();
    const CDB_RE_NETWORK b = d.part.get_canonical_unified_network();
    ASSERT_EQ(a.roots().size(), 1u);
    // Two nodes remain, re 5 and re 6: the port and the removed re 9 are left out, so the order of
    // the branches no longer matters.
    ASSERT_EQ(a.size(), 2);
    EXPECT_EQ(a.value(a.roots()[0]), merge_gid(5));
    EXPECT_EQ(a.value(a.children(a.roots()[0])[0]), merge_gid(6));
    EXPECT_EQ(b.size(), 2);

    std::vector<int> moved;
    other.compress(&moved);
    // Indexed by old node, giving the new index or -1 for a removed one. The nodes were root 0,
    // port 1, re 9 at 2 and re 6 at 3, so re 6 moves down to 2.
    EXPECT_EQ(moved, (std::vector<int>{0, 1, -1, 2}));
    EXPECT_EQ(other.tree().size(), 3);
    EXPECT_EQ(dump(other), "CDB_RE_ROUTING nodes=3 ports=1\nre 5\n  port atom=" +
                               std::to_string(other.get_atom_number(d.sink)) + " type=0 term=0\n  re 6\n");

    // The map goes from old atom id to new.
    other.remap_atom_ids({{other.get_port_info()[0].atom_id, 42}});
    EXPECT_EQ(other.get_port_info()[0].atom_id, 42);
    other.clear();
    EXPECT_EQ(other.get_size(), 0);
    EXPECT_TRUE(other.get_port_info().empty());
    // Clearing drops the tree and the ports but keeps the attached netlist.
    EXPECT_EQ(other.get_atom_netlist(), d.child);
}

TEST(CdbReRoutingMerge, FullRoutingModelRoundTripsAndRejectsMalformedText)
{
    MERGE_DESIGN d;
    auto crf = std::make_unique<CDB_RE_NETWORK>();
    const int r = crf->add_root(7);
    crf->add_child(r, 8);
    // One empty, one filled and one null network: the empty one must come back as present and the
    // null one as absent.
    CDB_ROUTING_MODEL model(std::make_unique<CDB_RE_NETWORK>(), std::move(crf), nullptr);
    auto routing = std::make_unique<CDB_RE_ROUTING>();
    routing->attach_atom_netlist(d.child, CDB_TRAVERSE::LOCAL);
    ASSERT_TRUE(routing->merge_partition(d.part, {}));
    routing->add_used_wires(287, 3);
    model.set_re_routing(std::move(routing));
    model.get_tile_settings() = std::vector<int>{0, 1};
    model.get_tile_usage() = {true, false};
    // The second entry has no rows, which is stored as a bare "0" line.
    model.get_power_supply_voltages() = {{{900, 950}}, {}};
    model.get_preserved_slacks().add({-5, 120});

    std::string bytes;
    ASSERT_TRUE(model.write_bytes(bytes));
    const std::string port = std::to_string(model.get_re_routing()->get_port_info()[0].atom_id);
    EXPECT_EQ(bytes, "wires 0\ntiles 10-\nrenet 0 0\nrenet 1 2\n7 -1\n8 0\nrouting 1 3 1\n" + port +
                         " 0 0\n" + std::to_string(merge_gid(5)) + " -1\n" + std::to_string(merge_gid(6)) +
                         " 0\n0 0\n287 3\nsettings 2 0 1\nvolts 2\n1\n2 900 950\n0\nslacks 1\n-5 120\n");
    CDB_ROUTING_MODEL back;
    ASSERT_TRUE(back.read_bytes(bytes));
    std::string again;
    ASSERT_TRUE(back.write_bytes(again));
    EXPECT_EQ(again, bytes);
    EXPECT_EQ(back.get_re_network(CDB_RE_NETWORK_TYPE_FCD), nullptr);
    EXPECT_EQ(back.get_re_routing()->get_used_wires(287), 3);

    // Each text opens with valid wires and tiles lines, so the rejection comes from the part that
    // follows.
    const std::vector<std::string> malformed = {
        "wires 0\ntiles -\nrenet 3 0\n",          // no such network
        "wires 0\ntiles -\nrenet 1 1\n7 0\n",     // a parent that is not earlier
        "wires 0\ntiles -\nrenet 1 0\nrenet 1 0\n", // twice
        "wires 0\ntiles -\nrouting 0 1 0\n5 -2\n",
        "wires 0\ntiles -\nrouting 9999 0 0\n",
        "wires 0\ntiles -\nrouting 0 1 0\n3 -1\n",     // a port index past the table
        "wires 0\ntiles -\nsettings 2 0\n",
        "wires 0\ntiles -\nvolts 0\n",
        "wires 0\ntiles -\nslacks 1\n-5\n",
        "wires 0\ntiles -\nunknown\n",
    };
    for (const std::string &text : malformed)
    {
        EXPECT_FALSE(back.read_bytes(text)) << text;
        std::string kept;
        // back still holds the full model from the round trip; writing it again shows that the
        // failed read replaced nothing.
        ASSERT_TRUE(back.write_bytes(kept));
        EXPECT_EQ(kept, bytes) << text;
    }
}

namespace
{
TEST(CdbReRoutingHidden, HiddenEntriesOffsetsAndTheIndexMap)
{
    CDB_RE_ROUTING r;
    const int a = r.tree().add_root(merge_gid(1));
    const int b = r.tree().add_child(a, merge_gid(2));
    EXPECT_FALSE(r.is_hidden(b));
    EXPECT_EQ(r.get_hidden_set_size(), 0);
    r.set_hidden(b, true);
    EXPECT_TRUE(r.is_hidden(b));
    EXPECT_FALSE(r.is_hidden(a));
    EXPECT_FALSE(r.is_hidden(7)) << "beyond the set";
    // The size is one past the highest index set, not the number of hidden nodes: hiding node 1
    // alone gives 2.
    EXPECT_EQ(r.get_hidden_set_size(), 2);
    // Offsets are looked up by element id, whereas the hidden flag and the index map go by node
    // index.
    EXPECT_EQ(r.get_hidden_offset(r.get_id(b)), CDB_RE_ROUTING::s_no_hidden_offset);
    r.set_hidden_offset(r.get_id(b), -1);
    EXPECT_EQ(r.get_hidden_offset(r.get_id(b)), -1);
    EXPECT_EQ(r.get_index_map_entry(b), -1);
    r.set_index_map_entry(b, a);
    EXPECT_EQ(r.get_index_map_entry(b), a);
    r.clear();
    EXPECT_FALSE(r.is_hidden(b));
    EXPECT_EQ(r.get_index_map_entry(b), -1);
    // The node is gone after clear(), so the id is built directly instead of asking get_id().
    EXPECT_EQ(r.get_hidden_offset(static_cast<uint32_t>(merge_gid(2))), CDB_RE_ROUTING::s_no_hidden_offset);
}
} // namespace
