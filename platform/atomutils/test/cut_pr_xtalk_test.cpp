// PR crosstalk utilities: the stitched forest of a routing, the partitions
// to avoid, the records and the statistics file.
#include <gtest/gtest.h>

#include "atomutils/cut_pr_xtalk.h"
#include "kvfixtures.h"
#include "kvnetlist.h"
#include "kvtest.h"

TEST(CutPrXtalk, ForestAvoidanceRecordsAndFile)
{
    kvfixtures::INSTANCE_TREE tree = kvfixtures::build_instance_tree("");
    std::unique_ptr<CDB_ATOM_NETLIST> nl = kvfixtures::make_partition_netlist(tree.top_ns());
    CDB_ATOM_NODE *drv = kvfixtures::add_atom(*nl, "drv", CDB_ATOM_TYPE_LUT);
    CDB_ATOM_NODE *load = kvfixtures::add_atom(*nl, "load", CDB_ATOM_TYPE_LUT);
    CDB_RE_ROUTING routing;
    // The first argument is the atom's position in the netlist, so 0 stands for drv and 1 for
    // load, as the atom map shows below. Output port types are numbered after the input ones,
    // hence the offset by DB_INPUT_PORT_TYPE_COUNT.
    const int out = routing.add_port(0, DB_INPUT_PORT_TYPE_COUNT + 1);
    const int in = routing.add_port(1, 0);
    const int root = routing.tree().add_root(out);
    // The top bit tells a wire from a port index. The value 0x80000000 | 42 comes back from the
    // forest as 42 with port type -1, so the bit is stripped there.
    const int wire = routing.tree().add_child(root, static_cast<int>(0x80000000u | 42u));
    routing.tree().add_child(wire, in);
    routing.tree().add_child(root, 99); // names no port: dropped

    std::unique_ptr<CDB_RE_STITCHED_NETWORK> forest;
    CUT_PR_XTALK_EXAMINE_SET examine;
    CUT_PR_XTALK_ATOM_MAP atoms;
    collect_pr_xtalk_data(*nl, &routing, nullptr, forest, examine, atoms);
    ASSERT_NE(forest, nullptr);
    ASSERT_EQ(forest->roots().size(), 1u);
    const std::vector<int> nodes = forest->preorder(forest->roots()[0]);
    // Four tree entries went in and three remain: the output port, wire 42 and the input port, in
    // preorder.
    ASSERT_EQ(nodes.size(), 3u);
    EXPECT_EQ(forest->value(nodes[0]).port_type, DB_INPUT_PORT_TYPE_COUNT + 1);
    EXPECT_EQ(forest->value(nodes[1]).value, 42);
    EXPECT_EQ(forest->value(nodes[1]).port_type, -1);
    EXPECT_EQ(forest->node(nodes[2]).parent, nodes[1]);
    // Only the wire is to be examined; the two ports on the path are left out.
    EXPECT_EQ(examine, (CUT_PR_XTALK_EXAMINE_SET{42}));
    EXPECT_EQ(atoms.at(static_cast<uint32_t>(out)), drv);
    EXPECT_EQ(atoms.at(static_cast<uint32_t>(in)), load);
    // Without a routing the results of the previous call are emptied, not kept, and the forest is
    // still an object that can be asked for its roots.
    collect_pr_xtalk_data(*nl, nullptr, nullptr, forest, examine, atoms);
    EXPECT_TRUE(forest->roots().empty());
    EXPECT_TRUE(examine.empty());

    // Partitions 1 and 4 come back because they have an entry in the list of boxes; 4 counts even
    // though its box list is empty. Partition 3 has no entry and is left out.
    const auto avoid = get_avoidance_pr_partitions(2, {1, 2, 3, 4}, {{1, {KTL::BBOX(0, 0, 1, 1)}}, {4, {}}});
    ASSERT_EQ(avoid.size(), 2u);
    EXPECT_EQ(avoid[0].first, 1);
    EXPECT_EQ(avoid[1].first, 4);

    CUT_RPT_PR_XTALK_NET net(CDB_RE_STITCHED_NETWORK_NODE{out, DB_INPUT_PORT_TYPE_COUNT + 1});
    CUT_RPT_PR_XTALK_NODE node(42);
    node.add_aggressor(7, 3);
    // The same partition is added twice on purpose: the file must list it once, as "partitions 3".
    net.add_aggressor_partition(3);
    net.add_aggressor_partition(3);
    net.add_node(node);
    net.add_node_count();
    CUT_RPT_PR_XTALK_PARTITION partition(2);
    partition.add_net(net);
    // The dump finds the name of a net by looking up its port in this map, so the entry is set
    // again after the collection without a routing.
    atoms[static_cast<uint32_t>(out)] = drv;
    kvtest::TEMP_DIR dir;
    const std::string path = (dir.path() / "stats.txt").string();
    ASSERT_TRUE(dump_pr_xtalk_info(path, "design", CUT_RPT_PR_XTALK_STATS{1, 1, 0}, {partition}, atoms));
    EXPECT_EQ(kvtest::read_file(path), "PR crosstalk statistics of design\n"
                                       "Aggressed nodes: 1\n"
                                       "Aggressed nets: 1\n"
                                       "Aggressed nets from multiple PR partitions: 0\n"
                                       "Partition 2: 1 aggressed nets\n"
                                       "  Net drv: 1 nodes, partitions 3\n"
                                       "    Node 42: 7@3\n");
    // The parent directory does not exist; the dump reports that by returning false and does not
    // create it.
    EXPECT_FALSE(dump_pr_xtalk_info((dir.path() / "missing" / "x.txt").string(), "design", {}, {}, atoms));
}
