// The stored port map of the project database and the timing view's
// equivalent values of an input terminal.
#include <memory>

#include <gtest/gtest.h>

#include "kvfixtures.h"
#include "kvnetlist.h"
#include "portmapstore/u2b2_timing_util.h"

TEST(U2b2TimingUtil, StoredPortMapAndEquivalentValues)
{
    // The registered map is shared by the whole process, so it is cleared first. Reading with none
    // registered gives an empty map, not a null pointer.
    u2b2_set_pdb_port_map(nullptr);
    EXPECT_TRUE(u2b2_read_port_map_from_pdb()->port_values().empty());

    kvfixtures::INSTANCE_TREE tree = kvfixtures::build_instance_tree("top\n");
    std::unique_ptr<CDB_ATOM_NETLIST> netlist = kvfixtures::make_partition_netlist(tree.top_ns());
    CDB_ATOM_NODE *atom = kvfixtures::add_atom(*netlist, "a", CDB_ATOM_TYPE_LUT, 2, 0);
    const CDB_ATOM_ITERM &first = *atom->get_input_term(0);
    U2B2_PORT_MAP_DB map;
    map.add_value(U2B2_LOGICAL_PORT_FACTORY::create(first), U2B2_PORT_MAP_TYPE_TIMING, 3001);
    map.add_value(U2B2_LOGICAL_PORT_FACTORY::create(first), U2B2_PORT_MAP_TYPE_TIMING, 4001);
    // A value of the other view on the same port, which must not turn up among the timing
    // equivalents below.
    map.add_value(U2B2_LOGICAL_PORT_FACTORY::create(first), U2B2_PORT_MAP_TYPE_TOP_LEVEL, 5001);

    u2b2_set_pdb_port_map(&map);
    std::unique_ptr<U2B2_PORT_MAP_DB> stored = u2b2_read_port_map_from_pdb();
    EXPECT_EQ(*stored, map);
    map.add_value(U2B2_LOGICAL_PORT_FACTORY::create(first), U2B2_PORT_MAP_TYPE_TIMING, 6001);
    // The stored map is a copy taken when it was registered.
    EXPECT_EQ(stored->get(U2B2_LOGICAL_PORT_FACTORY::create(first), U2B2_PORT_MAP_TYPE_TIMING).size(), 2u);
    // The copy read earlier belongs to the test, so it stays usable after the registration is
    // removed.
    u2b2_set_pdb_port_map(nullptr);

    // A null argument picks the overload taking a chip pointer, which returns a raw pointer; the
    // unique_ptr takes over its deletion.
    std::unique_ptr<U2B2_TIMING_UTIL> util(U2B2_TIMING_UTIL::create_util(nullptr));
    EXPECT_EQ(util->get_equivalent_port_values(*stored, first), (std::vector<int64_t>{3001, 4001}));
    // A port without stored values gives an empty list, not an error.
    EXPECT_TRUE(util->get_equivalent_port_values(*stored, *atom->get_input_term(1)).empty());
}
