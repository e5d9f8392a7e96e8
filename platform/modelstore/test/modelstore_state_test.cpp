/*
 * Tests the in-memory side of the model store: path text, the state that holds models by name, and
 * the byte form of three model types. The state tests follow ownership as much as lookup, because
 * put_model takes raw pointers and the filter and remove_model give them back. The byte tests
 * write a filled model, read it into a fresh one and compare the contents, then feed malformed
 * text and expect a refusal. Apart from the null-service calls, nothing here saves or loads
 * through a service.
 */
#include "chipstate/chipstate.h"
#include "instancetree/instancetree.h"
#include "kvtest.h"
#include "modelstore/modelstore.h"
#include "netlistcore/netlistcore.h"
#include "routenets/routenets.h"

TEST(KdbPath, StringFormParseAndCompleteness)
{
    KDB_PATH p(KDB_VLNV("user", "rev", "blk", "1.0"));
    EXPECT_EQ(p.to_string(), "/user/rev/blk/1.0");
    EXPECT_FALSE(p.is_path_complete());
    p.set_snapshot("final");
    p.set_iteration("2");
    EXPECT_TRUE(p.is_path_complete());
    p.set_model_name("names");
    EXPECT_EQ(p.to_string(), "/user/rev/blk/1.0/final/2/names");
    EXPECT_EQ(KDB_PATH(p.to_string()), p);
    // The leading slash is optional when parsing, and a part the text does not reach reads as
    // empty.
    EXPECT_EQ(KDB_PATH("u/l").get(KDB_PATH::LIBRARY), "l");
    EXPECT_EQ(KDB_PATH("/u/l").get(KDB_PATH::NAME), "");
    EXPECT_EQ(KDB_PATH("").to_string(), "");
    EXPECT_TRUE(KDB_PATH("").empty());
    EXPECT_EQ(p.get_vlnv().to_string(), "user/rev/blk/1.0");
    EXPECT_EQ(p.get_vlnv().name, "blk");
}

TEST(KdbState, PutGetHasByNameAndType)
{
    KDB_BASIC_STATE state;
    EXPECT_EQ(state.get_model("names"), nullptr);
    EXPECT_FALSE(state.has_model("names"));

    auto *names = new HDB_MODEL(HDB_NAMESPACE::create("root", "top"));
    auto *netlist = new CDB_ATOM_KDB_MODEL(std::make_unique<CDB_ATOM_NETLIST>());
    auto *chip = new CDB_CHIP_KDB_MODEL(std::make_unique<CDB_CHIP_DB_ENTRY>());
    auto *routing = new CDB_ROUTING_MODEL();
    for (KDB_MODEL *m : std::initializer_list<KDB_MODEL *>{names, netlist, chip, routing})
    {
        state.put_model(m);
    }
    // Names come back in the order the models were put, not sorted.
    EXPECT_EQ(state.get_model_names(), (std::vector<std::string>{"names", "netlist", "chip", "routing"}));
    EXPECT_EQ(state.get_model("names"), names);
    EXPECT_EQ(kdb_model_cast_to<HDB_MODEL>(state.get_model("names")), names);
    EXPECT_EQ(kdb_model_cast_to<CDB_CHIP_KDB_MODEL>(state.get_model("names")), nullptr);
    EXPECT_EQ(state.get_model("netlist")->get_type(), CDB_ATOM_KDB_MODEL::s_model_type_string);
    EXPECT_EQ(static_cast<const KDB_BASIC_STATE &>(state).get_model("chip"), chip);

    // A model under an explicit name, and replacement under the same name.
    auto *other = new CDB_ROUTING_MODEL();
    KDB_PATH p;
    p.set_model_name("netlist");
    other->set_path(p);
    state.put_model(other);
    // The model's own path names the slot, so this routing model lands on "netlist" and the count
    // stays 4. The old netlist pointer must not be used from here on.
    EXPECT_EQ(state.get_model("netlist"), other);
    EXPECT_EQ(state.get_models().size(), 4u);

    // Filters match names or types and hand the models back to the caller.
    EXPECT_TRUE(state.clear_models_by_filter(CDB_ROUTING_MODEL::s_model_type_string));
    // The filter hit two models by type, the one named "routing" and the one stored as "netlist",
    // so both names are gone.
    EXPECT_EQ(state.get_model_names(), (std::vector<std::string>{"names", "chip"}));
    // The filter released these two without deleting them, so the test has to.
    delete other;
    delete routing;
    EXPECT_FALSE(state.clear_models_by_filter("nothing"));
    std::unique_ptr<KDB_MODEL> taken = state.remove_model("chip");
    EXPECT_EQ(taken.get(), chip);
    EXPECT_FALSE(state.has_model("chip"));

    // Without a service, load and save answer false with the category's code.
    EXPECT_FALSE(state.save(nullptr, KDB_PATH("/u/l/n/v/final/1")));
    EXPECT_EQ(state.get_last_error(), KDB_ERRC::NO_SERVICE);
    EXPECT_EQ(state.get_last_error().category().name(), std::string("kdb"));
    EXPECT_FALSE(state.load(nullptr, KDB_PATH("/u/l/n/v/final/1")));
    // The refused load left the models already in the state alone.
    EXPECT_TRUE(state.has_model("names"));
}

