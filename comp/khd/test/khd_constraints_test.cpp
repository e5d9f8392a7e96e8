/*
 * Checks how timing constraints keep their targets when a design is saved and reloaded. Targets
 * are pointers to nodes, terminals and clocks, which cannot be stored, so translating turns them
 * into partition, id and port index, and regenerating looks these up again in the netlists now
 * loaded. Both steps exist for atom and for gate netlists, and an object of the other level is
 * refused. Saving the flat block translates the process-wide store into the model's own store; the
 * text dump prints the process-wide store directly. Tests that use that store clear it, since its
 * targets point into a design that ends with the test.
 */
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "khd_constraints_model.h"
#include "khd_constraints_sys.h"
#include "khd_settings_design_fixture.h"
#include "kvfixtures.h"
#include "kvnetlist.h"
#include "kvtest.h"
#include "netlistcore/netlistcore.h"
#include "elementnames/elementnames.h"
#include "synthnetlist/synthnetlist.h"

namespace
{
using namespace KHD_CONSTRAINTS_TOOLS;
using SOBJ = CDB_CONSTRAINT_SOBJ::OBJECT;

// Partition names are interned in the DESIGN namespace; a symbol of another namespace is refused
// when targets are regenerated, even if its text is the same.
KSYM design_symbol(const std::string &name)
{
    return KSYM::use(KSYM::use_namespace("DESIGN"), name);
}

// The cast is unchecked, so it relies on the states of this fixture being basic ones, which can
// hold models by name.
KDB_BASIC_STATE &basic(KHD_STATE &state)
{
    return static_cast<KDB_BASIC_STATE &>(*state.get_kdb_state());
}

// A design with the top partition "root_partition" and its child "part_a":
//   top:    drv --> a (black box) --> load
//   part_a: in (input port) --> core --> out (output port)
// Each partition's state holds its own atom netlist; build() makes fresh
// netlists (same ids), as a reload does.
struct CONSTRAINT_DESIGN
{
    CONSTRAINT_DESIGN() : f({{"PARTITION", "part_a", "top|a"}})
    {
        // The partitions must be known before build() can put a netlist into the state of each.
        f.discover();
        build();
    }
    void build()
    {
        // Comes first, because both netlists and the black box below refer to namespaces and
        // instances of this tree.
        tree = kvfixtures::build_instance_tree("top|a ns\n");
        auto top_nl = kvfixtures::make_partition_netlist(tree.top_ns());
        drv = kvfixtures::add_lut(*top_nl, "drv");
        top_nl->add_blackbox("a", &tree.instance("top|a"));
        load = kvfixtures::add_lut(*top_nl, "load");
        auto child_nl = kvfixtures::make_partition_netlist(tree.ns("top|a"));
        in = kvfixtures::add_port(*child_nl, "in", CDB_PORT_DIRECTION_INPUT);
        core = kvfixtures::add_lut(*child_nl, "core", 0x8, 2);
        out = kvfixtures::add_port(*child_nl, "out", CDB_PORT_DIRECTION_OUTPUT);
        // The port feeds input 1 of the core and leaves input 0 open, so a port index lost or
        // reset to 0 on the way would show in the tests.
        kvfixtures::wire(in->get_inner_oterm(), core->get_input_term(1));
        kvfixtures::wire(core->get_output_term(0), out->get_inner_iterm());
        // Moving the netlist into the model leaves its nodes where they are, so the pointers taken
        // above stay good until the next build() replaces the models and sets them anew.
        basic(*top().get_state(KHD_PARTITION::s_unspecified)).put_model(new CDB_ATOM_KDB_MODEL(std::move(top_nl)));
        basic(*child().get_state(KHD_PARTITION::s_unspecified))
            .put_model(new CDB_ATOM_KDB_MODEL(std::move(child_nl)));
    }
    // The map the load builds over the loaded netlists.
    partition_and_id_to_node<CDB_ATOM_NODE> load_map() const
    {
        // The key pairs the partition with the id, because an id counts only within one netlist.
        // The values are plain node pointers, so the map must be made again after each build().
        partition_and_id_to_node<CDB_ATOM_NODE> map;
        for (const KHD_PARTITION &p : f.design->get_partitions())
            for (const CDB_ATOM_NODE *node : p.get_state(KHD_PARTITION::s_unspecified)->get_netlist().nodes(
                     CDB_TRAVERSE::LOCAL))
                map.emplace(std::make_pair(KSYM_SCOPED_SYMBOL<DESIGN_NS>(design_symbol(p.get_partition_name())),
                                           static_cast<uint32_t>(node->get_id())),
                            node);
        return map;
    }
    KHD_PARTITION &top() { return f.design->get_top_partition(); }
    KHD_PARTITION &child() { return *f.design->get_partition(std::string("top|a")); }

