// A model read while its type's handler was not registered is held opaque
// under its real type string; typed access must not take it for the real one.
#include <functional>
#include <string>

#include "chipstate/chipstate.h"
#include "instancetree/instancetree.h"
#include "khd_state.h"
#include "khd_state_details_sys.h"
#include "kvtest.h"
#include "modelstore/modelstore.h"
#include "netlistcore/netlistcore.h"
#include "routenets/routenets.h"

namespace
{
// The static downcast is unchecked, so it relies on the state's underlying KDB state really being
// a KDB_BASIC_STATE. Tests go through it to store models directly with put_model.
KDB_BASIC_STATE &basic(KHD_STATE &state)
{
    return static_cast<KDB_BASIC_STATE &>(*state.get_kdb_state());
}

struct OPAQUE_CASE
{
    const char *type;
    const char *name;
    bool flat;
    std::function<bool(KHD_STATE &)> has;
    std::function<void(KHD_STATE &)> get;
};

TEST(KHD_STATE_CAST, OpaqueModelUnderTheDefaultNameIsNotTyped)
{
    // The accessors take no name, so each row must store its model under the default name its
    // accessor looks up. Netlist and routing appear only with the native state and chip only with
    // the flat one, because the other kind raises an error for them; names works on both.
    const OPAQUE_CASE cases[] = {
        {HDB_MODEL::s_model_type_string, "names", false, [](KHD_STATE &s) { return s.has_hdb(); },
         [](KHD_STATE &s) { s.get_hdb(); }},
        {CDB_ATOM_KDB_MODEL::s_model_type_string, "netlist", false, [](KHD_STATE &s) { return s.has_netlist(); },
         [](KHD_STATE &s) { s.get_netlist(); }},
        {CDB_ROUTING_MODEL::s_model_type_string, "routing", false, [](KHD_STATE &s) { return s.has_routing(); },
         [](KHD_STATE &s) { s.get_routing(); }},
        {CDB_CHIP_KDB_MODEL::s_model_type_string, "chip", true, [](KHD_STATE &s) { return s.has_chip_db(); },
         [](KHD_STATE &s) { s.get_chip_db(); }},
        {HDB_MODEL::s_model_type_string, "names", true, [](KHD_STATE &s) { return s.has_hdb(); },
         [](KHD_STATE &s) { s.get_hdb(); }},
    };
    for (const OPAQUE_CASE &c : cases)
    {
        SCOPED_TRACE(std::string(c.name) + (c.flat ? " (flat)" : " (native)"));
        KHD_NATIVE_STATE native;
        KHD_FLAT_STATE flat;
        // The cast gives both branches the common type KHD_STATE; the two state classes are
        // different types, and the conditional needs one lvalue type to bind the reference.
        KHD_STATE &state = c.flat ? static_cast<KHD_STATE &>(flat) : native;
        auto *opaque = new KDB_OPAQUE_MODEL(c.type);
        opaque->read_bytes("stored bytes");
        basic(state).put_model(opaque, c.name);
        // Proves the untyped lookup finds the model, so the refusals below come from its type and
        // not from a missing name.
        ASSERT_EQ(state.get_kdb_state()->get_model(c.name, false), opaque);

        EXPECT_FALSE(c.has(state));
        // The type in the message is the one asked for, which is also the string the opaque model
        // was built with. The routing row thus expects "Model 'routing' does not have type
        // 'routing'".
        EXPECT_INTERNAL_ERROR(c.get(state), "Model '" + std::string(c.name) + "' does not have type '" + c.type + "'");
    }
}

TEST(KHD_STATE_CAST, TemplatesAnswerTheSameForAnExplicitName)
{
    KHD_NATIVE_STATE state;
    basic(state).put_model(new KDB_OPAQUE_MODEL(CDB_ROUTING_MODEL::s_model_type_string), "routing_alt");
    auto *real = new CDB_ROUTING_MODEL();
    // A real model stored beside the opaque one shows that the refusal depends on the model found
    // under the name, not on the name being explicit.
    basic(state).put_model(real, "routing_real");
    EXPECT_FALSE(state.has_model<CDB_ROUTING_MODEL>("routing_alt"));
    EXPECT_INTERNAL_ERROR(state.get_model<CDB_ROUTING_MODEL>("routing_alt"),
                          "Model 'routing_alt' does not have type 'routing'");
    EXPECT_TRUE(state.has_model<CDB_ROUTING_MODEL>("routing_real"));
    EXPECT_EQ(state.get_model<CDB_ROUTING_MODEL>("routing_real"), real);
}
} // namespace
