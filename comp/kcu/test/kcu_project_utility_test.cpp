// Project, revision and facade utilities and the project database path.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "chipstate/chipstate.h"
#include "cmp_facade.h"
#include "kcu_framework_fixture.h"
#include "kcu_utility_internal.h"
#include "kcu_utility_sys.h"
#include "kvproject.h"
#include "modelstore/modelstore.h"
#include "partcatalog/dev_device.h"
#include "runtimeinfo/runtimeinfo.h"
#include "settingsbook/settingsbook.h"

namespace
{
TEST(KcuProjectUtility, DesignNames)
{
    KCU_FRAME_FIXTURE f;
    // Lets the rows that name "here" pass the folder check. The folder "missing" is left out so
    // that its rows fail.
    std::filesystem::create_directories(f.dir.path() / "here");
    struct ROW
    {
        std::string path;
        const char *name;
        std::vector<std::string> posted;
    };
    // "missing/t*p.kpf" has two faults but posts only the character error, so characters are
    // checked before the folder.
    const ROW rows[] = {
        {(f.dir.path() / "here" / "top.ksf").string(), "top", {}},
        {(f.dir.path() / "here" / "proj.kpf").string(), "proj", {}},
        {"bare", "bare", {}},
        {"top.v2", "top.v2", {}},
        {"here/top.v2.ksf", "top.v2", {}},
        {"..x", "..x", {}},
        {"here/", "", {}},
        {"missing/top.kpf", "", {"Error (20003): Directory \"missing/\" does not exist"}},
        {"missing/t*p.kpf", "", {"Error (20002): Character * is illegal"}},
    };
    for (const ROW &r : rows)
    {
        SCOPED_TRACE(r.path);
        // Drops the lines of the previous row, since each row compares the full list of posted
        // lines.
        msg_clear_recorded();
        EXPECT_EQ(kcu_get_design_name(r.path), r.name);
        EXPECT_EQ(kvtest::posted_lines(), r.posted);
    }
}

TEST(KcuProjectUtility, RevisionNames)
{
    KCU_FRAME_FIXTURE f;
    // With no revision given, the project name is used and also written back into the frame, as
    // the next check shows.
    EXPECT_EQ(kcu_choose_revision_name("top", f.frame), std::optional<std::string>("top"));
    EXPECT_EQ(f.frame.get_cap(), "top");
    EXPECT_TRUE(f.has_debug_line("Revision defaulting to top"));

    std::filesystem::create_directories(f.dir.path() / "revs");
    f.frame.set_cap("revs/second.ksf");
    // Only the returned name loses its folder and ending. The frame keeps the revision as it was
    // given.
    EXPECT_EQ(kcu_choose_revision_name("top", f.frame), std::optional<std::string>("second"));
    EXPECT_EQ(f.frame.get_cap(), "revs/second.ksf");
    f.frame.set_cap("nowhere/second.ksf");
    // The folder "nowhere" does not exist, so there is no revision at all, and no fallback to the
    // project name.
    EXPECT_EQ(kcu_choose_revision_name("top", f.frame), std::nullopt);

    // A bare name is kept whole; one the project database cannot hold, or a
    // folder's name, is refused with the characters that make it so.
    struct ROW
    {
        const char *cap;
        std::optional<std::string> revision;
        std::vector<std::string> posted;
    };
    // The message lists the offending characters in order of first appearance: in "r[1]$;'#" the r
    // and the 1 are legal, which leaves []$;'#. In the last row 0xE2 announces a three-byte
    // character but v cannot continue it, so the two bytes before v are shown escaped.
    const ROW rows[] = {
        {"top.v2", "top.v2", {}},
        {"..x", "..x", {}},
        {".", std::nullopt, {"Error (20002): Character . is illegal"}},
        {"..", std::nullopt, {"Error (20002): Character . is illegal"}},
        {"revs/..", std::nullopt, {"Error (20002): Character . is illegal"}},
        {"my rev", std::nullopt, {"Error (20002): Character   is illegal"}},
        {"r[1]$;'#", std::nullopt, {"Error (20002): Character []$;'# is illegal"}},
        {"r\xc3\xa9v", std::nullopt, {"Error (20002): Character \xc3\xa9 is illegal"}},
        // Whole characters, each once, never their bytes: two-byte letters
        // sharing their lead byte, three- and four-byte ones sharing all but
        // their last, and bytes that start no character shown escaped.
        {"r\xc3\xa9vision_\xc3\xbc\xc3\xa9", std::nullopt, {"Error (20002): Character \xc3\xa9\xc3\xbc is illegal"}},
        {"r\xe2\x82\xac\xe2\x82\xa4", std::nullopt, {"Error (20002): Character \xe2\x82\xac\xe2\x82\xa4 is illegal"}},
        {"r\xf0\x9f\x98\x80 \xf0\x9f\x98\x83", std::nullopt,
         {"Error (20002): Character \xf0\x9f\x98\x80 \xf0\x9f\x98\x83 is illegal"}},
        {"r\xff\xc3", std::nullopt, {"Error (20002): Character \\xFF\\xC3 is illegal"}},
        {"r\xe2\x82v", std::nullopt, {"Error (20002): Character \\xE2\\x82 is illegal"}},
    };
    for (const ROW &r : rows)
    {
        SCOPED_TRACE(r.cap);
        msg_clear_recorded();
        f.frame.set_cap(r.cap);
        EXPECT_EQ(kcu_choose_revision_name("top", f.frame), r.revision);
        EXPECT_EQ(kvtest::posted_lines(), r.posted);
    }
    // An empty project name is a caller's mistake, so it raises an internal error and posts no
    // user message.
    EXPECT_INTERNAL_ERROR(kcu_choose_revision_name("", f.frame), "!project_name.empty()");

    // The folder "sub" was never created: the ".." is resolved on the text of the path, and the
    // result is absolute.
    f.frame.set_project("sub/../top.kpf");
    EXPECT_EQ(kcu_get_project_path(f.frame).fullpath(), (f.dir.path() / "top.kpf").string());
}

TEST(KcuProjectUtility, MissingProjectIsCreatedAndOpened)
{
    KCU_FRAME_FIXTURE f;
    // Neither the folder "made" nor the project file exists yet, so the open has to create both.
    const FIO_PATH project((f.dir.path() / "made" / "made.kpf").string());
    f.frame.set_project(project.fullpath().c_str());
    bool close_after = false;
    // A project still to be made posts no error of a failed open.
    msg_clear_recorded();
    ASSERT_TRUE(kcu_open_project_and_revision(close_after, f.frame, project, "made", "made"));
    EXPECT_TRUE(kvtest::posted_lines().empty());
    EXPECT_TRUE(close_after);
    ASSERT_NE(PJC_PROJECT::get_current_project(), nullptr);
    EXPECT_EQ(PJC_PROJECT::get_current_project()->get_project_name(), "made");
    EXPECT_TRUE(std::filesystem::exists(f.dir.path() / "made" / "made.kpf"));

    // Already open: the flag is set again.
    close_after = false;
    // The name differs from the open project's only in case and still counts as the same project.
    EXPECT_TRUE(kcu_open_project_and_revision(close_after, f.frame, project, "MADE", "made"));
    EXPECT_TRUE(close_after);

    // Another project left open is the user's error, not the end of the run.
    msg_clear_recorded();
    // Reset so that the check below shows that a refused open leaves the flag alone.
    close_after = false;
    EXPECT_FALSE(kcu_open_project_and_revision(close_after, f.frame, project, "other", "rev2"));
    EXPECT_FALSE(close_after);
    EXPECT_EQ(kvtest::posted_lines(),
              (std::vector<std::string>{"Error (20035): Project \"made\" (revision \"made\") is open, but the "
                                        "command line names project \"other\" (revision \"rev2\")"}));
}

TEST(KcuProjectUtility, ProjectDatabasePath)
{
    KCU_FRAME_FIXTURE f;
    const std::string dir = f.dir.str() + "/";
    std::filesystem::create_directories(f.dir.path() / "p");
    // This setting picks the folder beside the project: "db" when off, "kdb" when on.
    cfg_set_value("khd_set_legacy_db_path_to_kdb", "off");
    EXPECT_EQ(kcu_get_project_db_path("top.kpf"), dir + "db/");
    // Asking for the database path also records the project's folder, which this call reads back.
    EXPECT_EQ(gen_get_project_dir_path(), dir);
    EXPECT_EQ(kcu_get_project_db_path("p/top.kpf"), dir + "p/db/");
    // The working directory must be as before, because the relative paths used here are resolved
    // against it.
    EXPECT_EQ(std::filesystem::current_path(), f.dir.path());
    // A folder that cannot be entered is not replaced by the current one.
    EXPECT_EQ(kcu_get_project_db_path("absent/top.kpf"), "");

    cfg_set_value("khd_set_legacy_db_path_to_kdb", "on");
    // With no store service running, the path has to be worked out from the frame. No revision is
    // set yet, so the first result stops at "kdb/".
    ASSERT_EQ(kdb_get_default_service(), nullptr);
    msg_clear_recorded();
    EXPECT_EQ(kcu_get_project_db_path("p/top.kpf"), dir + "p/kdb/");
    EXPECT_TRUE(f.debug_lines().empty());
    EXPECT_EQ(std::filesystem::current_path(), f.dir.path());

    // With a revision: the folder the store names for it.
    f.frame.set_cap("rev1");
    EXPECT_EQ(kcu_get_project_db_path("p/top.kpf"), dir + "p/kdb/user/rev1/1.0/");
    EXPECT_TRUE(f.has_debug_line("Setting project_db to: " + dir + "p/kdb/user/rev1/1.0/"));

    // A revision without a design name names no folder; create_facade fails.
    msg_clear_recorded();
    // The folder of this revision is missing, so no design name can be taken from it. The path
    // comes back empty and the folder error is posted.
    f.frame.set_cap("missing/rev1.ksf");
    EXPECT_EQ(kcu_get_legacy_project_db_path(dir + "p/"), "");
    EXPECT_EQ(kvtest::posted_lines(),
              (std::vector<std::string>{"Error (20003): Directory \"" + dir + "missing/\" does not exist"}));
    f.frame.set_project("p/top.kpf");
    EXPECT_FALSE(f.frame.create_facade());
    EXPECT_EQ(f.frame.get_facade(), nullptr);
}

TEST(KcuProjectUtility, RequireDeviceDatabase)
{
    KCU_FRAME_FIXTURE f;
    cfg_set_value("khd_set_legacy_db_path_to_kdb", "off");
    f.frame.process_file_argument("top");
    ASSERT_TRUE(f.frame.create_facade());
    CMP_FACADE *facade = f.frame.get_facade();
    auto section = HDB_NAMESPACE::create("top", "top");
    // The database entries are given the address of this local, so a later change to it is seen by
    // the next call. They must be detached before it goes out of scope.
    CDB_CHIP_DB_ENTRY chip;
    chip.set_base_family_enum(DEV_FAMILY_DROVENAL_E);
    chip.set_part_enum(DEV_PART_DRE25F256C8);
    // Deliberately another part than the one above, so that the device loaded shows which of the
    // two was used.
    chip.set_part_enum_for_timing(DEV_PART_DRE25F484I7);
    CDB_CMP_ENTRY::attach_db_entries(section.get())->set_chip_db_entry(&chip);
    facade->open_revision_section(section.get(), 0);

    // The result says whether a device was loaded by this call. The second request finds the right
    // part already current, returns false and keeps the same device object.
    EXPECT_TRUE(kcu_require_ddb(facade, false));
    DEV_DEVICE *first = DMGR_UTILITY::get_current_device();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->get_basic_info()->get_part_enum(), DEV_PART_DRE25F256C8);
    EXPECT_FALSE(kcu_require_ddb(facade, false));
    EXPECT_EQ(DMGR_UTILITY::get_current_device(), first);