    KHD_SETTINGS_DESIGN f;
    kvfixtures::INSTANCE_TREE tree;
    CDB_ATOM_NODE *drv = nullptr, *load = nullptr, *core = nullptr;
    CDB_ATOM_BOUNDARY_PORT *in = nullptr, *out = nullptr;
};

// One constraint: value options -setup (5) and -note (no value); target
// options -from {drv, core input 1, in's inner output, clock sys}, -through
// {} and -to {out}.
int32_t add_constraint(CDB_CONSTRAINTS_DB &db, const CONSTRAINT_DESIGN &d)
{
    // The clock is added only once per store, so a repeated call reuses the same clock object as
    // target.
    const CDB_CONSTRAINTS_CLK *clk = db.find_clock("sys");
    if (clk == nullptr)
    {
        db.add_clock("sys", 10.0, "clk_in");
        clk = db.find_clock("sys");
    }
    // The text and the number appear in the dump as the constraint's heading, "###  abc: 12".
    const int32_t id = db.add_constraint(KSYM::use("set_false_path"), std::string("abc"), 12);
    db.set_value_option(id, "-setup", CDB_CONSTRAINT_VALUE(5));
    // An option present without a value, which differs from an option that is absent; the dump
    // prints it as "{ -- }".
    db.set_value_option(id, "-note", std::nullopt);
    // Targets are added by the index of their option, which this call returns.
    const size_t from = db.add_target_option(id, "-from");
    // The casts give each pointer its exact const type, since a target is told apart by its type:
    // node, input terminal, output terminal or clock.
    db.add_target(id, from, static_cast<const CDB_ATOM_NODE *>(d.drv));
    db.add_target(id, from, static_cast<const CDB_ATOM_ITERM *>(d.core->get_input_term(1)));
    db.add_target(id, from, static_cast<const CDB_ATOM_OTERM *>(d.in->get_inner_oterm()));
    db.add_target(id, from, clk);
    // Left without targets on purpose: an empty option has to keep its place through every step.
    db.add_target_option(id, "-through");
    db.add_target(id, db.add_target_option(id, "-to"), static_cast<const CDB_ATOM_NODE *>(d.out));
    return id;
}

// Gives the names in stored order, so a test can see that no option moved or vanished.
std::vector<std::string> option_names(const CDB_CONSTRAINTS_DB::ENTRY &entry)
{
    std::vector<std::string> names;
    for (const auto &[name, targets] : entry.target_options)
        names.push_back(name);
    return names;
}
} // namespace

TEST(KhdConstraints, TargetsSurviveTranslateAndRegenerateAtTheirIndexes)
{
    CONSTRAINT_DESIGN d;
    CDB_CONSTRAINTS_DB db;
    const int32_t id = add_constraint(db, d);
    // Taken as a copy, since the entry itself changes in the steps below.
    const CDB_CONSTRAINTS_DB::ENTRY before = db.get_constraint(id);

    translate_atom_targets_for_serialization(db, *d.f.design);
    const CDB_CONSTRAINTS_DB::ENTRY &entry = db.get_constraint(id);
    ASSERT_EQ(entry.serialization_data.size(), 3u);
    const KSYM root = design_symbol("root_partition"), part_a = design_symbol("part_a");
    EXPECT_EQ(entry.serialization_data[0].first, "-from");
    // A terminal is stored as its node's id plus its index: core input 1 becomes {part_a, id of
    // core, 1}. The inner side of an input port drives the child's net, so it is an output
    // terminal, index 0. The clock stays a pointer to the store's own object.
    EXPECT_EQ(entry.serialization_data[0].second,
              (std::set<SOBJ>{CDB_CONSTRAINT_SOBJ::NODE{root, static_cast<uint32_t>(d.drv->get_id())},
                              CDB_CONSTRAINT_SOBJ::IPORT{part_a, static_cast<uint32_t>(d.core->get_id()), 1},
                              CDB_CONSTRAINT_SOBJ::OPORT{part_a, static_cast<uint32_t>(d.in->get_id()), 0},
                              db.find_clock("sys")}));
    EXPECT_EQ(entry.serialization_data[1], (std::pair<std::string, std::set<SOBJ>>{"-through", {}}));
    EXPECT_EQ(entry.serialization_data[2].second,
              (std::set<SOBJ>{CDB_CONSTRAINT_SOBJ::NODE{part_a, static_cast<uint32_t>(d.out->get_id())}}));
    EXPECT_EQ(entry.target_options, before.target_options); // the targets stay

    // Regenerating replaces the targets with the same ones; the clock is the
    // same object, the value options untouched; repeating changes nothing.
    for (int round = 0; round < 2; ++round)
    {
        // The second round starts from targets that are already in place, so it would show any
        // that were added again instead of replaced.
        regenerate_atom_targets_from_serialization(db, d.load_map());
        EXPECT_EQ(db.get_constraint(id).target_options, before.target_options);
        EXPECT_EQ(db.get_constraint(id).value_options, before.value_options);
        // The reverse index must follow too: the clock still leads to one entry, not to one more
        // for each round.
        EXPECT_EQ(db.get_target_index().at(db.find_clock("sys")).size(), 1u);
    }
    EXPECT_EQ(option_names(db.get_constraint(id)), (std::vector<std::string>{"-from", "-through", "-to"}));
}

