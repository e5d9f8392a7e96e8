// Atom definitions: the ones of the start, defined ones, parameter symbols,
// legal values; and parameter values kept on the atom.
#include <gtest/gtest.h>

#include "cellaccess/cellaccess_params.h"
#include "cellparams/cellparams.h"
#include "kvfixtures.h"
#include "kvnetlist.h"
#include "netlistcore/netlistcore_io.h"

// Follows type 12345 from undefined to defined and back, and in between uses one of its parameters
// to read and write a value on an atom. The table is shared by the whole process, so the closing
// reset() keeps the type from leaking into other tests.
TEST(CellParams, DefinitionsSymbolsAndValues)
{
    CDB_ATOM_DEFINITIONS &defs = CDB_ATOM_DEFINITIONS::get_instance();
    ASSERT_NE(defs.get_definition(CDB_ATOM_TYPE_HSSI_RX_PMA), nullptr);
    EXPECT_EQ(defs.get_definition(12345), nullptr);
    using P = CDB_ATOM_DEFINITION_PARAM;
    defs.set_definition(12345, CDB_ATOM_DEFINITION({P("mode", P::TYPE_STRING, {"on", "off"}), P("bits", P::TYPE_BITS)}));
    const CDB_ATOM_DEFINITION *def = defs.get_definition(12345);
    ASSERT_NE(def, nullptr);
    ASSERT_EQ(def->get_params().size(), 2u);
    const P &mode = def->get_params()[0];
    EXPECT_EQ(mode.get_symbol().full_name(), "PARAM::mode");
    EXPECT_TRUE(mode.is_valid_value("off"));
    EXPECT_FALSE(mode.is_valid_value("auto"));
    EXPECT_TRUE(def->get_params()[1].is_valid_value("anything"));
    EXPECT_EQ(def->find_param("bits"), &def->get_params()[1]);
    EXPECT_EQ(def->find_param("none"), nullptr);

    kvfixtures::INSTANCE_TREE tree = kvfixtures::build_instance_tree("");
    std::unique_ptr<CDB_ATOM_NETLIST> nl = kvfixtures::make_partition_netlist(tree.top_ns());
    CDB_ATOM_NODE *atom = kvfixtures::add_atom(*nl, "a", 12345, 0, 0);
    const CGA_INTERFACE *cga = cga_current_interface();
    std::string value = "untouched";
    // Nothing has been set on the atom yet, so the read reports false although the definition
    // knows the parameter.
    EXPECT_FALSE(cga_get_param_value(cga, atom, P::TYPE_STRING, CDB_PARAM_SYMBOL(mode.get_symbol()), value));
    cga_set_param_value(atom, "mode", "on");
    EXPECT_TRUE(cga_get_param_value(cga, atom, P::TYPE_STRING, CDB_PARAM_SYMBOL(mode.get_symbol()), value));
    EXPECT_EQ(value, "on");
    // The value is kept as a trait on the atom, under "cga:param:" followed by the parameter name.
    EXPECT_EQ(*atom->find_trait_text("cga:param:mode"), "on");
    EXPECT_FALSE(cga_get_param_value(cga, nullptr, P::TYPE_STRING, CDB_PARAM_SYMBOL(mode.get_symbol()), value));
    // A default-built symbol is refused like the null atom above.
    EXPECT_FALSE(cga_get_param_value(cga, atom, P::TYPE_STRING, CDB_PARAM_SYMBOL(), value));

    // Frees the definition that def and mode point into, so neither may be used below.
    defs.reset();
    EXPECT_EQ(defs.get_definition(12345), nullptr);
    EXPECT_NE(defs.get_definition(CDB_ATOM_TYPE_HSSI_RX_PMA), nullptr);
}
