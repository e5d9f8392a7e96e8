/*
 * Checks that gate netlists and the reconstruction database survive being stored and read again.
 * The netlist tests compare the exact text, node ids and terminals, including an emptied slot and
 * malformed input. The database test stores a state, then loads, links, edits and saves it, and
 * loads it a second time to see the edit.
 */
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "elementnames/elementnames.h"
#include "instancetree/instancetree.h"
#include "interner/interner.h"
#include "kvfixtures.h"
#include "modelstore/modelstore.h"
#include "synthnetlist/synthnetlist.h"

TEST(SynthNetlist, NodesKeepTheirIdsAcrossEmptySlotsAndTheStoredForm)
{
    CDB_SGATE_KDB_MODEL model(std::make_unique<CDB_SGATE_NETLIST>());
    CDB_SGATE_NETLIST &nl = *model.get_sgate_netlist();
    nl.add_node("a", nullptr, 2, 1);
    nl.add_node("gone");
    CDB_SGATE_NODE *c = nl.add_node("c d", nullptr, 0, 3);
    EXPECT_TRUE(nl.remove_node(1));
    // The slot exists but is already empty, so a second removal reports false.
    EXPECT_FALSE(nl.remove_node(1));
    ASSERT_EQ(nl.nodes().size(), 2u);
    EXPECT_EQ(nl.nodes()[1], c);
    EXPECT_EQ(c->id, 2u);
    EXPECT_EQ(c->get_oterm(2)->get_port_index(), 2);
    EXPECT_EQ(c->get_oterm(3), nullptr); // past the list
    EXPECT_EQ(c->get_iterm(0), nullptr);
    EXPECT_EQ(c->get_oterm(0)->get_port_symbol(), dsym_enum_to_symbol(DSYM_DB_OUTPUT_PORT_TYPE, 0));
    EXPECT_EQ(c->get_oterm(0)->get_port_symbol().name(), "DATAOUT");

    std::string bytes;
    ASSERT_TRUE(model.write_bytes(bytes));
    // Three slots: "a" has 2 inputs, 1 output and a name of length 1; "-" is the removed node; "c
    // d" has length 3 because its space counts.
    EXPECT_EQ(bytes, "sgates 3\n2 1 1 a\n-\n0 3 3 c d\n");
    CDB_SGATE_KDB_MODEL back;
    ASSERT_TRUE(back.read_bytes(bytes));
    ASSERT_EQ(back.get_sgate_netlist()->nodes().size(), 2u);
    EXPECT_EQ(back.get_sgate_netlist()->get_node(2)->get_name(), "c d");
    EXPECT_EQ(back.get_sgate_netlist()->get_node(0)->num_iterms(), 2u);
    // In turn: no header; two slots announced but one given; a name length of 9 with fewer
    // characters left; a negative input count; and text after the last slot.
    for (const char *bad : {"", "sgates 2\n-\n", "sgates 1\n1 1 9 a\n", "sgates 1\n-1 0 1 a\n", "sgates 0\nx"})
        EXPECT_FALSE(back.read_bytes(bad)) << bad;
    EXPECT_EQ(back.get_sgate_netlist()->slot_count(), 3u); // a refused read keeps the netlist
}

TEST(CdbSgateNode, TypeNameAsSetByItsMaker)
{
    CDB_SGATE_NETLIST netlist;
    CDB_SGATE_NODE *n = netlist.add_node("n", nullptr, 1, 1);
    EXPECT_EQ(n->get_string_type_name(), "");
    n->set_string_type_name("and");
    // nodes() returns pointers to the netlist's own nodes, so the type set through n is seen here.
    EXPECT_EQ(netlist.nodes()[0]->get_string_type_name(), "and");
}

TEST(CdbSgateReconstruct, HdbInfoNamesAreReadLinkedAndStoredBack)
{
    kvfixtures::TEMP_PROJECT_DB db("rev");
    KDB_SERVICE &service = db.service();
    service.register_model_handler(std::make_unique<HDB_MODEL_HANDLER>());
    service.register_model_handler(std::make_unique<CDB_SGATE_RECONSTRUCT_ENTRY_MODEL_HANDLER>());
    service.register_model_handler(std::make_unique<CDB_SGATE_RECONSTRUCT_HDB_INFO_MODEL_HANDLER>());
    KDB_PATH state = db.block_path("blk", "partitioned");
    state.set_iteration("1");
    {
        HDB_MODEL names(HDB_NAMESPACE::create("root", "blk"));
        names.get_namespace()->get_root()->create_child("u_a");
        std::string bytes;
        ASSERT_TRUE(names.write_bytes(bytes));
        KDB_BASIC_STATE s;
        s.put_model(new CDB_SGATE_RECONSTRUCT_ENTRY_KDB_MODEL());
        auto *info = new CDB_SGATE_RECONSTRUCT_HDB_INFO_KDB_MODEL();
        info->set_bytes(bytes);
        s.put_model(info);
        ASSERT_TRUE(s.save(&service, state));
    }
    CDB_SGATE_RECONSTRUCT::DB elab = CDB_SGATE_RECONSTRUCT::load_elab_db(service, state);
    ASSERT_NE(elab.entry, nullptr);
    HDB_MODEL *names = CDB_SGATE_RECONSTRUCT::link_elab_dbs(nullptr, elab);
    ASSERT_NE(names, nullptr);
    HDB_INSTANCE_NAME *a = names->get_namespace()->get_root()->find_child("u_a");
    ASSERT_NE(a, nullptr);
    // Changes the names in memory alone; the stored HDB info is unchanged until save_elab_hdb
    // writes them back.
    names->get_namespace()->uniquify_source_component(a, "new_entity");
    ASSERT_TRUE(CDB_SGATE_RECONSTRUCT::save_elab_hdb(service, elab));

    // A second load into a new DB shows that the edit reached the stored model and not just the
    // linked names.
    CDB_SGATE_RECONSTRUCT::DB again = CDB_SGATE_RECONSTRUCT::load_elab_db(service, state);
    HDB_MODEL *back = CDB_SGATE_RECONSTRUCT::link_elab_dbs(nullptr, again);
    ASSERT_NE(back, nullptr);
    const HDB_SOURCE_COMPONENT *entity = back->get_namespace()->get_root()->find_child("u_a")->get_source_component();
    ASSERT_NE(entity, nullptr);
    EXPECT_EQ(entity->get_name(), "new_entity");
    // A state without the models gives none.
    KDB_PATH other = db.block_path("none", "partitioned");
    // Nothing was saved at this path, so both models stay null and linking has no bytes to read.
    CDB_SGATE_RECONSTRUCT::DB empty = CDB_SGATE_RECONSTRUCT::load_elab_db(service, other);
    EXPECT_EQ(empty.entry, nullptr);
    EXPECT_EQ(CDB_SGATE_RECONSTRUCT::link_elab_dbs(nullptr, empty), nullptr);
}
