/*
 * Follows a string trait from its definition through an accessor onto a node, then through a
 * netlist's bytes into a second netlist. It also checks that malformed trait records are refused
 * and that a locked netlist takes only the free category.
 */
#include <gtest/gtest.h>

#include "kvtest.h"
#include "netlistcore/netlistcore.h"
#include "propertytables/propertytables.h"

TEST(PropertyTables, StringTraitsLiveOnNodesAndTravelWithTheNetlist)
{
    DTRAIT::TRAIT_TABLE &table = DTRAIT::GLOBAL_TRAIT_TABLE_ACCESSOR::get();
    const DCL_TRAIT_NAME name("PT_TEST_TRAIT", "group", 1);
    // A lookup does not create anything, so it gives null until create_definition_impl has run.
    // This expects no earlier definition of the name in the process.
    EXPECT_EQ(DTRAIT::BASIC_ENABLE<CDB_ATOM_NODE>::find_trait_definition(name), nullptr);
    const DTRAIT::DEFINITION *def =
        table.create_definition_impl(std::type_index(typeid(CDB_ATOM_NODE)), name, DTRAIT::DEFINITION_ATTRIBUTES());
    EXPECT_EQ(DTRAIT::BASIC_ENABLE<CDB_ATOM_NODE>::find_trait_definition(name), def);
    EXPECT_EQ(def->get_type(), DTRAIT::TYPE_STRING);
    // The accessor keeps a reference to the definition, so the table must not be reset while it is
    // in use.
    const DTRAIT::DETAIL::ACCESSOR_IMPL<std::string> accessor(*def);

    CDB_ATOM_NETLIST nl;
    CDB_ATOM_NODE *a = nl.add_node("a b", CDB_ATOM_TYPE_LUT);
    nl.add_node("c", CDB_ATOM_TYPE_LUT);
    EXPECT_FALSE(accessor.get(*a).has_value());
    accessor.set(*a, "X1_Y2 X3_Y4");
    std::string bytes;
    ASSERT_TRUE(nl.write_bytes(bytes));
    CDB_ATOM_NETLIST back;
    ASSERT_TRUE(back.read_bytes(bytes));
    // The value holds a space, so this also shows that the byte form does not cut a value at
    // blanks.
    EXPECT_EQ(accessor.get(*back.get_atom(0)), std::optional<std::string>("X1_Y2 X3_Y4"));
    EXPECT_FALSE(accessor.get(*back.get_atom(1)).has_value());
    // A trait naming an atom beyond the list is refused.
    CDB_ATOM_NETLIST bad;
    EXPECT_FALSE(bad.read_bytes("atoms 1\n202 1 a\ntraits 1\n3 1 T 1 v\n"));
    // Atom 0 exists here; the record differs from a good one in the 9 where the text above has a
    // 1.
    EXPECT_FALSE(bad.read_bytes("atoms 1\n202 1 a\ntraits 1\n0 9 T 1 v\n"));

    // A netlist that may not be modified takes values only of category 7.
    nl.set_modifiable(false);
    // The trait was defined with category 1, so the lock applies to it.
    EXPECT_INTERNAL_ERROR(accessor.set(*a, "x"), "netlist->is_modifiable()");
    const DTRAIT::DEFINITION *free_def = table.create_definition_impl(
        std::type_index(typeid(CDB_ATOM_NODE)), DCL_TRAIT_NAME("PT_TEST_FREE", "group", 7),
        DTRAIT::DEFINITION_ATTRIBUTES());
    DTRAIT::DETAIL::ACCESSOR_IMPL<std::string>(*free_def).set(*a, "y");
    EXPECT_EQ(*a->find_trait_text("PT_TEST_FREE"), "y");
}
