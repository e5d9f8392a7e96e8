/*
 * Checks what a project-open notification leaves registered in the database service: the model
 * types with their dependencies, and that a model's bytes pass through the project folder
 * unchanged. Both tests open a project, send the notification and only then ask the root for the
 * service. The pointer is borrowed from the root, which drops the service when the project fixture
 * resets it at scope end.
 */
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "khd_root.h"
#include "khd_root_fixture.h"
#include "modelstore/modelstore.h"
#include "blocksettings/blocksettings.h"
#include "portmapstore/portmapstore.h"

namespace
{
TEST(KhdRootHandlers, ProjectOpenRegistersEveryModelHandlerInOrderWithItsDependencies)
{
    KHD_OPEN_PROJECT project;
    project.notify_open();
    KDB_SERVICE *service = KHD_ROOT::get().get_kdb_service();
    ASSERT_NE(service, nullptr);

    const std::string H = "hdb_names";
    const std::string A = "atom_netlist";
    const std::vector<std::pair<std::string, std::vector<std::string>>> expected = {
        {H, {}},
        {"ip", {H}},
        {"chip", {H}},
        {"dbcm", {H}},
        {"dbcm_chipx", {H}},
        {"dbcm_device", {H}},
        {"fpp_placement_state", {H}},
        {A, {H}},
        {"atom_traits", {A, H}},
        {"u2b2_mapping", {H}},
        {"routing", {H}},
        {"rdb", {H}},
        {"directory", {H}},
        {"idb", {H}},
        {"sgate_netlist", {H}},
        {"sdc_database", {H}},
        {"source_database", {H}},
        {"sgate_reconstruct_entry", {H}},
        {"sgate_reconstruct_hdb_info", {H}},
        {"constraints", {H}},
    };
    // Vectors compare element by element, so the order of registration counts, and so does the
    // order inside a dependency list: atom_traits has to answer {A, H}, not {H, A}.
    std::vector<std::pair<std::string, std::vector<std::string>>> registered;
    for (const std::string &type : service->get_registered_model_types())
        registered.emplace_back(type, service->get_handler_dependencies(type));
    EXPECT_EQ(registered, expected);

    // Each handler makes models of the type it is registered for.
    for (const std::string &type : service->get_registered_model_types())
    {
        std::unique_ptr<KDB_MODEL> model(service->create_model(KDB_PATH("/user/top/top/1.0/final/1/m"), type));
        ASSERT_NE(model, nullptr) << type;
        EXPECT_EQ(model->get_type(), type);
    }
}

TEST(KhdRootHandlers, BytesModelRoundTripsThroughTheProjectDatabase)
{
    KHD_OPEN_PROJECT project;
    project.notify_open();
    KDB_SERVICE *service = KHD_ROOT::get().get_kdb_service();
    ASSERT_NE(service, nullptr);
    const KDB_PATH path = service->complete_path(KDB_PATH("/user/top/top/1.0/final"), 5);
    // The length is passed because a zero byte follows "map": 3 + 1 + 4 + 1 + 5 + 1 = 15. Without
    // it the string would end after three characters.
    const std::string bytes("map\0with\nbytes\n", 15);

    KDB_BASIC_STATE state;
    auto *map = new DBCM_CHIPX_MODEL();
    map->set_bytes(bytes);
    state.put_model(map);
    ASSERT_TRUE(state.save(service, path)) << state.get_last_error().message();

    // A second state is loaded, so the bytes compared come from the store and not from the model
    // set above.
    KDB_BASIC_STATE loaded;
    ASSERT_TRUE(loaded.load(service, path));
    auto *back = kdb_model_cast_to<DBCM_CHIPX_MODEL>(loaded.get_model(DBCM_CHIPX_MODEL::s_model_type_string));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->get_bytes(), bytes);
}
} // namespace
