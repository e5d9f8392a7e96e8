// Corrections of an imported partition: the project's entity rebinding and
// partition assignments applied to its stored names.
#include <filesystem>
#include <fstream>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "instancetree/instancetree.h"
#include "khd_database.h"
#include "khd_design_sys.h"
#include "khd_export_import.h"
#include "khd_msg.h"
#include "khd_partition_sys.h"
#include "khd_root_fixture.h"
#include "kvtest.h"
#include "modelstore/kdb_container.h"
#include "modelstore/modelstore.h"
#include "noticeboard/noticeboard.h"
#include "switchreader/switchreader.h"

namespace fs = std::filesystem;

namespace
{
// Imports a small exported block into an open project, runs the correction of the imported
// partition, and reads the stored names back to see what changed. save_exported_block and
// make_archive build the archive, and IMPORTED_PROJECT opens the project, imports the block as
// part_1 and creates the design that holds it. The tests then call eco() and compare its answer,
// the posted messages and the stored entity or block name. The assignments have to be given when
// IMPORTED_PROJECT is made, since its constructor already runs the import.
constexpr int PARTITION_VARIABLE = 1810;
constexpr int PR_PARTITION_VARIABLE = 1821;

// Takes over the message and deletes it after formatting, so a pointer from one of the new_
// functions can be passed straight in and must not be used again.
std::string rendered(MSG_POST *msg)
{
    const std::string line = msg_format_line(msg->get_type(), msg->get_id(), msg->get_text());
    delete msg;
    return line;
}

// The names of an exported partition "u_1": instance "u_r" of entity
// "ent_old", itself a reconfigurable partition stored as block "old_blk".
void save_exported_block(KDB_SERVICE &service)
{
    std::unique_ptr<HDB_NAMESPACE> ns = HDB_NAMESPACE::create("u_1", "");
    HDB_INSTANCE_NAME *r = ns->get_root()->create_child("u_r");
    r->set_source_component(ns->create_component("ent_old"));
    r->set_string_option(PARTITION_VARIABLE, "old_blk", HDB_ASSIGNMENT_ORIGIN::SETTINGS_FILE);
    r->set_string_option(PR_PARTITION_VARIABLE, "ON", HDB_ASSIGNMENT_ORIGIN::SETTINGS_FILE);
    ns->get_root()->create_child("u_plain")->set_source_component(ns->create_component("ent_plain"));
    KDB_BASIC_STATE state;
    state.put_model(new HDB_MODEL(std::move(ns)), "names");
    // The vendor and library are "_null" and the block is "_kdb_root", the path under which the
    // import looks for an archive's top block.
    ASSERT_TRUE(state.save(&service, KDB_PATH("/_null/_null/_kdb_root/1.0/final/1")));
}

std::string make_archive(const fs::path &dir)
{
    const fs::path folder = dir / "src";
    {
        // The inner scope ends the source service before its folder is read, so the archive is
        // made from what the service left on disk.
        KDB_SERVICE source("src", folder.string(), true);
        source.register_model_handler(std::make_unique<HDB_MODEL_HANDLER>());
        save_exported_block(source);
    }
    std::vector<KDB_CONTAINER_MEMBER> members;
    for (const auto &e : fs::recursive_directory_iterator(folder))
    {
        if (!e.is_regular_file())
            continue;
        std::ifstream in(e.path(), std::ios::binary);
        // Member names are relative to the database folder and use forward slashes, for example
        // "_null/_null/_kdb_root/1.0/final/1/" followed by a file name.
        members.push_back({fs::relative(e.path(), folder).generic_string(),
                           std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>())});
    }
    const std::string file = (dir / "blk.kdb").string();
    std::error_code ec;
    EXPECT_TRUE(kdb_write_container(file, members, ec)) << ec.message();
    return file;
}

// A project whose block "part_1" (instance "top|u_1") was imported from the
// archive, and a design that holds that partition.
struct IMPORTED_PROJECT
{
    explicit IMPORTED_PROJECT(const std::vector<kvtest::KSF_ASSIGNMENT> &assignments) : project(assignments)
    {
        // The project is open before the import runs, so its assignments are there for the import
        // as well as for the later correction.
        project.notify_open();
        in_dir.emplace(dir.path());
        names = HDB_NAMESPACE::create("root", "top");
        HDB_INSTANCE_NAME *u_1 = names->get_design_root()->create_child("u_1");
        design = KHD_ROOT::get().create_design("");
        // Through the design's database facade.
        std::list<KDB_PATH> imported;
        EXPECT_TRUE(design->get_db_utils().import_ip(make_archive(dir.path()), "/user/top/part_1/1.0", imported,
                                                     false, false))
            << testing::PrintToString(kvtest::posted_lines());
        EXPECT_EQ(imported.size(), 1u);
        design->create_partition(names->get_root(), KDB_VLNV("user", "top", "root_partition", "1.0"));
        partition = design->create_partition(u_1, KDB_VLNV("user", "top", "part_1", "1.0"));
        // Messages of the import and of the design's creation are dropped, so a test sees only
        // what eco() posts.
        msg_clear_recorded();
    }
    ~IMPORTED_PROJECT()
    {
        // The design goes first, while the namespace its partitions were created from still
        // exists. The temporary folder is left before dir removes it.
        KHD_ROOT::get().destroy_design("");
        in_dir.reset();
    }
    KDB_SERVICE &kdb() { return *KHD_ROOT::get().get_kdb_service(); }
    // The stored names of the imported block's final snapshot.
    std::unique_ptr<HDB_MODEL> stored_names()
    {
        return std::unique_ptr<HDB_MODEL>(
            KHD_DATABASE_UTILS::get_hdb_model_from_kdb(kdb(), KDB_PATH("/user/top/part_1/1.0/final")));
    }
    std::string entity_of(const std::string &instance)
    {
        std::unique_ptr<HDB_MODEL> model = stored_names();
        const HDB_INSTANCE_NAME *name = model->get_namespace()->get_root()->find_child(instance);
        return name != nullptr && name->get_source_component() != nullptr ? name->get_source_component()->get_name()
                                                                           : "<none>";
    }
    std::string block_of(const std::string &instance)
    {
        std::unique_ptr<HDB_MODEL> model = stored_names();
        const HDB_OPTION *option =
            model->get_namespace()->get_root()->find_child(instance)->find_single_option(PARTITION_VARIABLE);
        return option != nullptr ? option->get_string_value() : "<none>";
    }
    // True when a correction was applied and stored, false when there was nothing to apply or the
    // correction is switched off.
    bool eco() { return design->get_db_utils().perform_eco_on_imported_partition(*partition); }

