#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "blocksettings/blocksettings.h"
#include "khd_database_impl.h"
#include "khd_database_load_fixture.h"
#include "khd_partition_sys.h"
#include "khd_state_sys.h"
#include "netlistcore/netlistcore.h"
#include "portmapsetup/portmapsetup.h"

namespace
{
using LOAD_TYPE = KHD_DATABASE_UTILS::LOAD_TYPE;

TEST(KhdDatabaseUnload, NeverLoadedFacadeUnloadsQuietly)
{
    KHD_STORED_DESIGN_FIXTURE f;
    f.db().unload_design();
    f.db().unload_design();
    EXPECT_FALSE(f.db().is_loaded());
    EXPECT_EQ(f.db().get_model_linker(), nullptr);
    EXPECT_TRUE(msg_recorded().empty());
}

TEST(KhdDatabaseUnload, LoadUnloadLoadAgainOnOneFacade)
{
    kvfixtures::STORED_DESIGN layout;
    layout.partitions = 3;
    layout.atoms = 9;
    KHD_STORED_DESIGN_FIXTURE f(layout);
    ASSERT_TRUE(f.load(KHD_SNAPSHOT::FINALIZED));
    f.db().unload_design();
    EXPECT_FALSE(f.db().is_loaded());
    EXPECT_EQ(f.db().get_model_linker(), nullptr);
    EXPECT_EQ(DBCM_DB_MANAGER::get_instance(), nullptr);
    EXPECT_EQ(U2B2_CFG_DB_MANAGER::get_instance(), nullptr);

    msg_clear_recorded();
    ASSERT_TRUE(f.load(KHD_SNAPSHOT::FINALIZED));
    EXPECT_TRUE(f.db().is_loaded());
    const std::vector<std::string> posted = kvtest::posted_lines();
    ASSERT_FALSE(posted.empty());
    EXPECT_EQ(posted.front(), "Info (16677): Loading final database.");
    EXPECT_EQ(posted.back().rfind("Info (16678): Successfully loaded final database: elapsed time is ", 0), 0u)
        << posted.back();
    EXPECT_EQ(f.design->get_partition_count(), 3);
    EXPECT_EQ(f.design->get_top_partition().get_netlist().nodes(CDB_TRAVERSE::FLATTEN).size(), 9u);
}

TEST(KhdDatabaseUnload, UnloadAfterALightLoadLeavesTheSharedObjects)
{
    KHD_STORED_DESIGN_FIXTURE normal;
    ASSERT_TRUE(normal.load(KHD_SNAPSHOT::FINALIZED));
    DBCM_DB_MANAGER *const configs = DBCM_DB_MANAGER::get_instance();
    ASSERT_NE(configs, nullptr);
    // A second design light-loaded beside the first and unloaded must not
    // take the first one's shared objects away.
    KHD_DESIGN *light = KHD_ROOT::get().create_design("light");
    ASSERT_TRUE(light->get_db_utils().load_design(KHD_SNAPSHOT::FINALIZED, LOAD_TYPE::LIGHT, {}));
    light->get_db_utils().unload_design();
    EXPECT_FALSE(light->get_db_utils().is_loaded());
    EXPECT_EQ(DBCM_DB_MANAGER::get_instance(), configs);
    KHD_ROOT::get().destroy_design("light");
}
} // namespace