TEST(KhdConstraints, SavedFlatBlockKeepsSerialisedTargetsThatNameTheReloadedNodes)
{
    CONSTRAINT_DESIGN d;
    CDB_CONSTRAINTS_DB &process_store = CDB_CONSTRAINTS_MGR::get();
    // The store is shared by the process, so entries of an earlier test would otherwise be saved
    // along.
    process_store.clear();
    const int32_t id = add_constraint(process_store, d);
    KDB_SERVICE &service = *KHD_ROOT::get().get_kdb_service();
    KDB_BASIC_STATE &flat = basic(d.f.design->get_flat_state());
    {
        // The model starts with an empty store. Saving the flat block fills it from the
        // process-wide one, which is why the constraint's id is found in the loaded model.
        std::unique_ptr<KDB_MODEL> made(service.create_model(flat.get_path(), "constraints"));
        static_cast<KHD_CONSTRAINTS_MODEL *>(made.get())->set_db(new CDB_CONSTRAINTS_DB());
        flat.put_model(made.release(), CDB_CONSTRAINTS_MGR::get_model_name());
    }
    ASSERT_TRUE(d.f.design->save_flat_block("final"));
    // From here on the constraint exists only in what was saved.
    process_store.clear();

    KDB_BASIC_STATE stored;
    ASSERT_TRUE(stored.load(&service, KHD_DESIGN::get_flat_block_full_path("final"), true, nullptr));
    auto *model = dynamic_cast<KHD_CONSTRAINTS_MODEL *>(stored.get_model("constraints"));
    ASSERT_NE(model, nullptr);
    ASSERT_NE(model->get_db(), nullptr);
    CDB_CONSTRAINTS_DB &db = *model->get_db();
    EXPECT_TRUE(db.get_constraint(id).target_options.empty()); // pointers are never saved
    ASSERT_EQ(db.get_constraint(id).serialization_data.size(), 3u);

    // Fresh netlists, as a reload makes them: the targets name the new nodes.
    d.build();
    // The order matters: the map has to be made after build(), or it would name the nodes of the
    // replaced netlists.
    regenerate_atom_targets_from_serialization(db, d.load_map());
    const auto &targets = db.get_constraint(id).target_options;
    ASSERT_EQ(targets.size(), 3u);
    // Nodes and terminals are those of the new netlists, while the clock is looked up in the
    // loaded store, which has its own clock objects.
    EXPECT_EQ(targets[0].second,
              (CDB_CONSTRAINTS_DB::TARGET_SET{static_cast<const CDB_ATOM_NODE *>(d.drv),
                                              static_cast<const CDB_ATOM_ITERM *>(d.core->get_input_term(1)),
                                              static_cast<const CDB_ATOM_OTERM *>(d.in->get_inner_oterm()),
                                              db.find_clock("sys")}));
    EXPECT_TRUE(targets[1].second.empty());
    EXPECT_EQ(targets[2].second, (CDB_CONSTRAINTS_DB::TARGET_SET{static_cast<const CDB_ATOM_NODE *>(d.out)}));
    EXPECT_EQ(db.get_constraint(id).value_options.at("-setup"), CDB_CONSTRAINT_VALUE(5));
}

