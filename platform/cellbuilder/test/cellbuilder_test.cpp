/*
 * Checks the pool's reserved count, its release count, and the reuse of atoms by type and
 * implementation.
 */
#include <gtest/gtest.h>

#include "cellbuilder/cellbuilder.h"
#include "netlistcore/netlistcore_import.h"

TEST(CellBuilder, ReleasingThePoolEmptiesItAndIsCounted)
{
    // Compared as a difference, since the count is process-wide and other tests may have raised
    // it.
    const int before = CDB_ATOM_FACTORY::get_release_count();
    CDB_ATOM_FACTORY::reserve_pooled_atoms(3);
    // At least 3, because earlier reservations may still be counted.
    EXPECT_GE(CDB_ATOM_FACTORY::get_pooled_atom_count(), 3u);
    CDB_ATOM_FACTORY::release_singleton_pool();
    EXPECT_EQ(CDB_ATOM_FACTORY::get_pooled_atom_count(), 0u);
    EXPECT_EQ(CDB_ATOM_FACTORY::get_release_count(), before + 1);
}

TEST(CellBuilder, PoolAtomsByTypeUntilTheRelease)
{
    CDB_ATOM_NODE *reg = CDB_ATOM_FACTORY_SINGLETON_POOL::get_atom(CDB_ATOM_TYPE_REGISTER, 0);
    ASSERT_NE(reg, nullptr);
    EXPECT_EQ(reg->get_atom_type(), CDB_ATOM_TYPE_REGISTER);
    EXPECT_EQ(CDB_ATOM_FACTORY_SINGLETON_POOL::get_atom(CDB_ATOM_TYPE_REGISTER, 0), reg);
    CDB_ATOM_NODE *impl = CDB_ATOM_FACTORY_SINGLETON_POOL::get_atom(CDB_ATOM_TYPE_REGISTER, 401);
    EXPECT_NE(impl, reg);
    EXPECT_EQ(cdb_get_phys_impl(impl), 401);
    CDB_ATOM_FACTORY::release_singleton_pool();
    // The pool must build a new scratch netlist by itself after a release; reg and impl are no
    // longer valid here.
    EXPECT_EQ(CDB_ATOM_FACTORY_SINGLETON_POOL::get_atom(CDB_ATOM_TYPE_LUT, 0)->get_atom_type(), CDB_ATOM_TYPE_LUT);
}
