// The port-map database: merge, filter, remap, relocate and the stored form.
#include <algorithm>
#include <map>
#include <sstream>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "kvtest.h"
#include "netlistcore/netlistcore.h"
#include "noticeboard/noticeboard.h"
#include "portmapstore/portmapstore.h"

TEST(U2b2PortMapDb, MergeFilterRemapAndRelocate)
{
    U2B2_PORT_MAP_DB a;
    a.set_entry(0, {"t0", "p0", 1});
    a.set_entry(5, {"t5", "p5", 2});
    U2B2_PORT_MAP_DB b;
    b.set_entry(5, {"x5", "q5", 3});
    b.set_entry(9, {"t9", "p9", -1});
    // Id 5 is in both maps and the merged-in one wins, so three ids remain (0, 5, 9) and 5 carries
    // x5 at location 3.
    a.merge(b);
    EXPECT_EQ(a.size(), 3u);
    EXPECT_EQ(a.entries().at(5).timing_port, "x5");

    // The new id 0 is also an old id, so all renames must act as if done at once: t0 moves from 0
    // to 1 and t9 from 9 to 0, and neither may overwrite the other or be renamed twice.
    a.remap_atom_ids({{0, 1}, {9, 0}}, false); // 5 unmapped: kept
    EXPECT_EQ(a.entries().at(1).timing_port, "t0");
    EXPECT_EQ(a.entries().at(0).timing_port, "t9");
    EXPECT_EQ(a.entries().count(5), 1u);
    U2B2_PORT_MAP_DB dropped = a;
    // With true, ids the map does not name are dropped: 1 and 5 go, and only 0 stays.
    dropped.remap_atom_ids({{0, 0}}, true);
    EXPECT_EQ(dropped.size(), 1u);

    CDB_ATOM_NETLIST netlist;
    netlist.add_node("n0", CDB_ATOM_TYPE_REGISTER)->set_location_index(7);
    CDB_ATOM_BLACKBOX *bb = netlist.add_blackbox("bb");
    auto child = std::make_unique<CDB_ATOM_NETLIST>();
    child->add_node("c0", CDB_ATOM_TYPE_REGISTER);
    child->add_node("c1", CDB_ATOM_TYPE_REGISTER);
    bb->set_child_netlist(std::move(child)); // ids 0 and 1 again
    U2B2_PORT_MAP_DB out;
    // Ids 0 and 1 occur both at the top and in the child netlist, yet each entry is copied once.
    a.filter(netlist, out);
    EXPECT_EQ(out.size(), 2u); // ids 0 and 1, not 5
    a.relocate_portmap(netlist);
    // Entry 0 came from p9 with location -1 and now takes n0's location 7. Id 5 has no atom in the
    // netlist, so its old location 3 survives.
    EXPECT_EQ(a.entries().at(0).location, 7);
    EXPECT_EQ(a.entries().at(5).location, 3);
}

TEST(U2b2MappingModel, StoredFormRoundTripsAndRefusesBrokenText)
{
    U2B2_MAPPING_MODEL model;
    model.get_port_map().set_entry(3, {"a b", "", 4});
    model.get_loc_map()[3] = {1, 2, 3, -1};
    std::string bytes;
    ASSERT_TRUE(model.write_bytes(bytes));
    // An entry is written as id, location and two strings, each with its length in front. The
    // length is what lets "a b" keep its space and makes the empty string readable as "0:". A
    // location line is the id and then the four coordinate numbers.
    EXPECT_EQ(bytes, "ports 1\n3 4 3:a b 0:\nlocs 1\n3 1 2 3 -1\n");
    U2B2_MAPPING_MODEL back;
    ASSERT_TRUE(back.read_bytes(bytes));
    EXPECT_EQ(back.get_port_map(), model.get_port_map());
    EXPECT_EQ(back.get_loc_map(), model.get_loc_map());
    // In order: no text; no locs section; a string length of 9 that takes all nine characters
    // left, the locs line included, so no second string remains; an id repeated on adjacent lines;
    // an id repeated with another between; text after the last section; an entry count far beyond
    // the text.
    for (const char *bad : {"", "ports 1\n", "ports 1\n3 4 9:a\nlocs 0\n", "ports 0\nlocs 2\n1 1 1 1 1\n1 1 1 1 1\n",
                            "ports 0\nlocs 3\n4 1 1 1 1\n2 1 1 1 1\n4 2 2 2 2\n",
                            "ports 0\nlocs 0\nextra", "ports 99999999999\n"})
        EXPECT_FALSE(back.read_bytes(bad)) << bad;
    // A refused read leaves the model as the last good read filled it.
    EXPECT_EQ(back.get_loc_map(), model.get_loc_map());
}

