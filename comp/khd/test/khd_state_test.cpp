/*
 * Checks how the native and flat states turn a model name and type into a typed object. Tests put
 * models straight into the underlying KDB state, then read them back through the typed accessors.
 * A get can fail at three points, each with its own message: no model under the name, a model of
 * another type, or a model that holds no object. The has queries answer false for the first two
 * but true for the third. Accessors that a kind of state does not support raise an error whatever
 * is stored.
 */
#include <memory>

#include "chipstate/chipstate.h"
#include "khd_state.h"
#include "khd_state_details_sys.h"
#include "kvfixtures.h"
#include "kvtest.h"
#include "netlistcore/netlistcore.h"
#include "routenets/routenets.h"

namespace
{
KDB_BASIC_STATE &basic_of_state(KHD_STATE &state)
{
    return static_cast<KDB_BASIC_STATE &>(*state.get_kdb_state());
}

TEST(KHD_STATE, DefaultModelNames)
{
    // The default name need not equal the type string: the netlist model is looked up as "netlist"
    // while its type is "atom_netlist". Routing and chip use their type string as the name.
    EXPECT_EQ(KHD_STATE::default_model_name<HDB_MODEL>(), "names");
    EXPECT_EQ(KHD_STATE::default_model_name<CDB_ATOM_KDB_MODEL>(), "netlist");
    EXPECT_EQ(KHD_STATE::default_model_name<CDB_ROUTING_MODEL>(), CDB_ROUTING_MODEL::s_model_type_string);
    EXPECT_EQ(KHD_STATE::default_model_name<CDB_CHIP_KDB_MODEL>(), CDB_CHIP_KDB_MODEL::s_model_type_string);
}

TEST(KHD_STATE, FreshStatesHoldNothing)
{
    KHD_NATIVE_STATE native;
    EXPECT_FALSE(native.has_hdb());
    EXPECT_FALSE(native.has_netlist());
    EXPECT_FALSE(native.has_routing());
    // On an empty state the has query is a plain false, while the matching get is an internal
    // error that names the default model name it looked for.
    EXPECT_INTERNAL_ERROR(native.get_hdb(), "Model 'names' does not exist");
    EXPECT_INTERNAL_ERROR(native.get_netlist(), "Model 'netlist' does not exist");
    EXPECT_INTERNAL_ERROR(native.get_routing(), "Model 'routing' does not exist");

    KHD_FLAT_STATE flat;
    EXPECT_FALSE(flat.has_hdb());
    EXPECT_FALSE(flat.has_chip_db());
    EXPECT_INTERNAL_ERROR(flat.get_hdb(), "Model 'names' does not exist");
    EXPECT_INTERNAL_ERROR(flat.get_chip_db(), "Model 'chip' does not exist");
}

TEST(KHD_STATE, NativeStateServesItsModels)
{
    KHD_NATIVE_STATE state;
    auto tree = kvfixtures::build_instance_tree("top|a ns\n");
    // The address is taken before release_as_model hands the tree over, so the test can later
    // check that get_hdb returns this same object and not a copy.
    HDB_NAMESPACE *ns = tree.top.get();
    basic_of_state(state).put_model(tree.release_as_model().release());
    auto netlist = std::make_unique<CDB_ATOM_NETLIST>();
    netlist->add_atom("lut0");
    // The raw pointer must be saved before std::move below leaves the unique_ptr empty.
    CDB_ATOM_NETLIST *netlist_ptr = netlist.get();
    basic_of_state(state).put_model(new CDB_ATOM_KDB_MODEL(std::move(netlist)));
    auto *routing = new CDB_ROUTING_MODEL();
    basic_of_state(state).put_model(routing);

    // Reading through a const reference selects the const overloads, which must return the same
    // objects as the non-const ones.
    const KHD_STATE &cstate = state;
    EXPECT_TRUE(state.has_hdb());
    EXPECT_TRUE(state.has_netlist());
    EXPECT_TRUE(state.has_routing());
    EXPECT_EQ(&state.get_hdb(), ns);
    EXPECT_EQ(&cstate.get_hdb(), ns);
    EXPECT_EQ(&state.get_netlist(), netlist_ptr);
    EXPECT_EQ(&cstate.get_netlist(), netlist_ptr);
    EXPECT_EQ(&state.get_routing(), routing);
    EXPECT_EQ(&cstate.get_routing(), routing);

    // An explicit name is looked up as given; an empty one means the type's
    // default name.
    EXPECT_FALSE(state.has_model<CDB_ROUTING_MODEL>("routing_alt"));
    // A routing model is already stored under its default name here, yet a lookup by another name
    // does not fall back to it.
    EXPECT_INTERNAL_ERROR(state.get_model<CDB_ROUTING_MODEL>("routing_alt"), "Model 'routing_alt' does not exist");
    auto *alt = new CDB_ROUTING_MODEL();
    basic_of_state(state).put_model(alt, "routing_alt");
    EXPECT_EQ(state.get_model<CDB_ROUTING_MODEL>("routing_alt"), alt);
    EXPECT_EQ(state.get_model<CDB_ROUTING_MODEL>(""), routing);
}

TEST(KHD_STATE, ModelsOfTheWrongTypeOrWithoutTheirObject)
{
    KHD_NATIVE_STATE state;
    // A routing model sits under the netlist's default name, so the name is found but the type
    // does not match. The error therefore reports the wrong type instead of a missing model.
    basic_of_state(state).put_model(new CDB_ROUTING_MODEL(), "netlist");
    EXPECT_FALSE(state.has_netlist());
    EXPECT_INTERNAL_ERROR(state.get_netlist(), "Model 'netlist' does not have type 'atom_netlist'");

    KHD_NATIVE_STATE empty_models;
    basic_of_state(empty_models).put_model(new HDB_MODEL());
    basic_of_state(empty_models).put_model(new CDB_ATOM_KDB_MODEL());
    // Name and type match, so has is true even though the model was built without its object. A
    // true answer does not guarantee that the following get succeeds.
    EXPECT_TRUE(empty_models.has_hdb());
    EXPECT_TRUE(empty_models.has_netlist());
    EXPECT_INTERNAL_ERROR(empty_models.get_hdb(), "name_space");
    EXPECT_INTERNAL_ERROR(empty_models.get_netlist(), "netlist");

    KHD_FLAT_STATE flat;
    basic_of_state(flat).put_model(new CDB_CHIP_KDB_MODEL());
    EXPECT_TRUE(flat.has_chip_db());
    // get_chip_db returns a pointer, but an absent entry is still an internal error and not a null
    // result.
    EXPECT_INTERNAL_ERROR(flat.get_chip_db(), "chip_db");
}

TEST(KHD_STATE, FlatStateServesNameSpaceAndChipOnly)
{
    KHD_FLAT_STATE flat;
    auto entry = std::make_unique<CDB_CHIP_DB_ENTRY>();
    entry->set_device_name("DEV1");
    CDB_CHIP_DB_ENTRY *entry_ptr = entry.get();
    basic_of_state(flat).put_model(new CDB_CHIP_KDB_MODEL(std::move(entry)));
    basic_of_state(flat).put_model(new CDB_ATOM_KDB_MODEL(std::make_unique<CDB_ATOM_NETLIST>()));
    basic_of_state(flat).put_model(new CDB_ROUTING_MODEL());
    EXPECT_EQ(flat.get_chip_db(), entry_ptr);
    EXPECT_EQ(static_cast<const KHD_STATE &>(flat).get_chip_db(), entry_ptr);

    // Even with matching models stored, these are not the flat block's.
    EXPECT_INTERNAL_ERROR(flat.get_netlist(), "not implemented for flat block");
    // Even the has query raises an error instead of answering false, so code holding a plain
    // KHD_STATE must know which kind it has before asking.
    EXPECT_INTERNAL_ERROR(flat.has_netlist(), "not implemented for flat block");
    EXPECT_INTERNAL_ERROR(flat.get_routing(), "not implemented for flat block");
    EXPECT_INTERNAL_ERROR(flat.has_routing(), "not implemented for flat block");

    KHD_NATIVE_STATE native;
    // The chip model is stored first so that the error can only come from the native state
    // refusing the request, not from a failed lookup.
    basic_of_state(native).put_model(new CDB_CHIP_KDB_MODEL(std::make_unique<CDB_CHIP_DB_ENTRY>()));
    EXPECT_INTERNAL_ERROR(native.get_chip_db(), "not implemented yet");
    EXPECT_INTERNAL_ERROR(native.has_chip_db(), "not implemented yet");
}
} // namespace