TEST(KdbState, SnapshotOwnedModelsAreNotDeleted)
{
    // This model lives on the stack and outlives the state. A delete by the state's destructor
    // would hit memory that never came from new, so the flag has to be set before the state goes.
    CDB_ROUTING_MODEL kept;
    {
        KDB_BASIC_STATE state;
        state.set_models_are_owned_by_snapshot(true);
        state.put_model(&kept);
    }
    EXPECT_EQ(kept.get_type(), "routing");
}

TEST(ModelTypes, BytesRoundTrip)
{
    auto nl = std::make_unique<CDB_ATOM_NETLIST>();
    nl->add_atom("a b", CDB_ATOM_TYPE_LUT);
    nl->add_atom("port", CDB_ATOM_TYPE_BOUNDARY_PORT);
    CDB_ATOM_KDB_MODEL atoms(std::move(nl));
    std::string bytes;
    ASSERT_TRUE(atoms.write_bytes(bytes));
    CDB_ATOM_KDB_MODEL atoms2;
    ASSERT_TRUE(atoms2.read_bytes(bytes));
    ASSERT_NE(atoms2.get_netlist(), nullptr);
    EXPECT_EQ(atoms2.get_netlist()->size(), 2u);
    EXPECT_EQ(atoms2.get_netlist()->find_atom("a b")->get_atom_type(), CDB_ATOM_TYPE_LUT);
    EXPECT_EQ(atoms2.get_netlist()->count_atoms_of_type(CDB_ATOM_TYPE_BOUNDARY_PORT), 1u);
    // The header promises three atoms and one follows, so the read stops at the second. The model
    // swaps its netlist in only after a whole read, which is why the two earlier atoms are still
    // there.
    EXPECT_FALSE(atoms2.read_bytes("atoms 3\n1 1 x\n"));
    EXPECT_EQ(atoms2.get_netlist()->size(), 2u);

    auto entry = std::make_unique<CDB_CHIP_DB_ENTRY>();
    entry->set_device_name("DEV 1");
    // The value holds a line break, so the stored form must not end a value at the end of a line.
    entry->set_setting("k", "v\nw");
    CDB_CHIP_KDB_MODEL chip(std::move(entry));
    ASSERT_TRUE(chip.write_bytes(bytes));
    CDB_CHIP_KDB_MODEL chip2;
    ASSERT_TRUE(chip2.read_bytes(bytes));
    EXPECT_EQ(chip2.get_chip_db()->get_device_name(), "DEV 1");
    EXPECT_EQ(chip2.get_chip_db()->get_setting("k"), "v\nw");
    EXPECT_FALSE(chip2.read_bytes("99 x"));

    CDB_ROUTING_MODEL r;
    r.get_dangling_wires() = {3, -1};
    r.get_tile_usage() = {true, false, true};
    ASSERT_TRUE(r.write_bytes(bytes));
    CDB_ROUTING_MODEL r2;
    ASSERT_TRUE(r2.read_bytes(bytes));
    EXPECT_EQ(r2.get_dangling_wires(), (std::vector<int32_t>{3, -1}));
    EXPECT_EQ(r2.get_tile_usage(), (std::vector<bool>{true, false, true}));
    EXPECT_FALSE(r2.read_bytes("wires 2 1\ntiles 1-\n"));
}