// The location map answers as a map of id to coordinate would, whatever the
// order its entries come in: rising (the commit's fill), falling, mixed, with
// ids repeated; and read from stored text in no order.
TEST(U2b2MappingModel, LocationMapAnswersAsAMapInAnyOrderOfFilling)
{
    const std::vector<std::vector<int32_t>> orders{
        {0, 1, 2, 5, 9}, {9, 5, 2, 1, 0}, {4, -3, 7, 4, 0, 12, -3, 8}, {3, 3, 3}, {}};
    for (const std::vector<int32_t> &ids : orders)
    {
        // The standard map is the reference: assigning through its index keeps the last coordinate
        // of a repeated id, in rising id order.
        std::map<int32_t, U2B2_COORD> expected;
        U2B2_LOC_MAP by_index, by_emplace, by_hint;
        std::vector<U2B2_LOC_MAP::value_type> unordered;
        for (size_t i = 0; i < ids.size(); ++i)
        {
            // The x coordinate is the position in the list, so the checks below can tell which of
            // several repeats was kept.
            const U2B2_COORD coord{static_cast<int32_t>(i), ids[i], 1, 0};
            expected[ids[i]] = coord;
            by_index[ids[i]] = coord;
            by_emplace.emplace(ids[i], coord); // the first of an id stays
            // The end is the right hint only while ids rise. For 9, 5, 2, 1, 0 it is wrong after
            // the first, and the result must still be the same.
            by_hint.insert_or_assign(by_hint.end(), ids[i], coord);
            unordered.emplace_back(ids[i], coord);
        }
        U2B2_LOC_MAP sorted;
        // Of a repeated id the last pair wins here: 3, 3, 3 leaves one entry with x 2.
        sorted.assign_unordered(unordered);
        const std::vector<U2B2_LOC_MAP::value_type> in_order(expected.begin(), expected.end());
        // The emplace-filled map is left out because it keeps the first of each id, not the last;
        // it is checked on its own below.
        for (const U2B2_LOC_MAP *map : {&by_index, &by_hint, &sorted})
        {
            EXPECT_EQ(std::vector<U2B2_LOC_MAP::value_type>(map->begin(), map->end()), in_order);
            for (const auto &[id, coord] : expected)
            {
                EXPECT_EQ(map->count(id), 1u);
                EXPECT_EQ(map->at(id), coord);
            }
            // 100 and -100 are in none of the lists and lie beyond either end, so the lookups are
            // tried past the last and before the first id, and on the empty map.
            EXPECT_EQ(map->count(100), 0u);
            EXPECT_EQ(map->find(-100), map->end());
            EXPECT_THROW(static_cast<void>(map->at(100)), std::out_of_range);
        }
        ASSERT_EQ(by_emplace.size(), expected.size());
        for (const auto &[id, coord] : by_emplace)
        {
            // The find gives the first position of the id. In the list starting 4, -3, 7, 4, id 4
            // must hold x 0 and not 3.
            const auto first = std::find(ids.begin(), ids.end(), id);
            EXPECT_EQ(coord.x, first - ids.begin());
        }
    }
    // A brace list also keeps the first of a repeated id: 2 stays at {1, 1, 1, 0}, where
    // assign_unordered would have kept {3, 3, 3, 0}.
    EXPECT_EQ((U2B2_LOC_MAP{{2, {1, 1, 1, 0}}, {1, {2, 2, 2, 0}}, {2, {3, 3, 3, 0}}}),
              (U2B2_LOC_MAP{{1, {2, 2, 2, 0}}, {2, {1, 1, 1, 0}}}));

    U2B2_MAPPING_MODEL model;
    // Lines out of id order are accepted as long as no id repeats; writing the model again puts
    // them in rising order, -2, 3, 7.
    ASSERT_TRUE(model.read_bytes("ports 0\nlocs 3\n7 1 1 1 0\n-2 2 2 2 0\n3 3 3 3 -1\n"));
    EXPECT_EQ(model.get_loc_map(), (U2B2_LOC_MAP{{-2, {2, 2, 2, 0}}, {3, {3, 3, 3, -1}}, {7, {1, 1, 1, 0}}}));
    std::string bytes;
    ASSERT_TRUE(model.write_bytes(bytes));
    EXPECT_EQ(bytes, "ports 0\nlocs 3\n-2 2 2 2 0\n3 3 3 3 -1\n7 1 1 1 0\n");
}