TEST(KhdConstraints, GateLevelTargetsRoundTripThroughTheGateNetlistModels)
{
    CONSTRAINT_DESIGN d;
    auto netlist = std::make_unique<CDB_SGATE_NETLIST>();
    netlist->add_node("g0", nullptr, 1, 1);
    netlist->add_node("gone");
    const CDB_SGATE_NODE *g2 = netlist->add_node("g2", nullptr, 2, 1);
    // Removing the middle node leaves a gap: g2 keeps id 2 although it is now the second node.
    // Code that took the position for the id would store 1 and fail the comparison below.
    netlist->remove_node(1);
    // Stored under a name of its own, so the child's atom netlist stays in the state beside it.
    basic(*d.child().get_state(KHD_PARTITION::s_unspecified))
        .put_model(new CDB_SGATE_KDB_MODEL(std::move(netlist)), "sgate_netlist");

    CDB_CONSTRAINTS_DB db;
    const int32_t id = db.add_constraint(KSYM::use("set_max_delay"));
    const size_t to = db.add_target_option(id, "-to");
    db.add_target(id, to, g2);
    db.add_target(id, to, static_cast<const CDB_SGATE_ITERM *>(g2->get_iterm(1)));
    const auto before = db.get_constraint(id).target_options;
    translate_sgate_targets_for_serialization(db, *d.f.design);
    const KSYM part_a = design_symbol("part_a");
    EXPECT_EQ(db.get_constraint(id).serialization_data[0].second,
              (std::set<SOBJ>{CDB_CONSTRAINT_SOBJ::NODE{part_a, 2}, CDB_CONSTRAINT_SOBJ::IPORT{part_a, 2, 1}}));
    // Unlike the atom version, this one takes the design and finds the nodes through the gate
    // netlist models in its states.
    regenerate_sgate_targets_from_serialization(db, *d.f.design);
    EXPECT_EQ(db.get_constraint(id).target_options, before);
}