    KHD_OPEN_PROJECT project;
    kvtest::TEMP_DIR dir;
    std::optional<kvtest::IN_FOLDER> in_dir;
    std::unique_ptr<HDB_NAMESPACE> names;
    // Both pointers come from KHD_ROOT's design and end with destroy_design in the destructor;
    // nothing here deletes them.
    KHD_DESIGN *design = nullptr;
    KHD_PARTITION *partition = nullptr;
};
} // namespace

TEST(KhdImportEco, EntityRebindingInsideThePartitionIsAppliedOnEveryRun)
{
    IMPORTED_PROJECT p({{"FAMILY", "Drovenal", ""},
                        {"ENTITY_REBINDING", "ent_new", "top|u_1|u_r"},
                        // Outside the imported partition: nothing changes.
                        {"ENTITY_REBINDING", "ent_far", "top|u_2|u_plain"}});
    EXPECT_TRUE(p.eco());
    EXPECT_EQ(kvtest::posted_lines(),
              std::vector<std::string>{rendered(new_IKHD_REBINDING_ENTITY_IN_PARTITION("top|u_1|u_r", "ent_old", "ent_new"))});
    // Only the assignment below top|u_1 took effect. The other one names u_plain below top|u_2, so
    // the u_plain inside this partition keeps its entity.
    EXPECT_EQ(p.entity_of("u_r"), "ent_new");
    EXPECT_EQ(p.entity_of("u_plain"), "ent_plain");
    // Applied, reported and written again on a rerun.
    msg_clear_recorded();
    EXPECT_TRUE(p.eco());
    EXPECT_EQ(kvtest::posted_lines().size(), 1u);

    // With the uniquify switch off the entity itself is renamed.
    cfg_set_value("new_entity_rebind_uniquify", "off");
    EXPECT_TRUE(p.eco());
    EXPECT_EQ(p.entity_of("u_r"), "ent_new");
    // The switch of the whole correction.
    cfg_set_value("new_entity_rebind", "off");
    msg_clear_recorded();
    EXPECT_FALSE(p.eco());
    EXPECT_TRUE(msg_recorded().empty());
}

TEST(KhdImportEco, APartitionRenameOnceAndNoneOnARerun)
{
    IMPORTED_PROJECT p({{"FAMILY", "Drovenal", ""}, {"PARTITION", "new_blk", "top|u_1|u_r"}});
    EXPECT_TRUE(p.eco());
    EXPECT_EQ(kvtest::posted_lines(),
              std::vector<std::string>{rendered(new_IKHD_RENAME_IMPORTED_PARTITION("old_blk", "new_blk"))});
    EXPECT_EQ(p.block_of("u_r"), "new_blk");
    msg_clear_recorded();
    // The stored name is already "new_blk" after the first run, so the rerun finds no difference,
    // answers false and posts nothing. An entity rebinding, in contrast, is applied on each run.
    EXPECT_FALSE(p.eco());
    EXPECT_TRUE(msg_recorded().empty());
}

TEST(KhdImportEco, NothingToApply)
{
    // No assignments at all, and a rename of an instance that is no
    // reconfigurable partition.
    for (const std::vector<kvtest::KSF_ASSIGNMENT> &assignments :
         std::vector<std::vector<kvtest::KSF_ASSIGNMENT>>{{{"FAMILY", "Drovenal", ""}},
                                                          {{"FAMILY", "Drovenal", ""}, {"PARTITION", "x", "top|u_1|u_plain"}}})
    {
        IMPORTED_PROJECT p(assignments);
        EXPECT_FALSE(p.eco());
        EXPECT_TRUE(msg_recorded().empty());
        // The nested block keeps its name in both rounds, so an assignment for u_plain does not
        // spill over to u_r.
        EXPECT_EQ(p.block_of("u_r"), "old_blk");
    }
}

TEST(KhdImportEco, RebindingDuringTheImport)
{
    // With the switch, the block's own names are rebound as they come in
    // (targets relative to the block).
    cfg_set_value("new_entity_rebind_during_import_ip", "on");
    // The constructor runs the import, so the switch has to be set before this object is made. No
    // eco() call follows: the stored names have to be right from the import alone.
    IMPORTED_PROJECT p({{"FAMILY", "Drovenal", ""}, {"ENTITY_REBINDING", "ent_new", "u_r"}});
    EXPECT_EQ(p.entity_of("u_r"), "ent_new");
    EXPECT_EQ(p.entity_of("u_plain"), "ent_plain");
}