    // For timing the device of the timing part replaces it and keeps the
    // routing-graph flags that were set.
    first->get_die_info()->get_dygr_die_info()->set(4, "x");
    EXPECT_TRUE(kcu_require_ddb(facade, true));
    DEV_DEVICE *timing = DMGR_UTILITY::get_current_device();
    EXPECT_EQ(timing->get_basic_info()->get_part_enum(), DEV_PART_DRE25F484I7);
    EXPECT_TRUE(timing->get_die_info()->get_dygr_die_info()->is_set(4));
    EXPECT_FALSE(timing->get_die_info()->get_dygr_die_info()->is_set(2));
    // The timing part is current by now, so asking again loads nothing.
    EXPECT_FALSE(kcu_require_ddb(facade, true));

    // The next check needs to start with no device. For a generic family false means that none was
    // loaded, and the null device tells this apart from one that was already current.
    DMGR_UTILITY::destroy_device();
    chip.set_base_family_enum(DEV_FAMILY_GENERIC);
    EXPECT_FALSE(kcu_require_ddb(facade, false));
    EXPECT_EQ(DMGR_UTILITY::get_current_device(), nullptr);
    EXPECT_INTERNAL_ERROR(kcu_require_ddb(nullptr, false), "facade != 0");
    // The name manager is closed and the entries are detached while the section and the chip entry
    // still exist.
    facade->close_name_manager();
    CDB_CMP_ENTRY::detach_db_entries(section.get());
}