TEST(U2b2PortMapDb, LogicalPortValuesFollowMergeFilterRemapAndTheStoredForm)
{
    CDB_ATOM_NETLIST netlist;
    CDB_ATOM_NODE *atom = netlist.add_node("n0", CDB_ATOM_TYPE_REGISTER);
    const U2B2_LOGICAL_PORT out = U2B2_LOGICAL_PORT_FACTORY::create(*atom->add_oterm());
    const U2B2_LOGICAL_PORT in = U2B2_LOGICAL_PORT_FACTORY::create(*atom->add_iterm());
    // The second field is the direction, true for an output, and it alone is enough to keep an
    // input port with the same numbers apart.
    EXPECT_EQ(out, (U2B2_LOGICAL_PORT{atom->get_id(), true, 0, 0}));
    EXPECT_NE(out, in);

    U2B2_MAPPING_MODEL model;
    U2B2_PORT_MAP_DB &db = model.get_port_map();
    db.add_value(out, U2B2_PORT_MAP_TYPE_TIMING, 3017);
    db.add_value(out, U2B2_PORT_MAP_TYPE_TIMING, 12);
    db.add_value(in, U2B2_PORT_MAP_TYPE_TOP_LEVEL, 5);
    // Values come back in the order added, 3017 before 12, not sorted, and each view has its own
    // list.
    EXPECT_EQ(db.get(out, U2B2_PORT_MAP_TYPE_TIMING), (U2B2_PORT_MAP_DB::VALUES{3017, 12}));
    EXPECT_TRUE(db.get(out, U2B2_PORT_MAP_TYPE_TOP_LEVEL).empty());

    std::string bytes;
    ASSERT_TRUE(model.write_bytes(bytes));
    // A value line holds atom id, direction, two port numbers, view, value count and the values.
    // The input's line comes first although it was added last, since lines follow port order. The
    // section is left out when there are no values, as in the stored form of the test above.
    EXPECT_EQ(bytes, "ports 0\nvalues 2\n0 0 0 0 1 1 5\n0 1 0 0 0 2 3017 12\nlocs 0\n");
    U2B2_MAPPING_MODEL back;
    ASSERT_TRUE(back.read_bytes(bytes));
    EXPECT_EQ(back.get_port_map(), db);
    // The lines carry a direction of 2, a view number of 7, and a count of 3 with one value behind
    // it.
    for (const char *bad : {"ports 0\nvalues 1\n0 2 0 0 0 0\nlocs 0\n", "ports 0\nvalues 1\n0 0 0 0 7 0\nlocs 0\n",
                            "ports 0\nvalues 1\n0 0 0 0 0 3 1\nlocs 0\n"})
        EXPECT_FALSE(back.read_bytes(bad)) << bad;

    U2B2_PORT_MAP_DB other;
    other.add_value(out, U2B2_PORT_MAP_TYPE_TIMING, 7);
    // Merging replaces the whole list of a port and view rather than appending, so 3017 and 12 are
    // gone. The input's top-level list is not in the other map and stays.
    db.merge(other);
    EXPECT_EQ(db.get(out, U2B2_PORT_MAP_TYPE_TIMING), (U2B2_PORT_MAP_DB::VALUES{7}));
    U2B2_PORT_MAP_DB kept;
    db.filter(netlist, kept);
    EXPECT_EQ(kept.port_values().size(), 2u);
    // The atom id is part of the key, so after the remap the old port finds nothing and the same
    // port under atom 40 finds the 7.
    db.remap_atom_ids({{atom->get_id(), 40}}, true);
    EXPECT_TRUE(db.get(out, U2B2_PORT_MAP_TYPE_TIMING).empty());
    EXPECT_EQ(db.get({40, true, 0, 0}, U2B2_PORT_MAP_TYPE_TIMING), (U2B2_PORT_MAP_DB::VALUES{7}));
    // An empty id map with dropping on removes every value.
    db.remap_atom_ids({}, true);
    EXPECT_TRUE(db.port_values().empty());
}