TEST(KhdConstraints, FailuresAreInternalErrors)
{
    CONSTRAINT_DESIGN d;
    const KSYM part_a = design_symbol("part_a");
    const uint32_t core = static_cast<uint32_t>(d.core->get_id());
    // Stores whose serialisation data names (partition, id) pairs.
    auto regenerate_one = [&](const SOBJ &object) {
        // Each call starts with a fresh store and writes the serialised form by hand, so it can
        // name objects that translating would never produce.
        CDB_CONSTRAINTS_DB db;
        const int32_t id = db.add_constraint(KSYM::use("c"));
        db.add_serialized_option(id, "-to", {object});
        regenerate_atom_targets_from_serialization(db, d.load_map());
    };
    EXPECT_INTERNAL_ERROR(regenerate_one(CDB_CONSTRAINT_SOBJ::NODE{part_a, 99}),
                          "Cannot find node (partition part_a, id 99 in netlist?");
    // Port indexes past the node's terminals name no terminal.
    EXPECT_INTERNAL_ERROR(regenerate_one(CDB_CONSTRAINT_SOBJ::IPORT{part_a, core, 2}), "iterm");
    // The largest index would turn into -1 if it were narrowed to a signed 32-bit number, and
    // could then slip past a test of the upper bound alone.
    EXPECT_INTERNAL_ERROR(regenerate_one(CDB_CONSTRAINT_SOBJ::IPORT{part_a, core, 0xffffffffu}), "iterm");
    EXPECT_INTERNAL_ERROR(regenerate_one(CDB_CONSTRAINT_SOBJ::OPORT{part_a, core, 1}), "oterm");
    // The namespace is checked before any lookup, so the message speaks of the symbol and not of a
    // missing node.
    EXPECT_INTERNAL_ERROR(regenerate_one(CDB_CONSTRAINT_SOBJ::NODE{KSYM::use(KSYM::use_namespace("OTHER"), "x"), 0}),
                          "Symbol OTHER::x does not belong to namespace DESIGN");
    {
        CDB_CONSTRAINTS_DB db;
        const int32_t id = db.add_constraint(KSYM::use("c"));
        db.add_serialized_option(id, "-to", {CDB_CONSTRAINT_SOBJ::NODE{part_a, core}});
        // The key is present but its node is null, a different failure from a key that is absent,
        // with its own check.
        partition_and_id_to_node<CDB_ATOM_NODE> map{{{KSYM_SCOPED_SYMBOL<DESIGN_NS>(part_a), core}, nullptr}};
        EXPECT_INTERNAL_ERROR(regenerate_atom_targets_from_serialization(db, map), "itr->second");
    }

    CDB_CONSTRAINTS_DB db;
    const int32_t id = db.add_constraint(KSYM::use("c"));
    db.set_value_option(id, "-setup", CDB_CONSTRAINT_VALUE(1.5f));
    // An option name belongs to one kind only: once it carries a value it cannot also take
    // targets.
    EXPECT_INTERNAL_ERROR(db.add_target_option(id, "-setup"), "Key (-setup) already exist in value options.");
    // An unknown constraint id throws a standard exception, not an internal error.
    EXPECT_THROW(db.get_constraint(id + 1), std::out_of_range);

    // A target of the other level, and a node outside the design's netlists.
    db.add_target(id, db.add_target_option(id, "-to"), static_cast<const CDB_ATOM_NODE *>(d.drv));
    // The store has an atom node as target, which the gate translation does not accept.
    EXPECT_INTERNAL_ERROR(translate_sgate_targets_for_serialization(db, *d.f.design),
                          "Unsupported type (const CDB_ATOM_NODE*) in this land.");
    // This netlist belongs to no partition, so its node has no partition and id to be stored
    // under, although its type is right.
    CDB_ATOM_NETLIST stray;
    const CDB_ATOM_NODE *stray_node = stray.add_node("stray", CDB_ATOM_TYPE_LUT);
    CDB_CONSTRAINTS_DB db2;
    const int32_t id2 = db2.add_constraint(KSYM::use("c"));
    db2.add_target(id2, db2.add_target_option(id2, "-to"), stray_node);
    EXPECT_INTERNAL_ERROR(translate_atom_targets_for_serialization(db2, *d.f.design),
                          "itr!=node_to_partition_and_id.end()");
    // Without a gate netlist model no gate node is known.
    CDB_SGATE_NETLIST gates;
    // The type fits the gate translation this time, but no partition's state holds a gate netlist,
    // so the node lookup fails just as it did for the stray atom.
    CDB_CONSTRAINTS_DB db3;
    const int32_t id3 = db3.add_constraint(KSYM::use("c"));
    db3.add_target(id3, db3.add_target_option(id3, "-to"), static_cast<const CDB_SGATE_NODE *>(gates.add_node("g")));
    EXPECT_INTERNAL_ERROR(translate_sgate_targets_for_serialization(db3, *d.f.design),
                          "itr!=node_to_partition_and_id.end()");

    // A partition without a netlist.
    basic(*d.child().get_state(KHD_PARTITION::s_unspecified)).remove_model("netlist");
    // The same store failed on its stray node above. Now the missing netlist is reported instead,
    // so the netlists of all partitions are gathered before the first target is looked at. This
    // stays last, as the design is unusable for translation afterwards.
    EXPECT_INTERNAL_ERROR(translate_atom_targets_for_serialization(db2, *d.f.design), "netlist");
}