TEST(KcuProjectUtility, LegacyDatabaseFolderIsTheDesignRootsFolder)
{
    KCU_FRAME_FIXTURE f;
    kvtest::PROJECT_DIR project("top", {{"FAMILY", "Drovenal"}});
    const std::string project_dir = project.str() + "/";
    ASSERT_EQ(PJC_PROJECT::open((project.path() / "top").string()), PJC_OK);
    // Opening the project starts the store service, so the first comparison takes the folder from
    // the running service.
    ASSERT_NE(kdb_get_default_service(), nullptr);
    const std::string root_folder = gen_get_db_dir_path();
    EXPECT_EQ(root_folder, project.str() + "/kdb/user/top/1.0");
    // Both name the same folder, but the legacy path ends in a slash and the design root's does
    // not.
    EXPECT_EQ(kcu_get_legacy_project_db_path(project_dir), root_folder + "/");

    // Before the root starts its service, the frame's revision names the same folder.
    PJC_PROJECT::get_current_project()->close();
    // Closing the project and resetting the root stops the service. The second comparison then
    // depends on the frame's revision "top" alone.
    KHD_ROOT::get().reset();
    ASSERT_EQ(kdb_get_default_service(), nullptr);
    f.frame.set_cap("top");
    EXPECT_EQ(kcu_get_legacy_project_db_path(project_dir), root_folder + "/");
}

