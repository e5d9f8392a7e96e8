/*
 * Checks what unloading a design takes away and what it must leave: the shared managers, the flat
 * block's models and the loaded flag. The tests load through KHD_STORED_DESIGN_FIXTURE, unload
 * through the facade, and then look at the global instances and the flat state, which outlives the
 * unload.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "blocksettings/blocksettings.h"
#include "chipstate/chipstate.h"
#include "instancetree/hdb_name_mgr.h"
#include "instancetree/instancetree.h"
#include "modelstore/modelstore.h"
#include "khd_database_impl.h"
#include "khd_database_load_fixture.h"
#include "khd_partition_sys.h"
#include "khd_state_sys.h"
#include "netlistcore/netlistcore.h"
#include "portmapsetup/portmapsetup.h"
#include "runtimeinfo/gen_dep.h"

namespace
{
using LOAD_TYPE = KHD_DATABASE_UTILS::LOAD_TYPE;

TEST(KhdDatabaseUnload, NeverLoadedFacadeUnloadsQuietly)
{
    KHD_STORED_DESIGN_FIXTURE f;
    f.db().unload_design();
    // A repeated unload must do nothing as well.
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
    EXPECT_TRUE(HDB_NAME_MGR::is_initialized());
    f.db().unload_design();
    EXPECT_FALSE(f.db().is_loaded());
    EXPECT_FALSE(HDB_NAME_MGR::is_initialized());
    // The flat block holds neither its chip model nor its names any more.
    const KDB_STATE &flat = *f.design->get_flat_state().get_kdb_state();
    EXPECT_FALSE(flat.has_model("chip"));
    EXPECT_FALSE(flat.has_model("names"));
    EXPECT_EQ(f.db().get_model_linker(), nullptr);
    EXPECT_EQ(DBCM_DB_MANAGER::get_instance(), nullptr);
    EXPECT_EQ(U2B2_CFG_DB_MANAGER::get_instance(), nullptr);

    // Drops the messages of the first load and the unload, so that the first posted line belongs
    // to the second load.
    msg_clear_recorded();
    ASSERT_TRUE(f.load(KHD_SNAPSHOT::FINALIZED));
    EXPECT_TRUE(f.db().is_loaded());
    const std::vector<std::string> posted = kvtest::posted_lines();
    ASSERT_FALSE(posted.empty());
    EXPECT_EQ(posted.front(), "Info (16677): Loading final database.");
    // The elapsed time differs from run to run, so only the start of the line is compared.
    EXPECT_EQ(posted.back().rfind("Info (16678): Successfully loaded final database: elapsed time is ", 0), 0u)
        << posted.back();
    EXPECT_EQ(f.design->get_partition_count(), 3);
    // Counted over the whole hierarchy: still the 9 atoms of the layout, so nothing from the first
    // load was left to be added twice.
    EXPECT_EQ(f.design->get_top_partition().get_netlist().nodes(CDB_TRAVERSE::FLATTEN).size(), 9u);
}

TEST(KhdDatabaseUnload, UnloadAfterALightLoadLeavesTheSharedObjects)
{
    KHD_STORED_DESIGN_FIXTURE normal;
    ASSERT_TRUE(normal.load(KHD_SNAPSHOT::FINALIZED));
    // Kept to compare the pointer later, since a manager that was deleted and made anew would pass
    // a mere null check.
    DBCM_DB_MANAGER *const configs = DBCM_DB_MANAGER::get_instance();
    ASSERT_NE(configs, nullptr);
    // A second design light-loaded beside the first and unloaded must not
    // take the first one's shared objects away.
    KHD_DESIGN *light = KHD_ROOT::get().create_design("light");
    ASSERT_TRUE(light->get_db_utils().load_design(KHD_SNAPSHOT::FINALIZED, LOAD_TYPE::LIGHT, {}));
    light->get_db_utils().unload_design();
    EXPECT_FALSE(light->get_db_utils().is_loaded());
    EXPECT_EQ(DBCM_DB_MANAGER::get_instance(), configs);
    EXPECT_TRUE(HDB_NAME_MGR::is_initialized());
    // The second design was created at the root and not by the fixture, so it is removed here.
    KHD_ROOT::get().destroy_design("light");
}
TEST(KhdDatabaseUnload, ADesignStillDependedOnIsAnInternalErrorAndStaysLoaded)
{
    KHD_STORED_DESIGN_FIXTURE f;
    ASSERT_TRUE(f.load(KHD_SNAPSHOT::FINALIZED, LOAD_TYPE::LIGHT));
    GEN_DEP::hold(f.design);
    // The check comes before anything is torn down, so the design is still loaded after the error.
    EXPECT_INTERNAL_ERROR(f.db().unload_design(), "GEN_DEP::memory_is_now_safe_to_invalidate( &m_impl->m_khd_design )");
    EXPECT_TRUE(f.db().is_loaded());
    // The hold must go first, or the next unload would fail in the same way.
    GEN_DEP::release(f.design);
    f.db().unload_design();
    EXPECT_FALSE(f.db().is_loaded());
}

TEST(KhdDatabaseUnload, SnapshotOwnedNamesAreRemovedButNotDeleted)
{
    KHD_STORED_DESIGN_FIXTURE f;
    ASSERT_TRUE(f.load(KHD_SNAPSHOT::FINALIZED, LOAD_TYPE::GUI_FLAT_ONLY));
    auto &flat = static_cast<KDB_BASIC_STATE &>(*f.design->get_flat_state().get_kdb_state());
    auto *names = kdb_model_cast_to<HDB_MODEL>(flat.get_model("names"));
    ASSERT_NE(names, nullptr);
    // From here on the flat state does not own its models, so unloading may take them out but not
    // free them.
    flat.set_models_are_owned_by_snapshot(true);
    f.db().unload_design();
    EXPECT_FALSE(flat.has_model("names"));
    // Still ours to use and to free.
    std::unique_ptr<HDB_MODEL> kept(names);
    EXPECT_NE(kept->get_namespace(), nullptr);
    // Restores the usual ownership before the fixture is torn down.
    flat.set_models_are_owned_by_snapshot(false);
}
} // namespace