TEST(U2b2PortMapDb, DumpStatsCountsEntries)
{
    U2B2_PORT_MAP_DB db;
    db.set_entry(1, {"t1", "p1", 5});
    db.set_entry(2, {"", "p2", -1});
    db.set_entry(3, {"t3", "", 7});
    // Recorded lines outlive a test, so they are cleared first to keep earlier output out of the
    // comparison.
    msg_clear_recorded();
    db.dump_stats();
    std::vector<std::string> lines;
    for (const MSG_DEBUG_RECORD &r : msg_recorded_debug())
        if (r.channel == "U2B2")
            lines.push_back(r.text);
    EXPECT_EQ(lines, (std::vector<std::string>{"Port map entries: 3", "  placed: 2", "  with timing port: 2",
                                               "  with top-level port: 2"}));
}

TEST(U2b2PortMapDb, DebugDumpFileIsWholeOrTheOldOneStays)
{
    kvtest::TEMP_DIR dir;
    U2B2_PORT_MAP_DB db;
    db.set_entry(3, {"t3", "p3", 7});
    db.add_value(U2B2_LOGICAL_PORT{3, true, 1, 0}, U2B2_PORT_MAP_TYPE_TOP_LEVEL, 42);
    const std::string file = (dir.path() / "ports.dump").string();
    ASSERT_TRUE(db.debug_dump(file, U2B2_PORT_MAP_TYPE_TOP_LEVEL, nullptr));
    // The top-level view prints p3 and leaves out the timing name t3; the value line spells the
    // direction as "out".
    const std::string dump = "view top_level part 0\n3 p3 @7\n3 out 1 0: 42\n";
    EXPECT_EQ(kvtest::read_file(file), dump);
    // The extra entry would change the dump, so a file that still reads as before shows that the
    // failed calls did not touch it.
    db.set_entry(4, {"t4", "p4", 8});
    {
        // The new dump is longer than 10 bytes, so it cannot be written in full.
        kvtest::SCOPED_FILE_SIZE_LIMIT limit(10);
        EXPECT_FALSE(db.debug_dump(file, U2B2_PORT_MAP_TYPE_TOP_LEVEL, nullptr));
    }
    EXPECT_FALSE(db.debug_dump(file + "/x.dump", U2B2_PORT_MAP_TYPE_TOP_LEVEL, nullptr))
        << "a file where the folder should be";
    EXPECT_EQ(kvtest::read_file(file), dump);
    // A failed dump must not leave a partly written file beside the old one.
    EXPECT_EQ(kvtest::folder_entries(dir.path()), std::vector<std::string>{"ports.dump"});
}
