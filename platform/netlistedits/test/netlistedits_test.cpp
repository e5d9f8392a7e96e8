/*
 * Checks the life of the process's one manager: created over a netlist, found through get, and
 * gone after destroy, whether that is called directly or through the library loaded at run time.
 * Both tests share that manager and its count.
 */
#include <gtest/gtest.h>

#include "lockkit/lockkit.h"
#include "netlistcore/netlistcore.h"
#include "netlistedits/netlistedits.h"

TEST(NetlistEdits, ManagerCoversTheNetlistUntilDestroyed)
{
    CDB_ATOM_NETLIST netlist;
    netlist.add_atom("a");
    netlist.add_atom("b");
    AMM_ATOM_MOD_MANAGER *manager = AMM_ATOM_MOD_MANAGER::create(0, &netlist);
    ASSERT_EQ(AMM_ATOM_MOD_MANAGER::get(), manager);
    EXPECT_EQ(manager->get_netlist(), &netlist);
    EXPECT_EQ(manager->get_initial_size(), 2u);
    // The count runs on for the whole process, so only the difference is checked. The second
    // destroy finds no manager and must add nothing.
    const int destroyed = AMM_ATOM_MOD_MANAGER::get_destroy_count();
    AMM_ATOM_MOD_MANAGER::destroy();
    AMM_ATOM_MOD_MANAGER::destroy();
    EXPECT_EQ(AMM_ATOM_MOD_MANAGER::get(), nullptr);
    EXPECT_EQ(AMM_ATOM_MOD_MANAGER::get_destroy_count(), destroyed + 1);
}

// The run-time library is found by its bare name in the library folder and
// destroys the manager this library keeps.
TEST(NetlistEdits, RunTimeLibraryDestroysTheManager)
{
    CDB_ATOM_NETLIST netlist;
    AMM_ATOM_MOD_MANAGER::create(1, &netlist);
    THR_DRL_HANDLE library = thr_drl_load("netlistedits");
    ASSERT_NE(library, nullptr) << thr_drl_get_error();
    auto destroy = reinterpret_cast<void (*)()>(thr_drl_find_function(library, "amm_destroy"));
    ASSERT_NE(destroy, nullptr) << thr_drl_get_error();
    destroy();
    EXPECT_EQ(AMM_ATOM_MOD_MANAGER::get(), nullptr);
    // Looking up a name that the library doesn't export gives null.
    EXPECT_EQ(thr_drl_find_function(library, "amm_create"), nullptr);
}
