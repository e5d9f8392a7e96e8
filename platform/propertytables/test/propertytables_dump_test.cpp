/*
 * Checks the dump's row format, its order and its name filter on two definitions of one owner
 * type.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "netlistcore/netlistcore.h"
#include "propertytables/propertytables.h"

TEST(PropertyTablesDump, DefinitionsAreDumpedSortedAndFiltered)
{
    DTRAIT::TRAIT_TABLE &table = DTRAIT::GLOBAL_TRAIT_TABLE_ACCESSOR::get();
    table.reset();
    const std::type_index owner(typeid(CDB_ATOM_NODE));
    // "zeta" is created before "alpha", so the expected order cannot come from creation order.
    table.create_definition_impl(owner, DCL_TRAIT_NAME("zeta", "group_z", 7), {});
    table.create_definition_impl(owner, DCL_TRAIT_NAME("alpha", "group_a", 1), {});
    std::ostringstream all;
    DTRAIT::GLOBAL_TRAIT_TABLE_ACCESSOR::debug_dump(all, "");
    const std::string type = owner.name();
    EXPECT_EQ(all.str(), type + "\talpha\tgroup_a\t1\t5\n" + type + "\tzeta\tgroup_z\t7\t5\n");
    std::ostringstream filtered;
    DTRAIT::GLOBAL_TRAIT_TABLE_ACCESSOR::debug_dump(filtered, "zet");
    EXPECT_EQ(filtered.str(), type + "\tzeta\tgroup_z\t7\t5\n");
    // The table is shared by the process; definitions left here would show up in later tests.
    table.reset();
}