TEST(KcuProjectUtility, TclFrameIsTheRunningModulesOne)
{
    // The module matters only when the frame is first asked for. The second call runs with an
    // invalid module and must still return the same object, which also leaves the module reset for
    // later tests.
    fstr_set_module_enum(FSTR_EXECUTABLE_EXAMPLE);
    KCU_TCL_FRAMEWORK &frame = KCU_TCL_FRAMEWORK::get();
    fstr_set_module_enum(FSTR_EXECUTABLE_INVALID);
    EXPECT_EQ(&KCU_TCL_FRAMEWORK::get(), &frame);
    EXPECT_STREQ(frame.get_exe_name(), "korvane_example");
    EXPECT_TRUE(frame.allows_tcl());
    EXPECT_TRUE(frame.release_databases());
}

TEST(KcuProjectUtility, PrepareProjectStartsTheDesignRootWithTheCommandLineFamily)
{
    KCU_FRAME_FIXTURE f;
    kvtest::PROJECT_DIR project("top", {{"FAMILY", "Drovenal"}});
    const FIO_PATH path((project.path() / "top.kpf").string());
    // Stands for a family given on the command line, which is present before the project is
    // prepared.
    f.frame.add_assignment(ACF_VARIABLE_TYPE_FAMILY, "Drovenal");
    bool close_after = false;
    EXPECT_TRUE(kcu_prepare_project(close_after, f.frame, path, "top", "top", false));
    // The project was not current beforehand, so the flag stays false. In the second half it is
    // already open and the flag becomes true.
    EXPECT_FALSE(close_after);
    EXPECT_TRUE(KHD_ROOT::get().is_initialized());
    // Returns to a state with no open project and no design root, so that the second half begins
    // afresh.
    ACF_MANAGER::get_acf_manager()->close_project();
    KHD_ROOT::get().reset();

    // With the project current the root is left to the open.
    ASSERT_EQ(PJC_PROJECT::open((project.path() / "top").string()), PJC_OK);
    EXPECT_TRUE(kcu_prepare_project(close_after, f.frame, path, "top", "top", true));
    EXPECT_TRUE(close_after);
}
} // namespace
