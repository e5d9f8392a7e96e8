#include <gtest/gtest.h>

#include "cellbuilder/cellbuilder.h"

TEST(CellBuilder, ReleasingThePoolEmptiesItAndIsCounted)
{
    const int before = CDB_ATOM_FACTORY::get_release_count();
    CDB_ATOM_FACTORY::reserve_pooled_atoms(3);
    EXPECT_GE(CDB_ATOM_FACTORY::get_pooled_atom_count(), 3u);
    CDB_ATOM_FACTORY::release_singleton_pool();
    EXPECT_EQ(CDB_ATOM_FACTORY::get_pooled_atom_count(), 0u);
    EXPECT_EQ(CDB_ATOM_FACTORY::get_release_count(), before + 1);
}
