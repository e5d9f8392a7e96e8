/*
 * Checks that the field store returns the very pointers it was given, and that a gate model
 * reports a hierarchy only once it holds a netlist.
 */
#include <gtest/gtest.h>

#include "fieldstore/fieldstore.h"
#include "synthnetlist/synthnetlist.h"

TEST(ServiceSlots, FieldStoreKeepsWhatTheLoadHandsIt)
{
    KDB_BASIC_STATE state;
    KDB_SERVICE *service = reinterpret_cast<KDB_SERVICE *>(&state); // only compared
    IDB_DATABASE::set_kdb_service_and_state(service, &state);
    EXPECT_EQ(IDB_DATABASE::get_kdb_service(), service);
    EXPECT_EQ(IDB_DATABASE::get_kdb_state(), &state);
    // The slots are static, so they are emptied before the local state goes out of scope.
    IDB_DATABASE::set_kdb_service_and_state(nullptr, nullptr);
    EXPECT_EQ(IDB_DATABASE::get_kdb_state(), nullptr);
}

TEST(ServiceSlots, AGateModelHasAHierarchyOnlyWithANetlist)
{
    CDB_SGATE_KDB_MODEL model;
    EXPECT_EQ(model.get_hier(), nullptr);
    model.set_sgate_netlist(std::make_unique<CDB_SGATE_NETLIST>());
    ASSERT_NE(model.get_hier(), nullptr);
    EXPECT_EQ(model.get_hier()->get_namespace(), nullptr);
}
