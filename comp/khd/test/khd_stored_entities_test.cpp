// A stored design keeps the entities synthesis found: after a load the
// partitions know them and settings scoped to them are not reported stale.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "instancetree/instancetree.h"
#include "khd_check_entity_names_sys.h"
#include "khd_database.h"
#include "khd_design_sys.h"
#include "khd_partition_sys.h"
#include "khd_root_fixture.h"
#include "khd_state_sys.h"
#include "kpr_utils.h"
#include "kvstored_design.h"
#include "kvtest.h"
#include "partloader/partloader.h"
#include "settingsbook/settingsbook.h"

namespace
{
struct ENTITIES_PROJECT
{
    explicit ENTITIES_PROJECT(const std::string &ksf)
    {
        // The settings file with entity-scoped lines, read on open.
        ACF_MANAGER::get_acf_manager()->close_project();
        project.dir.write_ksf_text("set_global_assignment -name FAMILY Drovenal\n" + ksf);
        EXPECT_EQ(ACF_MANAGER::get_acf_manager()->open_project(project.dir.str(), project.dir.project(),
                                                               project.dir.revision()),
                  ACF_MANAGER::LEGAL);
        project.notify_open();
    }
    ~ENTITIES_PROJECT()
    {
        KHD_ROOT::get().destroy_design("");
        DMGR_UTILITY::destroy_device();
    }
    KHD_OPEN_PROJECT project;
};

// Each loaded partition's entities, then the entity its instance links to.
std::vector<std::string> entities_of(const KHD_DESIGN &design)
{
    std::vector<std::string> out;
    for (const KHD_PARTITION &p : design.get_top_partition().tree())
    {
        const HDB_NAMESPACE &ns = p.get_hdb();
        std::string line = p.get_partition_name() + ":";
        for (const HDB_SOURCE_COMPONENT *c : ns.get_components())
            line += " " + c->get_name();
        const HDB_INSTANCE_NAME *instance = ns.get_design_root() != nullptr ? ns.get_design_root() : ns.get_root();
        line += " <- " + (instance->get_source_component() ? instance->get_source_component()->get_name() : "-");
        out.push_back(line);
    }
    return out;
}

TEST(KhdStoredEntities, LoadedPartitionsKnowTheirEntitiesAndTheCheckFindsThem)
{
    ENTITIES_PROJECT p("set_global_assignment -name TOP_LEVEL_ENTITY top\n"
                       "set_global_assignment -name SDC_ENTITY_FILE core.sdc -entity core_unit\n");
    kvfixtures::STORED_DESIGN layout;
    layout.children = {{"u_core", "core"}, {"u_dyn", "dyn_region"}};
    layout.child_entities = {"core_unit"};
    ASSERT_TRUE(kvfixtures::write_stored_design(*KHD_ROOT::get().get_kdb_service(), layout));
    KHD_DESIGN *design = KHD_ROOT::get().create_design("");
    ASSERT_TRUE(design->get_db_utils().load_design(KHD_SNAPSHOT::FINALIZED, KHD_DATABASE_UTILS::LOAD_TYPE::NORMAL, {}));
    EXPECT_EQ(entities_of(*design), (std::vector<std::string>{"root_partition: top <- top",
                                                              "core: core_unit <- core_unit", "dyn_region: <- -"}));
    msg_clear_recorded();
    EXPECT_TRUE(KHD_CHECK_DESIGN::check_assignment_entity_name(*design, false));
    EXPECT_EQ(kvtest::posted_lines(), std::vector<std::string>{});

    // Without the child's entity the scoped file is reported again.
    KHD_ROOT::get().destroy_design("");
    layout.child_entities.clear();
    ASSERT_TRUE(kvfixtures::write_stored_design(*KHD_ROOT::get().get_kdb_service(), layout));
    design = KHD_ROOT::get().create_design("");
    ASSERT_TRUE(design->get_db_utils().load_design(KHD_SNAPSHOT::FINALIZED, KHD_DATABASE_UTILS::LOAD_TYPE::NORMAL, {}));
    msg_clear_recorded();
    EXPECT_FALSE(KHD_CHECK_DESIGN::check_assignment_entity_name(*design, false));
    EXPECT_EQ(kvtest::posted_lines(),
              std::vector<std::string>{"Error (20846): The entity name \"core_unit\" specified on the assignment "
                                       "\"set_global_assignment -name SDC_ENTITY_FILE core.sdc -entity core_unit "
                                       "does not exist in the design\"."});
}

// A loaded child partition's names hang below its parent partition's, so
// that a reconfigurable partition reads the PR programming-file id its
// parent region gives it, and its index among that region's children.
TEST(KhdStoredEntities, ALoadedPartitionsNamesHangBelowItsParentsNames)
{
    ENTITIES_PROJECT p("set_global_assignment -name TOP_LEVEL_ENTITY top\n");
    kvfixtures::STORED_DESIGN layout;
    layout.children = {{"u_core", "core"}, {"u_dyn", "dyn_region"}};
    const std::string id(64, 'C');
    layout.child_options = {{2, ACF_VARIABLE_TYPE_PARTIAL_RECONFIGURATION_PARTITION, "on"},
                            {0, ACF_VARIABLE_TYPE_PR_POF_ID, id}};
    // As synthesis leaves it: a fitted PR design needs its base revision's
    // assignments.
    layout.snapshots = {"synthesized"};
    ASSERT_TRUE(kvfixtures::write_stored_design(*KHD_ROOT::get().get_kdb_service(), layout));
    KHD_DESIGN *design = KHD_ROOT::get().create_design("");
    ASSERT_TRUE(
        design->get_db_utils().load_design(KHD_SNAPSHOT::SYNTHESIZED, KHD_DATABASE_UTILS::LOAD_TYPE::NORMAL, {}));
    const HDB_NAMESPACE &top = design->get_top_partition().get_hdb();
    const KHD_PARTITION *dyn = design->find_partition_by_block_name("dyn_region");
    ASSERT_NE(dyn, nullptr);
    EXPECT_EQ(dyn->get_hdb().parent(), &top);
    EXPECT_EQ(top.parent(), nullptr);
    EXPECT_EQ(KPR::UTILS::get_pr_pof_index(dyn->get_hdb()), 0x01000000u);
    EXPECT_EQ(KPR::UTILS::get_pr_pof_value_data(dyn->get_hdb(), true), std::string(32, '\xcc'));
}
} // namespace
