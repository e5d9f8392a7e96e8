#include <gtest/gtest.h>

#include "fieldstore/fieldstore.h"
#include "ioplacement/ioplacement.h"
#include "synthnetlist/synthnetlist.h"

TEST(ServiceSlots, FieldStoreAndPlacementHandlerKeepWhatTheLoadHandsThem)
{
    KDB_BASIC_STATE state;
    KDB_SERVICE *service = reinterpret_cast<KDB_SERVICE *>(&state); // only compared
    IDB_DATABASE::set_kdb_service_and_state(service, &state);
    EXPECT_EQ(IDB_DATABASE::get_kdb_service(), service);
    EXPECT_EQ(IDB_DATABASE::get_kdb_state(), &state);
    FPP_PLACEMENT_STATE_MODEL_HANDLER::set_kdb_service(service);
    FPP_PLACEMENT_STATE_MODEL_HANDLER::set_kdb_state(&state);
    EXPECT_EQ(FPP_PLACEMENT_STATE_MODEL_HANDLER::get_kdb_service(), service);
    EXPECT_EQ(FPP_PLACEMENT_STATE_MODEL_HANDLER::get_kdb_state(), &state);
    IDB_DATABASE::set_kdb_service_and_state(nullptr, nullptr);
    FPP_PLACEMENT_STATE_MODEL_HANDLER::set_kdb_service(nullptr);
    FPP_PLACEMENT_STATE_MODEL_HANDLER::set_kdb_state(nullptr);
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