TEST(KhdConstraints, StoreDumpsAsSdcTextUnderBothNamings)
{
    CONSTRAINT_DESIGN d;
    CDB_CONSTRAINTS_DB &db = CDB_CONSTRAINTS_MGR::get();
    db.clear();
    std::ostringstream empty;
    // The flag picks the naming: false for atom targets, true for gate targets.
    dump_constraints_as_sdc(empty, false);
    EXPECT_EQ(empty.str(), "");

    add_constraint(db, d);
    // A terminal of the last port type is known by its position only.
    CDB_ATOM_NODE *mux = kvfixtures::add_atom(d.top().get_state(KHD_PARTITION::s_unspecified)->get_netlist(), "mux",
                                              CDB_ATOM_TYPE_OTHER, 0, 0);
    // The first terminal only moves the second to index 1, so that the position printed for it is
    // not 0.
    mux->add_iterm(DB_INPUT_PORT_TYPE_DATAIN);
    mux->add_iterm(dsym_get_max_enum(DSYM_DB_INPUT_PORT_TYPE));
    const int32_t second = db.add_constraint(KSYM::use("set_clock_groups"));
    // Set in the order -b, -a but printed as -a, -b: value options come out sorted by name, as
    // -note does before -setup in the first constraint.
    db.set_value_option(second, "-b", CDB_CONSTRAINT_VALUE(true));
    db.set_value_option(second, "-a", CDB_CONSTRAINT_VALUE(2.5f));
    db.add_target(second, db.add_target_option(second, "-group"),
                  static_cast<const CDB_ATOM_ITERM *>(mux->get_input_term(1)));

    std::ostringstream atom;
    dump_constraints_as_sdc(atom, false);
    // A constraint added without text and number gets the bare heading "### ". A value of true
    // prints as 1, and the terminal whose port type has no name prints as "_IPORT[1]", from its
    // index.
    EXPECT_EQ(atom.str(), "###  abc: 12\n"
                          "set_false_path  [-note] { -- }  [-setup] {  5 }  [-from] { drv DATAIN#iterm "
                          "BOUNDARY_PORT#oterm sys#clk  } [-through] {  } [-to] { top|a|out  }\n"
                          "### \n"
                          "set_clock_groups  [-a] {  2.5 }  [-b] {  1 }  [-group] { _IPORT[1]#iterm  }\n");

    // Gate naming: clocks print the same; an atom target is refused after
    // what was written already.
    db.clear();
    db.add_clock("sys", 10.0);
    const int32_t id = db.add_constraint(KSYM::use("c"));
    db.add_target(id, db.add_target_option(id, "-to"), db.find_clock("sys"));
    std::ostringstream sgate;
    dump_constraints_as_sdc(sgate, true);
    EXPECT_EQ(sgate.str(), "### \nc  [-to] { sys#clk  }\n");
    // Index 0 is the "-to" option added above, which now holds the clock and an atom node.
    db.add_target(id, 0, static_cast<const CDB_ATOM_NODE *>(d.drv));
    std::ostringstream refused;
    EXPECT_INTERNAL_ERROR(dump_constraints_as_sdc(refused, true),
                          "Unexpected constraint target type (const CDB_ATOM_NODE*) found.");
    // The text stops right after the opening brace, without the clock: the atom node comes first
    // in the set's order, and is refused before anything of the option's contents is written.
    EXPECT_EQ(refused.str(), "### \nc  [-to] { ");
    // The store would otherwise keep pointers to nodes that end with this test's design.
    db.clear();
}

TEST(KhdConstraints, FlatBlockSaveTranslatesAtTheLevelOfItsSnapshot)
{
    CONSTRAINT_DESIGN d;
    auto gates = std::make_unique<CDB_SGATE_NETLIST>();
    // The first node added gets id 0, and its only output has index 0; both show up in the stored
    // form below.
    const CDB_SGATE_NODE *g0 = gates->add_node("g0", nullptr, 1, 1);
    basic(*d.child().get_state(KHD_PARTITION::s_unspecified))
        .put_model(new CDB_SGATE_KDB_MODEL(std::move(gates)), "sgate_netlist");
    CDB_CONSTRAINTS_DB &process_store = CDB_CONSTRAINTS_MGR::get();
    process_store.clear();
    const int32_t id = process_store.add_constraint(KSYM::use("c"));
    process_store.add_target(id, process_store.add_target_option(id, "-to"),
                             static_cast<const CDB_SGATE_OTERM *>(g0->get_oterm(0)));

    KDB_SERVICE &service = *KHD_ROOT::get().get_kdb_service();
    KDB_BASIC_STATE &flat = basic(d.f.design->get_flat_state());
    // A model of another type, or one without a store, is a program fault.
    flat.put_model(new KDB_OPAQUE_MODEL("constraints"), "constraints");
    // The name is right but the class is not, so the save fails when it looks for a constraints
    // model.
    EXPECT_INTERNAL_ERROR(d.f.design->save_flat_block("elaborated"), "constraints_model");
    flat.put_model(service.create_model(flat.get_path(), "constraints"), "constraints");
    // The model is now of the right class but has no store yet, which is a separate check.
    EXPECT_INTERNAL_ERROR(d.f.design->save_flat_block("elaborated"), "db");

    // The cast holds because the model created by the service replaced the opaque one under this
    // name.
    auto *model = static_cast<KHD_CONSTRAINTS_MODEL *>(flat.get_model("constraints"));
    model->set_db(new CDB_CONSTRAINTS_DB());
    ASSERT_TRUE(d.f.design->save_flat_block("elaborated"));
    // The model's store was empty before the save, yet it has the constraint under the same id:
    // the save copied the process-wide store into it and translated the gate target.
    EXPECT_EQ(model->get_db()->get_constraint(id).serialization_data[0].second,
              (std::set<SOBJ>{CDB_CONSTRAINT_SOBJ::OPORT{design_symbol("part_a"), 0, 0}}));
    // At an atom-level snapshot the gate target is of the other level.
    EXPECT_INTERNAL_ERROR(d.f.design->save_flat_block("synthesized"),
                          "Unsupported type (const CDB_SGATE_OTERM*) in this land.");
    process_store.clear();
}
