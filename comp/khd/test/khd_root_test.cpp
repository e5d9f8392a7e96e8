/*
 * Takes the root through its life: initialisation by notification, by direct call or in debug
 * form, then designs by name, then reset. The root, the settings, the command-line store and the
 * message recorder are shared by the whole process, so the project fixtures put them back at scope
 * end. Options and settings must be in place before initialisation, which picks the database
 * folder from them. KHD_OPEN_PROJECT opens the settings library alone and leaves notifications to
 * the test, while WORKSPACE_PROJECT opens through the workspace, which sends them itself. Failures
 * are mostly checked by the exact lines posted.
 */
#include <chrono>
#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include <unistd.h>

#include "eventqueue/eventqueue.h"
#include "khd_design_sys.h"
#include "khd_root.h"
#include "khd_root_fixture.h"
#include "kvfixtures.h"
#include "kvtest.h"
#include "modelstore/modelstore.h"
#include "workspacectl/workspacectl.h"

namespace fs = std::filesystem;

namespace
{
KHD_ROOT &root()
{
    return KHD_ROOT::get();
}

TEST(KhdRoot, ProjectOpenNotificationInitialisesAndCloseResets)
{
    KHD_OPEN_PROJECT project;
    // Opening the settings project does not start the service by itself; the notification does.
    EXPECT_EQ(root().get_kdb_service(), nullptr);
    project.notify_open();
    KDB_SERVICE *service = root().get_kdb_service();
    ASSERT_NE(service, nullptr);
    EXPECT_EQ(kdb_get_default_service(), service);
    EXPECT_EQ(fs::path(service->get_folder()), project.dir.path() / "kdb");
    EXPECT_EQ(service->get_default_library(), "top");
    EXPECT_EQ(root().get_revision_name(), "top");
    // Made only so that the close below has a design to drop.
    root().create_design("");
    EXPECT_TRUE(root().has_design(""));

    // Closing drops the service and the default that pointed to it, so the local pointer must not
    // be used from here on.
    ntf_notify("PJC_NOTIFY_PROJECT_CLOSE");
    EXPECT_EQ(root().get_kdb_service(), nullptr);
    EXPECT_EQ(kdb_get_default_service(), nullptr);
    EXPECT_FALSE(root().has_design(""));
}

TEST(KhdRoot, QueuedOpenNeedsAProjectBlockAndCloseEmptiesTheCommandLineStore)
{
    KHD_OPEN_PROJECT project;
    // The second argument carries the address of a project block as an integer. Zero, or a block
    // whose serial was not filled in, gives 0 and leaves the root without a service; the block
    // with a serial set gives 1 and starts it.
    EXPECT_EQ(ntfq_notify("NTFQ_MSG_NOTIFY_PROJECT_OPEN", 0), 0);
    NTFQ_PROJECT_DATA no_project;
    EXPECT_EQ(ntfq_notify("NTFQ_MSG_NOTIFY_PROJECT_OPEN", reinterpret_cast<uint64_t>(&no_project)), 0);
    EXPECT_EQ(root().get_kdb_service(), nullptr);

    NTFQ_PROJECT_DATA data;
    data.project_serial = 7;
    EXPECT_EQ(ntfq_notify("NTFQ_MSG_NOTIFY_PROJECT_OPEN", reinterpret_cast<uint64_t>(&data)), 1);
    EXPECT_NE(root().get_kdb_service(), nullptr);

    // Written through the interface and read back below through KHD_CLI_IMPL, so the check also
    // relies on both reaching the same store.
    KHD_CLI::get().set("preserve", "a@final");
    EXPECT_EQ(ntfq_notify("NTFQ_MSG_POST_NOTIFY_PROJECT_CLOSE", reinterpret_cast<uint64_t>(&data)), 1);
    EXPECT_EQ(root().get_kdb_service(), nullptr);
    EXPECT_TRUE(KHD_CLI_IMPL::instance().get_values("preserve").empty());
}

TEST(KhdRoot, KdbPathOptionIsMadeAbsoluteAndWinsOverTheSetting)
{
    // The setting names a different folder, so the final comparison fails if it is preferred to
    // the option.
    KHD_OPEN_PROJECT project({{"FAMILY", "Drovenal", ""}, {"KDB_PATH", "/nonexistent/elsewhere", ""}});
    const fs::path old_cwd = fs::current_path();
    // A relative option is resolved against the current folder at the time of initialisation: with
    // the project folder current, "sub/db" becomes <project>/sub/db.
    fs::current_path(project.dir.path());
    KHD_CLI::get().set("kdb_path", "sub/db");
    project.notify_open();
    // Put back before the first ASSERT, which would leave the test on failure and let later tests
    // run in a folder that is about to go.
    fs::current_path(old_cwd);
    ASSERT_NE(root().get_kdb_service(), nullptr);
    EXPECT_EQ(fs::path(root().get_kdb_service()->get_folder()), project.dir.path() / "sub" / "db");
}

TEST(KhdRoot, DatabaseFolderSettingIsUsedWithoutTheOption)
{
    // Declared before the project, hence destroyed after it: the root lets go of the database
    // before its folder is removed.
    kvtest::TEMP_DIR elsewhere;
    KHD_OPEN_PROJECT project({{"FAMILY", "Drovenal", ""}, {"KDB_PATH", elsewhere.str() + "/db", ""}});
    project.notify_open();
    ASSERT_NE(root().get_kdb_service(), nullptr);
    EXPECT_EQ(fs::path(root().get_kdb_service()->get_folder()), elsewhere.path() / "db");
}

TEST(KhdRoot, TwoKdbPathOptionsAreAUserErrorNamingBoth)
{
    KHD_OPEN_PROJECT project;
    KHD_CLI::get().set("kdb_path", "a");
    // A second set of the same option adds a value instead of replacing the first, which is how
    // two can be given.
    KHD_CLI::get().set("kdb_path", "b");
    // With empty names the root takes the project that is already open in the settings library.
    EXPECT_FALSE(root().initialize("", "", "", ""));
    const std::vector<std::string> expected{msg_format_line(
        MSG_POST_TYPE_ERROR, 21903,
        "Multiple --kdb_path given and only one is expected! The values given are \"a\", \"b\".")};
    EXPECT_EQ(kvtest::posted_lines(), expected);
    EXPECT_EQ(root().get_kdb_service(), nullptr);
    // The failed attempt is not repeated behind the caller's back.
    EXPECT_FALSE(root().is_initialized());
    EXPECT_EQ(kvtest::posted_lines(), expected);
}

// A folder name of exactly the given length below base.
std::string folder_of_length(const fs::path &base, size_t length)
{
    std::string folder = base.string();
    // Each round adds a slash and at most 200 letters, which keeps every added name below the
    // usual limit of 255 bytes for one path component. From a base of 30 characters to 513: room
    // 482 adds 201 and gives 231, room 281 adds 201 and gives 432, room 80 adds 81 and gives 513.
    // A base already as long as asked for comes back unchanged.
    while (folder.size() < length)
    {
        const size_t room = length - folder.size() - 1;
        folder += "/" + std::string(std::min<size_t>(room, 200), 'd');
    }
    return folder;
}

TEST(KhdRoot, TooLongDatabaseFolderStartsNoServiceAndKeepsTheDefault)
{
    KHD_OPEN_PROJECT project;
    // Installs another service as the default beforehand, so the test can tell a default left
    // alone from one that was cleared or replaced by the failed start.
    kvfixtures::TEMP_PROJECT_DB previous("top", true);
    const std::string long_folder = folder_of_length(project.dir.path(), 513);
    ASSERT_EQ(long_folder.size(), 513u);
    KHD_CLI::get().set("kdb_path", long_folder);

    EXPECT_FALSE(root().initialize("", "", "", ""));
    ASSERT_EQ(kvtest::posted_lines().size(), 1u);
    EXPECT_EQ(kvtest::posted_lines()[0],
              msg_format_line(MSG_POST_TYPE_ERROR, 18537,
                              "Tavrin Korvane attempted to access a project in a directory path that could cause "
                              "database files to exceed the maximum file length for the operating system. To resolve "
                              "this issue, move the project to a directory closer to a root drive. The following path "
                              "to the project's /kdb directory has 513 characters, but only 512 characters are "
                              "allowed: \"" +
                                  long_folder + "\"."));
    EXPECT_EQ(root().get_kdb_service(), nullptr);
    // The length is refused before anything is made on disk.
    EXPECT_FALSE(fs::exists(long_folder));
    EXPECT_EQ(kdb_get_default_service(), &previous.service());

    // Not initialised, so a later initialisation tries again.
    KHD_CLI_IMPL::instance().clear();
    // 512 is the longest length accepted, so this and the 513 above test both sides of the limit.
    const std::string fitting = folder_of_length(project.dir.path(), 512);
    KHD_CLI::get().set("kdb_path", fitting);
    EXPECT_TRUE(root().initialize("", "", "", ""));
    ASSERT_NE(root().get_kdb_service(), nullptr);
    EXPECT_EQ(root().get_kdb_service()->get_folder(), fitting);
}

TEST(KhdRoot, WithoutAnOpenProjectNothingIsInitialised)
{
    // No fixture here: the settings library has no project open, and empty names give the root
    // nothing to open.
    msg_clear_recorded();
    EXPECT_FALSE(root().initialize("", "", "", ""));
    EXPECT_EQ(root().get_kdb_service(), nullptr);
    EXPECT_INTERNAL_ERROR(root().get_revision_name(), "Can't get revision name if KHD is not initialized");
}

TEST(KhdRoot, DesignsAreCreatedFoundAndDestroyedByName)
{
    KHD_OPEN_PROJECT project;
    project.notify_open();
    KHD_DESIGN *a = root().create_design("a");
    KHD_DESIGN *unnamed = root().create_design("");
    EXPECT_NE(a, unnamed);
    EXPECT_EQ(&root().get_design("a"), a);
    EXPECT_EQ(&root().get_design(""), unnamed);
    // Creating a name twice is an internal error and does not hand back the existing design, so
    // callers have to ask has_design first.
    EXPECT_INTERNAL_ERROR(root().create_design("a"), "Design \"a\" already exists!");
    EXPECT_INTERNAL_ERROR(root().get_design("b"), "Unknown design \"b\"");
    // The failed lookup left an entry without a design, which still counts.
    EXPECT_TRUE(root().has_design("b"));
    // Destroying an unknown named design is an internal error, whereas the second destroy of the
    // unnamed one below passes without complaint.
    EXPECT_INTERNAL_ERROR(root().destroy_design("nothing"), "Unknown design \"nothing\"");

    root().destroy_design("a");
    EXPECT_FALSE(root().has_design("a"));
    root().destroy_design("");
    root().destroy_design("");
    EXPECT_FALSE(root().has_design(""));
}

TEST(KhdRoot, SecondInitialisationWithTheSameRevisionChangesNothing)
{
    KHD_OPEN_PROJECT project;
    project.notify_open();
    KDB_SERVICE *service = root().get_kdb_service();
    root().create_design("");
    // Returns true without starting over: a restart would show as a different service pointer or
    // as a lost design.
    EXPECT_TRUE(root().initialize("", "", "", ""));
    EXPECT_EQ(root().get_kdb_service(), service);
    EXPECT_TRUE(root().has_design(""));
}

// A project opened through the workspace, which sends both open
// notifications, and closed (with both close notifications) at scope end.
struct WORKSPACE_PROJECT
{
    explicit WORKSPACE_PROJECT(const std::vector<kvtest::KSF_ASSIGNMENT> &assignments) : dir("top", assignments) {}
    ~WORKSPACE_PROJECT()
    {
        // Closes first, so that the close notifications still find the root as the test left it.
        // The folder is a member and outlives this body, so it exists until both steps are done.
        close();
        KHD_ROOT::get().reset();
        msg_clear_recorded();
    }
    PJC_ERROR_STATUS open() { return PJC_PROJECT::open((dir.path() / "top").string()); }
    void close()
    {
        // Without a current project this does nothing, so a test may close early and the
        // destructor may call it again.
        if (auto current = PJC_PROJECT::get_current_project())
            current->close();
    }
    kvtest::PROJECT_DIR dir;
};

TEST(KhdRoot, ProjectOpenRemovesOnlyTheStoresOwnOldTemporaryFiles)
{
    kvtest::TEMP_DIR elsewhere;
    const fs::path db = elsewhere.path() / "db";
    const fs::path state = db / "user/top/top/1.0/final/1";
    // One hour back makes a file count as old; files made without this keep the present time and
    // stand for a write that may still be going on.
    const auto old_time = fs::file_time_type::clock::now() - std::chrono::hours(1);
    auto make = [&](const fs::path &file, bool old) {
        kvtest::write_file(file, "x");
        if (old)
            fs::last_write_time(file, old_time);
    };
    make(state / "state.hdr", false);
    // This file and the next are the two expected to go: both are old, lie in a state's folder and
    // carry a store file's name followed by .kdbtmp and digits. The others each miss at least one
    // of these points, as names.model.kdbtmp5 does, which has no leading number.
    make(state / "2.names.model.kdbtmp123", true);
    make(state / "state.hdr.kdbtmp77", true);
    make(state / "3.netlist.model.kdbtmp9", false);
    make(db / "notes.kdbtmp.txt", true);
    make(db / "sub/backup.kdbtmp", true);
    make(db / "sub/1/1.backup.model.kdbtmp", true);
    make(db / "sub/1/notes.kdbtmp12", true);
    make(state / "names.model.kdbtmp5", true);
    make(elsewhere.path() / "target.model", true);
    // A link with a fitting name to an old file outside the store: neither the link nor its target
    // may be removed.
    fs::create_symlink(elsewhere.path() / "target.model", state / "4.linked.model.kdbtmp6");
    make(elsewhere.path() / "outside/1/1.x.model.kdbtmp1", true);
    // A user's numbered folder under the store's folder.
    make(db / "photos/2023/1.holiday.jpg.kdbtmp42", true);
    // Leads out of the store to a file with a fitting name and age, which would be lost if the
    // clean-up followed folder links.
    fs::create_directory_symlink(elsewhere.path() / "outside", db / "linked");

    WORKSPACE_PROJECT project({{"FAMILY", "Drovenal", ""}, {"KDB_PATH", db.string(), ""}});
    ASSERT_EQ(project.open(), PJC_OK);
    ASSERT_NE(root().get_kdb_service(), nullptr);
    EXPECT_TRUE(root().get_kdb_service()->is_owner());

    EXPECT_FALSE(fs::exists(state / "2.names.model.kdbtmp123"));
    EXPECT_FALSE(fs::exists(state / "state.hdr.kdbtmp77"));
    for (const fs::path &kept :
         {state / "3.netlist.model.kdbtmp9", db / "notes.kdbtmp.txt", db / "sub/backup.kdbtmp",
          db / "sub/1/1.backup.model.kdbtmp", db / "sub/1/notes.kdbtmp12", state / "names.model.kdbtmp5",
          elsewhere.path() / "target.model", elsewhere.path() / "outside/1/1.x.model.kdbtmp1",
          db / "photos/2023/1.holiday.jpg.kdbtmp42"})
        EXPECT_TRUE(fs::exists(kept)) << kept;
    // Asks about the link itself; fs::exists would follow it and answer for target.model instead.
    EXPECT_TRUE(fs::is_symlink(state / "4.linked.model.kdbtmp6"));
}

TEST(KhdRoot, FailedInitialisationPostsItsErrorOncePerAttempt)
{
    kvtest::TEMP_DIR base;
    const std::string long_folder = folder_of_length(base.path(), 513);
    WORKSPACE_PROJECT project({{"FAMILY", "Drovenal", ""}, {"KDB_PATH", long_folder, ""}});
    msg_clear_recorded();
    const std::string too_long = msg_format_line(
        MSG_POST_TYPE_ERROR, 18537,
        "Tavrin Korvane attempted to access a project in a directory path that could cause database files to exceed "
        "the maximum file length for the operating system. To resolve this issue, move the project to a directory "
        "closer to a root drive. The following path to the project's /kdb directory has 513 characters, but only "
        "512 characters are allowed: \"" +
            long_folder + "\".");

    // Both open notifications of one open: one attempt, one error.
    ASSERT_EQ(project.open(), PJC_OK);
    // The second notification of the same open does not try again, otherwise the line would stand
    // here twice.
    EXPECT_EQ(kvtest::posted_lines(), std::vector<std::string>{too_long});
    EXPECT_FALSE(root().is_initialized());
    EXPECT_EQ(root().get_kdb_service(), nullptr);

    // A design needs the database: a user error and no design.
    msg_clear_recorded();
    // Reported as a posted error and a null result, not as an internal error, so callers must
    // check the pointer.
    EXPECT_EQ(root().create_design(""), nullptr);
    EXPECT_FALSE(root().has_design(""));
    EXPECT_EQ(kvtest::posted_lines(),
              std::vector<std::string>{msg_format_line(
                  MSG_POST_TYPE_ERROR, 21901,
                  "Cannot create design \"\" because the project database is not initialized. Correct the error "
                  "reported when the project was opened, then open the project again.")});

    // An explicit initialisation is a new attempt.
    msg_clear_recorded();
    EXPECT_FALSE(root().initialize("", "", "", ""));
    EXPECT_EQ(kvtest::posted_lines(), std::vector<std::string>{too_long});

    // So is the next project open, which succeeds once the setting is mended.
    project.close();
    // Written between close and open, so that the new open reads the changed folder. The close
    // also ends the memory of the failed attempt.
    project.dir.write_ksf({{"FAMILY", "Drovenal", ""}, {"KDB_PATH", (base.path() / "db").string(), ""}});
    msg_clear_recorded();
    ASSERT_EQ(project.open(), PJC_OK);
    EXPECT_TRUE(kvtest::posted_lines().empty());
    ASSERT_NE(root().get_kdb_service(), nullptr);
    EXPECT_EQ(fs::path(root().get_kdb_service()->get_folder()), base.path() / "db");
    EXPECT_NE(root().create_design(""), nullptr);
}

TEST(KhdRoot, BothOpenNotificationsOfOneOpenInitialiseOnce)
{
    WORKSPACE_PROJECT project({{"FAMILY", "Merrow", ""}});
    cfg_set_value("KHD_ERROR_ON_UNSUPPORTED_FAMILY", "on");
    msg_clear_recorded();
    ASSERT_EQ(project.open(), PJC_OK);
    // Cleared by hand, since WORKSPACE_PROJECT does not reset these values at scope end.
    cfg_clear_all_values();
    EXPECT_EQ(kvtest::posted_lines(),
              std::vector<std::string>{msg_format_line(
                  MSG_POST_TYPE_ERROR, 17965, "This family is not supported by the Korvane Studio Edition software.")});
    // The refused family leaves the root without a database, and its error
    // is not posted again by the next question.
    EXPECT_EQ(root().get_kdb_service(), nullptr);
    EXPECT_FALSE(root().is_initialized());
    EXPECT_EQ(kvtest::posted_lines().size(), 1u);
}

TEST(KhdRoot, FailedServiceStartIsAUserError)
{
    // The database folder cannot be made, or lies behind a link that
    // another user made: the error names the folder, and the link with why.
    // The user's own link is followed (control).
    struct ROW
    {
        const char *name;
        bool link;              // "db" is a link to "elsewhere"
        bool others_link;       // of uid 4242, else of the user running the test
        bool opens;
    };
    const ROW rows[] = {
        {"a file on the way", false, false, false},
        {"another user's link as the database folder", true, true, false},
        {"the user's own link as the database folder", true, false, true},
    };
    for (const ROW &r : rows)
    {
        SCOPED_TRACE(r.name);
        // Giving a link to uid 4242 takes root rights, so without them this row is noted as
        // skipped and the other rows still run.
        if (r.others_link && !kvtest::can_make_other_users_files())
        {
            kvtest::skip_part(r.name, "a link of another user needs root to make it");
            continue;
        }
        kvtest::TEMP_DIR base;
        // A plain file where a folder is needed: in the first row the database folder is file/db,
        // which cannot be created below it.
        kvtest::write_file(base.path() / "file", "x");
        const fs::path elsewhere = base.path() / "elsewhere";
        fs::create_directories(elsewhere);
        const std::string folder = (base.path() / (r.link ? "db" : "file/db")).string();
        if (r.link)
        {
            fs::create_symlink(elsewhere, folder);
            const unsigned owner = r.others_link ? 4242 : ::geteuid();
            // lchown changes the owner of the link itself. chown would follow it and give away the
            // folder "elsewhere", and the link would still belong to the user running the test.
            ASSERT_EQ(::lchown(folder.c_str(), owner, owner), 0);
        }
        WORKSPACE_PROJECT project({{"FAMILY", "Drovenal", ""}, {"KDB_PATH", folder, ""}});
        msg_clear_recorded();
        ASSERT_EQ(project.open(), PJC_OK);
        std::vector<std::string> posted;
        if (!r.opens)
            posted.push_back(msg_format_line(MSG_POST_TYPE_ERROR, 21902,
                                             "Cannot open the project database in the folder \"" + folder +
                                                 "\". Make sure that the folder can be created and written."));
        // Only the refused link adds this line, indented because it is a sub-message of the error.
        // So the file row expects one line, the other user's link two, and the user's own link
        // none.
        if (r.link && !r.opens)
            posted.push_back("  " + msg_format_line(MSG_POST_TYPE_INFO, 20186,
                                                    "The link \"" + folder +
                                                        "\" belongs to another user (uid 4242)."));
        EXPECT_EQ(kvtest::posted_lines_with_subs(), posted);
        EXPECT_EQ(root().is_initialized(), r.opens);
        // Counted again after is_initialized, which must not start another attempt and post more.
        EXPECT_EQ(kvtest::posted_lines_with_subs().size(), posted.size());
        EXPECT_EQ(root().get_kdb_service() != nullptr, r.opens);
        // A refused link must leave its target untouched. The row that opens is exempt, because
        // there the database is created in that very folder.
        EXPECT_TRUE(r.opens || kvtest::folder_entries(elsewhere).empty());
    }
}

TEST(KhdRoot, DebugInitialisationGivesWayToTheProjectAndGuardsItsRevision)
{
    kvtest::TEMP_DIR cwd;
    // Restores the current folder even when an ASSERT leaves the test early. Declared after cwd,
    // it is destroyed first, so the process has left the temporary folder before that is removed.
    struct CWD_BACK
    {
        fs::path old = fs::current_path();
        ~CWD_BACK() { fs::current_path(old); }
    } cwd_back;
    fs::current_path(cwd.path());
    KHD_OPEN_PROJECT project;
    // Needs no project: the database goes to test_data/kdb below the current folder, which is why
    // the test moved to an empty one.
    EXPECT_TRUE(root().debug_initialize());
    ASSERT_NE(root().get_kdb_service(), nullptr);
    EXPECT_EQ(fs::path(root().get_kdb_service()->get_folder()), cwd.path() / "test_data" / "kdb");
    EXPECT_EQ(root().get_revision_name(), "<debug>");

    // Without a design the project's revision replaces the debug one.
    EXPECT_FALSE(root().get_kdb_service()->is_owner());
    EXPECT_TRUE(root().initialize("", "", "", ""));
    EXPECT_EQ(root().get_revision_name(), "top");
    EXPECT_EQ(fs::path(root().get_kdb_service()->get_folder()), project.dir.path() / "kdb");
    // Still a debug root: the service does not claim the folder.
    EXPECT_FALSE(root().get_kdb_service()->is_owner());
    root().create_design("");
    // On a root that began in debug form, a design blocks any further initialisation, even with
    // the same project; a root opened by notification accepts the repeat and returns true.
    EXPECT_INTERNAL_ERROR(root().initialize("", "", "", ""), "Can't reinitialize after creating a design");

    // Each of the next two calls changes one value and keeps the other right, so each message can
    // only come from its own check: first the revision, then the path.
    const std::string path = ACF_MANAGER::get_acf_manager()->get_active_revision_path();
    EXPECT_INTERNAL_ERROR(
        root().debug_initialize("other", path),
        "KHD was previously initialized with revision top, but is now being reinitialized with revision other");
    EXPECT_INTERNAL_ERROR(root().debug_initialize("top", "/elsewhere/top"),
                          "KHD was previously initialized with path " + path +
                              ", but is now being reinitialized with path /elsewhere/top");
}

TEST(KhdRoot, InitialisationWithNamesOpensTheProjectWithTheFamilyGiven)
{
    // Only the folder is made; initialize itself opens the settings project from the names it is
    // given. The file says Drovenal, so an error about the family shows that the argument wins.
    kvtest::PROJECT_DIR dir("top", {{"FAMILY", "Drovenal", ""}});
    cfg_set_value("KHD_ERROR_ON_UNSUPPORTED_FAMILY", "on");
    msg_clear_recorded();
    EXPECT_FALSE(root().initialize(dir.str(), dir.project(), dir.revision(), "Merrow"));
    // The settings project is open for the time of the call only.
    EXPECT_FALSE(ACF_MANAGER::get_acf_manager()->is_project_open());
    // The family named on the command line has no partitioned designs.
    EXPECT_EQ(kvtest::posted_lines(),
              std::vector<std::string>{msg_format_line(
                  MSG_POST_TYPE_ERROR, 17965, "This family is not supported by the Korvane Studio Edition software.")});
    EXPECT_EQ(root().get_kdb_service(), nullptr);
    // Not asked to refuse it, the root takes the project's database.
    cfg_clear_value("KHD_ERROR_ON_UNSUPPORTED_FAMILY");
    msg_clear_recorded();
    EXPECT_TRUE(root().initialize(dir.str(), dir.project(), dir.revision(), "Merrow"));
    EXPECT_TRUE(kvtest::posted_lines().empty());
    EXPECT_EQ(fs::path(root().get_kdb_service()->get_folder()), dir.path() / "kdb");
    // No fixture holds this project, so the root, the family override, the settings and the
    // recorded messages are put back by hand for the tests that follow.
    root().reset();
    ACF_MANAGER::get_acf_manager()->set_command_line_family_override("");
    ACF_MANAGER::get_acf_manager()->close_project();
    cfg_clear_all_values();
    msg_clear_recorded();
}

TEST(KhdRoot, UnsupportedFamilyIsReportedOnlyWhenAskedFor)
{
    KHD_OPEN_PROJECT project({{"FAMILY", "Merrow", ""}});
    EXPECT_TRUE(root().initialize("", "", "", ""));
    EXPECT_TRUE(kvtest::posted_lines().empty());
    // Needed before the second try: an initialised root would return true at once and not look at
    // the family again.
    root().reset();
    // Here the request comes from the environment, where other tests use cfg_set_value. It is
    // withdrawn straight after the call, before the checks, so it does not reach later tests.
    setenv("KHD_ERROR_ON_UNSUPPORTED_FAMILY", "", 1);
    EXPECT_FALSE(root().initialize("", "", "", ""));
    unsetenv("KHD_ERROR_ON_UNSUPPORTED_FAMILY");
    EXPECT_EQ(kvtest::posted_lines().size(), 1u);
    EXPECT_EQ(root().get_kdb_service(), nullptr);
}

TEST(KhdRoot, NetlistFactoryNeedsTheUnnamedDesign)
{
    KHD_OPEN_PROJECT project;
    project.notify_open();
    // Opening a project creates no design, and the factory looks up the unnamed one, so
    // create_design("") has to come before it is called.
    EXPECT_INTERNAL_ERROR(khd_root_netlist_factory(), "Unknown design \"\"");
}
} // namespace
