/*
 * Tests opening, creating and closing projects through PJC_PROJECT, the build stamps of revisions,
 * and the Tcl commands on top of them. Most tests build a temporary project folder, make a call,
 * then compare three things: the returned status, the exact messages posted, and the files left on
 * disk. Two listeners record open and close notifications in a shared list together with the state
 * of the settings at that moment. Current project, settings and recorded messages are
 * process-wide, so the fixture resets them around each test.
 */
#include <gtest/gtest.h>

#include <tcl.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "eventhooks/eventhooks.h"
#include "eventqueue/eventqueue.h"
#include "journalstore/journalstore.h"
#include "progressrecords/progressrecords.h"
#include "reportstore/reportstore.h"
#include "runtimeinfo/runtimeinfo.h"
#include "timingnetlist/timingnetlist.h"
#include "kvproject.h"
#include "kvtest.h"
#include "lockkit/lockkit_ip.h"
#include "modelstore/kdb_locks.h"
#include "scriptbind/scriptbind.h"
#include "settingsbook/settingsbook.h"
#include "workspacectl/workspacectl.h"

namespace
{
using kvtest::PROJECT_DIR;

// Both listeners append here, so the order between the two notification systems can be checked as
// well. SetUp empties it.
std::vector<std::string> g_heard;

// Asks the settings manager and not the project, so a recorded line shows whether the settings
// were still open when the notification arrived.
std::string settings_state()
{
    ACF_MANAGER *acf = ACF_MANAGER::get_acf_manager();
    return acf->is_project_open() ? acf->get_project_name() + "/" + acf->get_active_revision_name() : "closed";
}

// Listens like the design root does, recording what it hears and what the
// settings say at that moment.
class PJC_LISTENER : public NTF_NOTIFY_TARGET
{
public:
    int on_open()
    {
        g_heard.push_back("PJC open " + settings_state());
        return 1;
    }
    int on_close()
    {
        g_heard.push_back("PJC close " + settings_state());
        return 1;
    }

protected:
    const NTF_NOTIFY_MAP *get_notify_map() const override
    {
        // Static because the map is returned by pointer and must outlive the call; the message
        // numbers are looked up once, on the first call. The casts are valid because the handlers
        // are invoked on objects of this class.
        static NTF_NOTIFY_ENTRY entries[] = {
            {ntf_get_registered_message("PJC_NOTIFY_PROJECT_OPEN"), static_cast<NTF_HANDLER>(&PJC_LISTENER::on_open)},
            {ntf_get_registered_message("PJC_NOTIFY_PROJECT_CLOSE"), static_cast<NTF_HANDLER>(&PJC_LISTENER::on_close)},
            {0, nullptr},
        };
        static const NTF_NOTIFY_MAP map = {&NTF_NOTIFY_TARGET::get_base_notify_map, entries};
        return &map;
    }
};

// Listens to the queue's open and close messages, whose data word carries a pointer to the project
// data.
class NTFQ_LISTENER : public NTFQ_NOTIFY_TARGET
{
public:
    bool on_open(uint64_t data, bool)
    {
        g_heard.push_back("NTFQ open " + serial_of(data) + " " + settings_state());
        return true;
    }
    bool on_close(uint64_t data, bool)
    {
        g_heard.push_back("NTFQ close " + serial_of(data) + " " + settings_state());
        return true;
    }
    static std::string serial_of(uint64_t data)
    {
        // The data word is a pointer in integer form. A null pointer and a serial of 0 both read
        // as "no-serial"; the number itself is left out of the text because it depends on how many
        // projects were opened before.
        const auto *block = reinterpret_cast<const NTFQ_PROJECT_DATA *>(data);
        return block && block->project_serial != 0 ? "serial" : "no-serial";
    }

protected:
    const NTFQ_NOTIFY_MAP *get_notify_map() const override
    {
        static const NTFQ_NOTIFY_ENTRY entries[] = {
            {ntfq_get_message("NTFQ_MSG_NOTIFY_PROJECT_OPEN"), static_cast<NTFQ_HANDLER>(&NTFQ_LISTENER::on_open), 0},
            {ntfq_get_message("NTFQ_MSG_POST_NOTIFY_PROJECT_CLOSE"),
             static_cast<NTFQ_HANDLER>(&NTFQ_LISTENER::on_close), 0},
            NTFQ_END_ENTRY,
        };
        static const NTFQ_NOTIFY_MAP map = {&NTFQ_NOTIFY_TARGET::get_base_notify_map, entries};
        return &map;
    }
};

class WorkspacectlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_heard.clear();
        msg_clear_recorded();
    }
    void TearDown() override
    {
        // The shared pointer keeps the project alive while close makes it no longer the current
        // one.
        if (auto p = PJC_PROJECT::get_current_project())
        {
            p->close();
        }
        // Also covers settings that a test opened directly, with no project object to close them.
        ACF_MANAGER::get_acf_manager()->close_project();
        msg_clear_recorded();
    }
    // Members of the fixture, so the listeners exist before SetUp and until after TearDown.
    PJC_LISTENER m_pjc;
    NTFQ_LISTENER m_ntfq;
};

TEST_F(WorkspacectlTest, OpenAnnouncesTheProjectAndCloseAnnouncesItsEnd)
{
    PROJECT_DIR proj("chip", {{"FAMILY", "Sarndel"}}, "impl");
    ASSERT_EQ(PJC_PROJECT::open(proj.str()), PJC_OK);
    // A successful open posts nothing.
    EXPECT_TRUE(kvtest::posted_lines().empty());
    std::shared_ptr<PJC_PROJECT> project = PJC_PROJECT::get_current_project();
    ASSERT_NE(project, nullptr);
    EXPECT_EQ(project->get_project_name(), "chip");
    EXPECT_EQ(project->get_project_folder(), proj.str());
    ASSERT_NE(project->get_active_revision(), nullptr);
    EXPECT_EQ(project->get_active_revision()->get_revision_name(), "impl");
    EXPECT_NE(project->get_serial(), 0u);
    EXPECT_EQ(ACF_MANAGER::get_acf_manager()->get_project_family_enum(), DEV_FAMILY_SARNDEL);
    // Both listeners already see chip/impl, so the settings are open before anything is announced,
    // and the PJC listener hears it first.
    EXPECT_EQ(g_heard, (std::vector<std::string>{"PJC open chip/impl", "NTFQ open serial chip/impl"}));

    // The same project again: nothing new is announced.
    EXPECT_EQ(PJC_PROJECT::open(proj.str() + "/chip.kpf", "impl"), PJC_OK);
    // Compares pointers: the project object is kept, not rebuilt.
    EXPECT_EQ(PJC_PROJECT::get_current_project(), project);
    EXPECT_EQ(g_heard.size(), 2u);

    g_heard.clear();
    project->close();
    // Both announcements still read chip/impl, so the settings must be closed only after the
    // listeners have run; otherwise the lines would say "closed".
    EXPECT_EQ(g_heard, (std::vector<std::string>{"PJC close chip/impl", "NTFQ close serial chip/impl"}));
    // The local shared pointer keeps the closed object usable, although it is no longer the
    // current project.
    EXPECT_FALSE(project->is_open());
    EXPECT_EQ(project->get_active_revision(), nullptr);
    EXPECT_EQ(PJC_PROJECT::get_current_project(), nullptr);
    EXPECT_FALSE(ACF_MANAGER::get_acf_manager()->is_project_open());
    project->close(); // a closed project closes nothing
    EXPECT_EQ(g_heard.size(), 2u);

    // A new open gets a new serial.
    ASSERT_EQ(PJC_PROJECT::open(proj.str()), PJC_OK);
    // The closed object still reports its old serial, and the new one must be strictly greater, so
    // a reused serial would fail here.
    EXPECT_GT(PJC_PROJECT::get_current_project()->get_serial(), project->get_serial());
}

TEST_F(WorkspacectlTest, PathsAndRevisionsResolve)
{
    PROJECT_DIR proj("chip", {}, "impl");
    proj.add_revision("alt", {});
    PROJECT_DIR bare("unused");
    // Leaves a folder with no project file. The settings file written below, named after the
    // folder, is what the open then finds.
    std::filesystem::remove(bare.kpf_path());
    std::string bare_name = bare.path().filename().string();
    kvtest::write_file(bare.path() / (bare_name + ".ksf"), "");
    struct ROW
    {
        std::string path, revision, project, active;
    };
    // The same project named four ways: by folder, by folder with a trailing slash, by path
    // without the extension and by project file. An empty revision selects "impl", the listed one.
    const std::vector<ROW> rows = {
        {proj.str(), "", "chip", "impl"},
        {proj.str() + "/", "alt", "chip", "alt"},
        {proj.str() + "/chip", "", "chip", "impl"},
        {proj.str() + "/chip.kpf", "alt", "chip", "alt"},
        // No project file: the project and its revision are named after the folder.
        {bare.str(), "", bare_name, bare_name},
    };
    for (const ROW &r : rows)
    {
        SCOPED_TRACE(r.path + " " + r.revision);
        // The streamed text is evaluated only when the assertion fails, so an empty message list
        // does no harm on success.
        ASSERT_EQ(PJC_PROJECT::open(r.path, r.revision), PJC_OK) << kvtest::posted_lines().front();
        auto project = PJC_PROJECT::get_current_project();
        EXPECT_EQ(project->get_project_name(), r.project);
        EXPECT_EQ(project->get_active_revision()->get_revision_name(), r.active);
        EXPECT_EQ(ACF_MANAGER::get_acf_manager()->get_active_revision_name(), r.active);
        // The next row may name another project, which would be refused while this one is open.
        project->close();
    }
    // The revisions come back in the order they stand in the project file.
    EXPECT_EQ(pjc_read_project_revisions(proj.kpf_path().string()), (std::vector<std::string>{"impl", "alt"}));
}

TEST_F(WorkspacectlTest, FailedOpensPostTheirErrorAndAnnounceNothing)
{
    PROJECT_DIR proj("chip");
    PROJECT_DIR other("other");
    kvtest::TEMP_DIR empty;
    struct ROW
    {
        std::string path, revision;
        PJC_ERROR_STATUS status;
        std::string line;
    };
    // One row for each way to fail before the settings are parsed: a missing folder, a missing
    // settings file, a revision name with an illegal character, and an empty name.
    const std::vector<ROW> rows = {
        {empty.str() + "/nowhere/chip", "", PJC_ERROR_PROJECT_NOT_FOUND,
         "Error (7903): Project folder \"" + empty.str() + "/nowhere\" does not exist."},
        {proj.str(), "missing", PJC_ERROR_SETTINGS_FILE,
         "Error (7901): Can't open settings file \"" + proj.str() + "/missing.ksf\"."},
        {proj.str(), "a:b", PJC_ERROR_ILLEGAL_NAME,
         "Error (7951): Project or revision name \"a:b\" is illegal: it is empty or holds the character(s) \":\"."},
        {"", "", PJC_ERROR_ILLEGAL_NAME,
         "Error (7951): Project or revision name \"\" is illegal: it is empty or holds the character(s) \"\"."},
    };
    for (const ROW &r : rows)
    {
        SCOPED_TRACE(r.line);
        msg_clear_recorded();
        EXPECT_EQ(PJC_PROJECT::open(r.path, r.revision), r.status);
        EXPECT_EQ(kvtest::posted_lines(), (std::vector<std::string>{r.line}));
        // The stored error is the posted line without its prefix. In "Error (7903): Project..."
        // the first ": " is at index 12, so the text starts at index 14.
        EXPECT_EQ(PJC_PROJECT::get_last_error_text(), r.line.substr(r.line.find(": ") + 2));
        EXPECT_EQ(PJC_PROJECT::get_current_project(), nullptr);
    }
    // An assignment without a value is malformed. The settings file exists this time, so the
    // failure comes while it is being read and must leave no settings open.
    proj.write_ksf_text("set_global_assignment -name FAMILY\n");
    EXPECT_EQ(PJC_PROJECT::open(proj.str()), PJC_ERROR_SETTINGS_FILE);
    EXPECT_FALSE(ACF_MANAGER::get_acf_manager()->is_project_open());
    EXPECT_TRUE(g_heard.empty());

    // An empty settings file is valid, so this makes the same project open normally.
    proj.write_ksf_text("");
    ASSERT_EQ(PJC_PROJECT::open(proj.str()), PJC_OK);
    // Drops the successful open's announcements, so that the empty check at the end speaks only of
    // the refused one.
    g_heard.clear();
    msg_clear_recorded();
    EXPECT_EQ(PJC_PROJECT::open(other.str()), PJC_ERROR_ANOTHER_PROJECT_OPEN);
    EXPECT_EQ(kvtest::posted_lines(), (std::vector<std::string>{
                                          "Error (7952): Project \"chip\" is open. Close it before opening another project."}));
    // The refused open leaves the first project current.
    EXPECT_EQ(PJC_PROJECT::get_current_project()->get_project_name(), "chip");
    EXPECT_TRUE(g_heard.empty());
}

TEST_F(WorkspacectlTest, SettingsOpenedElsewhereBlockAnOpen)
{
    PROJECT_DIR proj("chip");
    // Opens the settings without a project object. The project layer sees no current project, yet
    // the open must still be refused, here with the settings' own message 7905 and not 7952.
    ASSERT_EQ(ACF_MANAGER::get_acf_manager()->open_project(proj.str(), "chip", "chip"), ACF_MANAGER::LEGAL);
    msg_clear_recorded();
    EXPECT_EQ(PJC_PROJECT::open(proj.str()), PJC_ERROR_ANOTHER_PROJECT_OPEN);
    EXPECT_EQ(kvtest::posted_lines(), (std::vector<std::string>{"Error (7905): Project \"chip\" is already open."}));
    EXPECT_TRUE(g_heard.empty());
}

TEST_F(WorkspacectlTest, CreateWritesTheProjectAndRevisionFiles)
{
    kvtest::TEMP_DIR dir;
    std::string path = dir.str() + "/new/chip";
    // The folder "new" does not exist yet; create makes it too.
    ASSERT_EQ(PJC_PROJECT::create(path), PJC_OK);
    EXPECT_EQ(kvtest::read_file(dir.path() / "new/chip.kpf"), "PROJECT_REVISION = \"chip\"\n");
    EXPECT_EQ(kvtest::read_file(dir.path() / "new/chip.ksf"), "# Settings of revision chip\n");
    ASSERT_EQ(PJC_PROJECT::create(path, "alt"), PJC_OK);
    // Creating a revision that is already listed succeeds and must not list it twice.
    ASSERT_EQ(PJC_PROJECT::create(path, "alt"), PJC_OK);
    EXPECT_EQ(kvtest::read_file(dir.path() / "new/chip.kpf"),
              "PROJECT_REVISION = \"chip\"\nPROJECT_REVISION = \"alt\"\n");
    // An existing settings file is kept.
    kvtest::write_file(dir.path() / "new/alt.ksf", "set_global_assignment -name FAMILY Pellish\n");
    ASSERT_EQ(PJC_PROJECT::create(dir.str() + "/new/chip.kpf", "alt"), PJC_OK);
    ASSERT_EQ(PJC_PROJECT::open(dir.str() + "/new", "alt"), PJC_OK);
    // The family can only come from the text written above, so create left that settings file
    // alone.
    EXPECT_EQ(ACF_MANAGER::get_acf_manager()->get_project_family_enum(), DEV_FAMILY_PELLISH);
    EXPECT_EQ(PJC_PROJECT::create(path, "x|y"), PJC_ERROR_ILLEGAL_NAME);
    // The name is refused before a file is written for it.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "new/x|y.ksf"));
}

TEST_F(WorkspacectlTest, ALinkedProjectFileStaysALinkAndKeepsItsMode)
{
    // Two project folders link their project file to one shared file of
    // mode 0640: each new revision goes into the shared file, the links
    // stay links and the mode stays.
    kvtest::TEMP_DIR dir;
    const std::filesystem::path shared = dir.path() / "shared" / "sample.kpf";
    kvtest::write_file(shared, "PROJECT_REVISION = \"sample\"\n");
    std::filesystem::permissions(shared, std::filesystem::perms(0640));
    const std::filesystem::path first = dir.path() / "first";
    const std::filesystem::path second = dir.path() / "second";
    std::filesystem::create_directories(first);
    std::filesystem::create_directories(second);
    // One link is relative and the other absolute, so both forms of target have to be resolved.
    std::filesystem::create_symlink("../shared/sample.kpf", first / "sample.kpf");
    std::filesystem::create_symlink(shared, second / "sample.kpf");
    ASSERT_EQ(PJC_PROJECT::create((first / "sample").string(), "alt"), PJC_OK);
    ASSERT_EQ(PJC_PROJECT::create((second / "sample").string(), "other"), PJC_OK);
    EXPECT_EQ(kvtest::read_file(shared),
              "PROJECT_REVISION = \"sample\"\nPROJECT_REVISION = \"alt\"\nPROJECT_REVISION = \"other\"\n");
    EXPECT_EQ(pjc_read_project_revisions((first / "sample.kpf").string()),
              (std::vector<std::string>{"sample", "alt", "other"}));
    // The link texts are unchanged; replacing the project file at the link's own path would have
    // turned the link into a regular file.
    EXPECT_EQ(std::filesystem::read_symlink(first / "sample.kpf"), "../shared/sample.kpf");
    EXPECT_EQ(std::filesystem::read_symlink(second / "sample.kpf"), shared);
    struct stat st;
    ASSERT_EQ(::stat(shared.c_str(), &st), 0);
    // The mask drops the file type bits and keeps the permissions with the set-id and sticky bits.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    // One lock for both projects, beside the shared file; each revision's
    // settings file in its own project folder.
    EXPECT_EQ(kvtest::folder_entries(shared.parent_path()), (std::vector<std::string>{"sample.kpf", "sample.kpf.lock"}));
    // No lock file here: a lock beside each link would not keep two projects from writing the
    // shared file at once.
    EXPECT_EQ(kvtest::folder_entries(first), (std::vector<std::string>{"alt.ksf", "sample.kpf"}));
    EXPECT_EQ(kvtest::folder_entries(second), (std::vector<std::string>{"other.ksf", "sample.kpf"}));
}

TEST_F(WorkspacectlTest, AProjectFileLinkTheWriterRefusesIsNamedWithItsReason)
{
    // The writer's reason reaches the message, under the link's name; the
    // folder is left as it was.
    kvtest::TEMP_DIR dir;
    const std::string d = dir.str();
    std::filesystem::create_directories(dir.path() / "folder");
    struct CASE
    {
        const char *name;
        const char *leads_to;
        std::string reason;
    };
    const CASE cases[] = {
        {"dangling", "missing.kpf",
         "cannot write \"" + d + "/chip.kpf\": the link leads to \"" + d + "/missing.kpf\", which does not exist"},
        {"to a folder", "folder", "\"" + d + "/chip.kpf\" is not a regular file"},
    };
    for (const CASE &c : cases)
    {
        SCOPED_TRACE(c.name);
        // The target is relative, so it resolves inside the same folder, and the link is made even
        // when nothing exists there.
        std::filesystem::create_symlink(c.leads_to, dir.path() / "chip.kpf");
        // The project file's lock is the only new entry.
        std::vector<std::string> after = kvtest::folder_entries(dir.path());
        // Works out the expected listing before the call. In the first case the lock is new; in
        // the second it is left from the first, so the name is in the list twice and unique, which
        // needs sorted input, removes one.
        after.push_back("chip.kpf.lock");
        std::sort(after.begin(), after.end());
        after.erase(std::unique(after.begin(), after.end()), after.end());
        msg_clear_recorded();
        EXPECT_EQ(PJC_PROJECT::create(d + "/chip"), PJC_ERROR_CANNOT_CREATE);
        EXPECT_EQ(kvtest::posted_lines(),
                  std::vector<std::string>{"Error (7953): Can't create project \"chip\" in folder \"" + d + "\": " +
                                           c.reason + "."});
        // No chip.ksf appears either, so the new revision's settings file does not outlive the
        // refusal.
        EXPECT_EQ(kvtest::folder_entries(dir.path()), after);
        // Removes the link and not what it leads to, freeing the name for the next case.
        std::filesystem::remove(dir.path() / "chip.kpf");
    }
}

// Another run holds the project file's lock past the bound of the wait: the
// create says at once that it waits, then is refused naming the lock; the
// files stay as they were.
TEST_F(WorkspacectlTest, CreateWaitsForTheProjectFileLockWithinABound)
{
    kvtest::TEMP_DIR dir;
    const std::string d = dir.str();
    ASSERT_EQ(PJC_PROJECT::create(d + "/chip"), PJC_OK);
    const std::string lock_file = d + "/chip.kpf.lock";
    // Another open of the lock file holds it, as another process would.
    THR_IP_MUTEX other_run(lock_file);
    // A nonzero result means the lock was taken. Without it the create below would simply succeed.
    ASSERT_NE(thr_ip_mutex_lock(&other_run), 0);
    // Cuts the wait to one second to keep the test short; the same number then appears in the
    // messages.
    kdb_set_lock_wait_seconds(1);
    msg_clear_recorded();
    EXPECT_EQ(PJC_PROJECT::create(d + "/chip", "alt"), PJC_ERROR_CANNOT_CREATE);
    // Restores the usual bound for later tests. The check above is an EXPECT, so these lines run
    // even if it fails.
    kdb_set_lock_wait_seconds(KDB_LOCK_WAIT_SECONDS);
    thr_ip_mutex_unlock(&other_run);
    // Three messages in order: the notice at the start of the wait, the lock's refusal when the
    // bound has passed, and the create's own error with the same reason.
    EXPECT_EQ(kvtest::posted_lines(),
              (std::vector<std::string>{
                  "Info (7971): Another run is writing to the project file in the folder \"" + d +
                      "\": this run waits up to 1 seconds for its lock file \"" + lock_file + "\".",
                  "Error (7972): Cannot write to the project file in the folder \"" + d +
                      "\": another run has held its lock file \"" + lock_file +
                      "\" for more than 1 seconds. Let that run end (continue or end a stopped one), then run this "
                      "step again.",
                  "Error (7953): Can't create project \"chip\" in folder \"" + d + "\": another run holds \"" +
                      lock_file + "\"."}));
    EXPECT_EQ(kvtest::read_file(dir.path() / "chip.kpf"), "PROJECT_REVISION = \"chip\"\n");
    // "alt" left neither a line in the project file nor a settings file.
    EXPECT_EQ(kvtest::folder_entries(dir.path()), (std::vector<std::string>{"chip.kpf", "chip.kpf.lock", "chip.ksf"}));
}

// A named pipe at the project file lock's name (another user may leave one
// in a shared project folder): adding a revision is refused at once, naming
// the lock file and what it is, and waits for nothing; the files stay.
TEST_F(WorkspacectlTest, CreateRefusesAPipeAtTheProjectFileLockAtOnce)
{
    kvtest::TEMP_DIR dir;
    const std::string d = dir.str();
    ASSERT_EQ(PJC_PROJECT::create(d + "/chip"), PJC_OK);
    const std::string lock_file = d + "/chip.kpf.lock";
    // The first create left a regular lock file, and mkfifo fails on a name that exists.
    std::filesystem::remove(lock_file);
    ASSERT_EQ(::mkfifo(lock_file.c_str(), 0666), 0);
    msg_clear_recorded();
    EXPECT_EQ(PJC_PROJECT::create(d + "/chip", "alt"), PJC_ERROR_CANNOT_CREATE);
    // There is no waiting notice before the errors, unlike with a lock that is held.
    EXPECT_EQ(kvtest::posted_lines(),
              (std::vector<std::string>{
                  "Error (7974): Cannot write to the project file in the folder \"" + d + "\": its lock file \"" +
                      lock_file +
                      "\" is a named pipe, not a regular file, and is not opened. Have it removed, then run this "
                      "step again.",
                  "Error (7953): Can't create project \"chip\" in folder \"" + d + "\": \"" + lock_file +
                      "\" is a named pipe, not a regular file."}));
    EXPECT_EQ(kvtest::read_file(dir.path() / "chip.kpf"), "PROJECT_REVISION = \"chip\"\n");
    // The pipe stays at its name; the refused run does not clear it away.
    EXPECT_EQ(kvtest::folder_entries(dir.path()), (std::vector<std::string>{"chip.kpf", "chip.kpf.lock", "chip.ksf"}));
}

TEST_F(WorkspacectlTest, OpenOrCreateMakesAMissingProjectWithoutAnError)
{
    // A project still to be made is made and opened with nothing posted; one
    // that is there is opened as it is, and a failure is posted once.
    PROJECT_DIR proj("chip");
    PROJECT_DIR broken("broken");
    broken.write_ksf_text("set_global_assignment -name FAMILY\n");
    PROJECT_DIR other("other");
    kvtest::TEMP_DIR empty;
    struct ROW
    {
        const char *what;
        std::string path, revision;
        PJC_ERROR_STATUS status;
        std::string project; // the project open afterwards, "" for none
        std::vector<std::string> lines;
    };
    // Two rows have something to make (folder and project, then only a revision). The other two
    // have their files in place, one sound and one malformed, and must not be rewritten.
    const std::vector<ROW> rows = {
        {"missing folder", empty.str() + "/new/chip", "", PJC_OK, "chip", {}},
        {"missing revision", proj.str(), "alt", PJC_OK, "chip", {}},
        {"project that is there", other.str(), "", PJC_OK, "other", {}},
        {"malformed settings", broken.str(), "", PJC_ERROR_SETTINGS_FILE, "",
         {"Error (7902): Syntax error in settings file \"" + broken.ksf_path().string() +
          "\" at line 1: missing value."}},
    };
    for (const ROW &r : rows)
    {
        SCOPED_TRACE(r.what);
        msg_clear_recorded();
        EXPECT_EQ(PJC_PROJECT::open_or_create(r.path, r.revision), r.status);
        // An empty list means that nothing at all was posted: "not found" is an expected answer
        // here and must not reach the user as an error.
        EXPECT_EQ(kvtest::posted_lines(), r.lines);
        const std::shared_ptr<PJC_PROJECT> open = PJC_PROJECT::get_current_project();
        // No open project is turned into "" so that it compares with the row.
        EXPECT_EQ(open ? open->get_project_name() : std::string(), r.project);
        if (open)
            open->close();
    }
    // The default text shows that these two settings files were made by the call.
    EXPECT_EQ(kvtest::read_file(empty.path() / "new/chip.ksf"), "# Settings of revision chip\n");
    EXPECT_EQ(kvtest::read_file(proj.ksf_path("alt")), "# Settings of revision alt\n");
    // Malformed settings are not mistaken for missing ones, so the user's file stays.
    EXPECT_EQ(kvtest::read_file(broken.ksf_path()), "set_global_assignment -name FAMILY\n");

    // With a project open nothing is made: the open says why.
    ASSERT_EQ(PJC_PROJECT::open(other.str()), PJC_OK);
    msg_clear_recorded();
    EXPECT_EQ(PJC_PROJECT::open_or_create(empty.str() + "/later/chip"), PJC_ERROR_ANOTHER_PROJECT_OPEN);
    EXPECT_EQ(kvtest::posted_lines(), (std::vector<std::string>{
                                          "Error (7952): Project \"other\" is open. Close it before opening another project."}));
    // Not even the folder is made, so the refusal comes before the first write.
    EXPECT_FALSE(std::filesystem::exists(empty.path() / "later"));
}

TEST_F(WorkspacectlTest, EachRevisionKeepsItsOwnFiles)
{
    kvtest::TEMP_DIR dir;
    const std::string kpf = dir.str() + "/chip.kpf";
    // Names that would clash or vanish under careless path handling. Replacing the extension of
    // "rev.v2" would give rev.ksf, the file of "rev"; "..x" starts like the parent folder but is a
    // plain name; "a b" holds a space.
    const std::vector<std::string> revisions = {"rev", "rev.v2", "..x", "a b"};
    std::string listed;
    for (const std::string &revision : revisions)
    {
        ASSERT_EQ(PJC_PROJECT::create(dir.str() + "/chip", revision), PJC_OK) << revision;
        ASSERT_TRUE(pjc_record_database_build(kpf, revision, "build of " + revision));
        // Builds the expected project file text, one line for each revision in the order of
        // creation.
        listed += "PROJECT_REVISION = \"" + revision + "\"\n";
    }
    EXPECT_EQ(kvtest::read_file(kpf), listed);
    EXPECT_EQ(pjc_read_project_revisions(kpf), revisions);
    for (const std::string &revision : revisions)
    {
        SCOPED_TRACE(revision);
        EXPECT_EQ(kvtest::read_file(dir.path() / (revision + ".ksf")), "# Settings of revision " + revision + "\n");
        EXPECT_EQ(kvtest::read_file(dir.path() / "kdb" / (revision + ".version")), "build of " + revision + "\n");
        // The stamp differs from the running build, so its text comes back. Each revision must
        // return its own, which shows that none overwrote another.
        EXPECT_EQ(pjc_has_databases_from_different_build(kpf, revision), "build of " + revision);
        ASSERT_EQ(PJC_PROJECT::open(dir.str(), revision), PJC_OK);
        EXPECT_EQ(ACF_MANAGER::get_acf_manager()->get_active_revision_name(), revision);
        PJC_PROJECT::get_current_project()->close();
    }
    // Four revisions, four stamps; the listing is in sorted order.
    EXPECT_EQ(kvtest::folder_entries(dir.path() / "kdb"),
              (std::vector<std::string>{"..x.version", "a b.version", "rev.v2.version", "rev.version"}));
}

TEST_F(WorkspacectlTest, FailedWritesPostTheirErrorAndKeepTheOldFiles)
{
    kvtest::TEMP_DIR dir;
    const std::string d = dir.str();
    ASSERT_EQ(PJC_PROJECT::create(d + "/chip"), PJC_OK);
    ASSERT_TRUE(pjc_record_database_build(d + "/chip.kpf", "chip", "old build"));
    const std::string kpf_text = kvtest::read_file(dir.path() / "chip.kpf");
    // The listing after the first create and its stamp. The failed create below must bring the
    // folder back to exactly this.
    const std::vector<std::string> entries = {"chip.kpf", "chip.kpf.lock", "chip.ksf", "kdb"};
    {
        // The disk fills up: the new settings file (35 bytes) goes in, the
        // project file with its new line (59 bytes) does not.
        kvtest::SCOPED_FILE_SIZE_LIMIT limit(40);
        msg_clear_recorded();
        EXPECT_EQ(PJC_PROJECT::create(d + "/chip", "alternative"), PJC_ERROR_CANNOT_CREATE);
        EXPECT_EQ(kvtest::posted_lines(), std::vector<std::string>{"Error (7953): Can't create project \"chip\" in folder \"" +
                                                                   d + "\": cannot write \"" + d +
                                                                   "/chip.kpf\": File too large."});
        // 64 characters exceed the limit of 40 bytes, so the stamp cannot be written and the old
        // one has to survive.
        EXPECT_FALSE(pjc_record_database_build(d + "/chip.kpf", "chip", std::string(64, 'b')));
    }
    // The limit ended with the block above, so these checks run under normal conditions.
    EXPECT_EQ(kvtest::read_file(dir.path() / "chip.kpf"), kpf_text);
    EXPECT_EQ(kvtest::folder_entries(dir.path()), entries) << "the new settings file went with the failure";
    EXPECT_EQ(kvtest::read_file(dir.path() / "kdb" / "chip.version"), "old build\n");
    // A single entry: the failed write leaves no temporary file behind.
    EXPECT_EQ(kvtest::folder_entries(dir.path() / "kdb"), std::vector<std::string>{"chip.version"});
    // A file where the stamp's folder should be.
    kvtest::TEMP_DIR other;
    // A regular file already has the name "kdb", so the folder cannot be made; the call reports
    // failure and keeps that file.
    kvtest::write_file(other.path() / "kdb", "a file");
    EXPECT_FALSE(pjc_record_database_build(other.str() + "/chip.kpf", "chip"));
    EXPECT_EQ(kvtest::read_file(other.path() / "kdb"), "a file");
}

TEST_F(WorkspacectlTest, OnlyRegularProjectFilesAndStampsWithinTheBoundAreRead)
{
    kvtest::TEMP_DIR dir;
    const std::string d = dir.str() + "/";
    std::filesystem::create_directories(dir.path() / "kdb");
    using PUT = void (*)(const std::filesystem::path &);
    // The lambdas capture nothing, which lets them convert to the plain function pointer type PUT.
    const PUT folder = [](const std::filesystem::path &p) { std::filesystem::create_directories(p); };
    // ASSERT returns from the enclosing function without a value, which works here because the
    // lambda returns void.
    const PUT fifo = [](const std::filesystem::path &p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); };
    // Reading /dev/zero has no end, so a reader that followed this link without checking the file
    // type would not finish.
    const PUT zero = [](const std::filesystem::path &p) { std::filesystem::create_symlink("/dev/zero", p); };
    // Starts with a valid line and is then stretched to one byte over the bound, so that the size
    // is the reason for the refusal and not the first line.
    const PUT large = [](const std::filesystem::path &p) {
        kvtest::write_file(p, "PROJECT_REVISION = \"big\"\n");
        std::filesystem::resize_file(p, PJC_PROJECT_FILE_MAX_BYTES + 1);
    };
    // One character longer than the longest line allowed.
    const PUT long_line = [](const std::filesystem::path &p) {
        kvtest::write_file(p, std::string(PJC_BUILD_STAMP_MAX_LINE + 1, 'v') + "\n");
    };
    struct CASE
    {
        const char *name;
        PUT put_project;
        PUT put_stamp;
        std::string project_why; // after the quoted project file
        std::string stamp_why;   // after the quoted stamp
    };
    const std::string not_regular = " is not a regular file";
    // The first three cases put the same kind of entry in both places. The last uses two, because
    // the project file is bounded by its size and the stamp by the length of a line.
    const CASE cases[] = {
        {"folder", folder, folder, not_regular, not_regular},
        {"fifo", fifo, fifo, not_regular, not_regular},
        {"zero", zero, zero, not_regular, not_regular},
        {"large", large, long_line, " is larger than " + std::to_string(PJC_PROJECT_FILE_MAX_BYTES) + " bytes",
         " has a line longer than " + std::to_string(PJC_BUILD_STAMP_MAX_LINE) + " characters (line 1)"},
    };
    for (const CASE &c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string kpf = d + c.name + ".kpf";
        const std::string stamp = d + "kdb/" + c.name + ".version";
        c.put_project(kpf);
        c.put_stamp(stamp);
        std::string error;
        // An empty list alone could also mean a file that lists nothing; the error text tells the
        // two apart.
        EXPECT_TRUE(pjc_read_project_revisions(kpf, &error).empty());
        EXPECT_EQ(error, "\"" + kpf + "\"" + c.project_why);
        msg_clear_recorded();
        EXPECT_EQ(PJC_PROJECT::create(d + c.name, "rev"), PJC_ERROR_CANNOT_CREATE);
        EXPECT_EQ(kvtest::posted_lines(),
                  std::vector<std::string>{"Error (7953): Can't create project \"" + std::string(c.name) +
                                           "\" in folder \"" + dir.str() + "\": \"" + kpf + "\"" + c.project_why + "."});
        // The create fails on the existing project file, and the settings file for "rev" must not
        // remain.
        EXPECT_FALSE(std::filesystem::exists(dir.path() / "rev.ksf"));
        // Cleared so that the next check cannot pass on the text from the project file.
        error.clear();
        // No value is also the answer when the builds agree, so the error text is what shows that
        // the stamp was not read.
        EXPECT_EQ(pjc_has_databases_from_different_build(kpf, c.name, &error), std::nullopt);
        EXPECT_EQ(error, "\"" + stamp + "\"" + c.stamp_why);
    }
}

// A project in a shared folder (mode 1777) reached through "project", a
// link another user made there to the user's other folder: every folder a
// run makes for the project's files and data (the project folder, the build
// stamp's, the progress records', the timing netlists', the journal's and
// the report locks') is made as an output's folder is, so nothing is made
// where that link leads. The user's own link is followed (control).
TEST_F(WorkspacectlTest, AProjectsFoldersAreMadeOnlyThroughLinksTheUserOrRootMade)
{
    // Giving a link to another user needs root, so the test is skipped for other users.
    if (::geteuid() != 0)
        GTEST_SKIP() << "links of other users need root to make them";
    namespace fs = std::filesystem;
    struct ROW
    {
        const char *name;
        bool posts; // its own refusal; the others' callers post theirs
        std::function<bool(const fs::path &)> make; // in the project folder given; whether it was made
    };
    // Each entry makes one kind of folder through its public call and reduces the outcome to made
    // or not made, so a single loop can check them alike.
    const ROW rows[] = {
        {"the project folder", true, [](const fs::path &project) {
             // "new" has to be made below the link, so the create must pass through it.
             return PJC_PROJECT::create((project / "new" / "chip").string()) == PJC_OK;
         }},
        {"the build stamp's folder", false,
         [](const fs::path &project) { return pjc_record_database_build((project / "chip.kpf").string(), "chip"); }},
        {"the progress records' folder", false,
         [](const fs::path &project) {
             // The unique pointer deletes the returned object; a null pointer is the failure.
             std::unique_ptr<FLOW_STATUS_DB> db(flow_status_db_init(project.string(), "chip", "1"));
             return db != nullptr;
         }},
        {"the timing netlists' folder", false,
         [](const fs::path &) { return TDB_MANAGER::get()->save_tdb_netlist("final"); }},
        {"the journal's folder", false,
         [](const fs::path &) {
             // The result is kept so that the database is unloaded whether or not it was made.
             const bool made = LOGDB_DATABASE::initialize("chip", 2);
             LOGDB_DATABASE::unload_database();
             return made;
         }},
        {"the report locks' folder", false,
         [](const fs::path &project) {
             // Points the database folder into the project for this one call and resets it before
             // returning, so later rows do not inherit it.
             gen_set_db_dir_full_name((project / "db" / "chip").string());
             const bool made = RDB_REPORT::get_interprocess_mutex("chip", RDB_REPORT_TYPE{1, 0}) != nullptr;
             gen_set_db_dir_full_name("");
             return made;
         }},
    };
    for (const ROW &r : rows)
    {
        // The test runs as root, so owner 0 is the user's own link, the control, and 4242 stands
        // for another user.
        for (const unsigned link_owner : {4242u, 0u})
        {
            SCOPED_TRACE(std::string(r.name) + (link_owner == 0 ? ", the user's own link" : ", another user's link"));
            kvtest::TEMP_DIR dir;
            fs::permissions(dir.path(), fs::perms(0755));
            const fs::path shared = dir.path() / "shared";
            const fs::path elsewhere = dir.path() / "elsewhere";
            fs::create_directories(shared);
            fs::create_directories(elsewhere);
            // Set explicitly because the mode given at creation is reduced by the process's umask.
            fs::permissions(shared, fs::perms(01777));
            const fs::path project = shared / "project";
            fs::create_symlink(elsewhere, project);
            // lchown changes the link itself; chown would follow it and change the folder it leads
            // to.
            ASSERT_EQ(::lchown(project.c_str(), link_owner, link_owner), 0);
            // The netlist and journal rows are not handed the folder as an argument, so it is set
            // process-wide here and reset at the end of the round.
            gen_set_project_dir_path(project.string());
            msg_clear_recorded();
            // Made exactly when the link is the user's own.
            EXPECT_EQ(r.make(project), link_owner == 0);
            // Looks where the link leads: a call that reported failure but had already made
            // something there would be caught.
            EXPECT_EQ(kvtest::folder_entries(elsewhere).empty(), link_owner != 0);
            std::vector<std::string> posted;
            // Only the first row posts its own refusal; for the others, and for the user's own
            // link, the list stays empty and nothing may be posted.
            if (link_owner != 0 && r.posts)
                posted.push_back("Error (7953): Can't create project \"chip\" in folder \"" +
                                 (project / "new").string() + "\": the link \"" + project.string() +
                                 "\" belongs to another user (uid 4242).");
            EXPECT_EQ(kvtest::posted_lines(), posted);
            gen_set_project_dir_path("");
        }
    }
}

TEST_F(WorkspacectlTest, IllegalCharacters)
{
    struct ROW
    {
        std::string name;
        bool illegal;
        std::string found;
    };
    // Each illegal character is reported once, in order of first appearance: "a:b:c*d" gives ":*".
    // The empty name holds no illegal character and passes here, although an open refuses it.
    const std::vector<ROW> rows = {
        {"chip_top-2 v1.0", false, ""}, {"a/b\\c", true, "/\\"}, {"a:b:c*d", true, ":*"},
        {"q?\"<>|", true, "?\"<>|"},   {std::string("t\tab"), true, "\t"}, {"", false, ""},
    };
    for (const ROW &r : rows)
    {
        // A legal name must empty this text, so the starting value shows whether the function
        // wrote to it.
        std::string found = "unchanged";
        EXPECT_EQ(PJC_PROJECT::contains_illegal_characters(r.name, &found), r.illegal) << r.name;
        EXPECT_EQ(found, r.found) << r.name;
    }
}

// Adds a fresh interpreter for each test, with the project commands registered. The tests are
// outside the package, so workspacectl_tcl_setup is called directly.
class WorkspacectlTclTest : public WorkspacectlTest
{
protected:
    void SetUp() override
    {
        WorkspacectlTest::SetUp();
        m_interp = Tcl_CreateInterp();
        ASSERT_EQ(workspacectl_tcl_setup(m_interp), TCL_OK);
    }
    void TearDown() override
    {
        // The interpreter goes first; the base then closes a project that a failed script left
        // open.
        Tcl_DeleteInterp(m_interp);
        WorkspacectlTest::TearDown();
    }
    // Runs a script at global level and gives back the Tcl code, with the interpreter's result, or
    // its error text, in the second argument.
    int eval(const std::string &script, std::string &result)
    {
        // The length -1 makes Tcl read up to the terminating zero.
        int code = Tcl_EvalEx(m_interp, script.c_str(), -1, TCL_EVAL_GLOBAL);
        result = Tcl_GetStringResult(m_interp);
        return code;
    }
    Tcl_Interp *m_interp = nullptr;
};

TEST_F(WorkspacectlTclTest, ScriptsOpenAndCloseProjects)
{
    PROJECT_DIR proj("chip", {}, "impl");
    proj.add_revision("alt");
    std::string result;
    // The braces pass the path as one word without substitution, whatever characters the temporary
    // folder's name holds.
    ASSERT_EQ(eval("::korvane::project_open {" + proj.str() + "}", result), TCL_OK) << result;
    // The command answers with the revision it made active.
    EXPECT_EQ(result, "impl");
    EXPECT_EQ(g_heard, (std::vector<std::string>{"PJC open chip/impl", "NTFQ open serial chip/impl"}));
    EXPECT_EQ(eval("::korvane::project_close", result), TCL_OK);
    EXPECT_EQ(result, "");
    EXPECT_EQ(PJC_PROJECT::get_current_project(), nullptr);
    ASSERT_EQ(eval("::korvane::project_open {" + proj.str() + "} -revision alt", result), TCL_OK) << result;
    EXPECT_EQ(result, "alt");
    EXPECT_EQ(ACF_MANAGER::get_acf_manager()->get_active_revision_name(), "alt");
    EXPECT_EQ(eval("::korvane::project_close", result), TCL_OK);

    struct ROW
    {
        std::string script, error;
    };
    // All rows run with no project open. "-rev" is not taken as a short form of "-revision" and
    // gives the usage text, an empty name has its own error, and failures of the open itself carry
    // the project layer's text after "ERROR: ".
    const std::vector<ROW> rows = {
        {"::korvane::project_open", "wrong # args: should be \"::korvane::project_open folder ?-revision name?\""},
        {"::korvane::project_open a -rev b", "wrong # args: should be \"::korvane::project_open folder ?-revision name?\""},
        {"::korvane::project_open a -revision {}", "ERROR: -revision needs a revision name."},
        {"::korvane::project_open {" + proj.str() + "} -revision nope",
         "ERROR: Can't open settings file \"" + proj.str() + "/nope.ksf\"."},
        {"::korvane::project_close", "ERROR: You must open a project before you can use this command."},
        {"::korvane::project_close now", "wrong # args: should be \"::korvane::project_close\""},
    };
    for (const ROW &r : rows)
    {
        EXPECT_EQ(eval(r.script, result), TCL_ERROR) << r.script;
        EXPECT_EQ(result, r.error) << r.script;
    }
}

TEST_F(WorkspacectlTclTest, ThePlatformPackageCarriesTheCommands)
{
    // Loads the commands through the platform package's Init instead of workspacectl_tcl_setup, so
    // a missing registration there would show.
    Tcl_Interp *interp = stcl_create_interpreter();
    ASSERT_EQ(Kvplatform_Init(interp), TCL_OK);
    std::string result;
    ASSERT_EQ(stcl_tcl_eval("info commands ::korvane::project_*", &result), TCL_OK);
    // Searches within the list, since the pattern may match further commands.
    EXPECT_NE(result.find("::korvane::project_open"), std::string::npos) << result;
    EXPECT_NE(result.find("::korvane::project_close"), std::string::npos) << result;
    stcl_delete_interpreter();
}
} // namespace

TEST(WorkspacectlRegtestWrite, ProjectsWriteAssignmentsOnCloseUntilTold)
{
    // Built directly, outside the fixture: the flag belongs to the object, so no project files or
    // open settings are needed.
    PJC_PROJECT project("/tmp", "top", "top", 1);
    EXPECT_TRUE(project.get_write_assignments_on_project_close_in_regtest_mode());
    project.set_write_assignments_on_project_close_in_regtest_mode(false);
    EXPECT_FALSE(project.get_write_assignments_on_project_close_in_regtest_mode());
}

namespace
{
TEST(WorkspacectlBuildStamp, DatabasesOfAnotherBuild)
{
    PROJECT_DIR proj("chip");
    const std::string kpf = (proj.path() / "chip.kpf").string();
    // With no stamp recorded there is nothing to compare, which counts as no difference.
    EXPECT_EQ(pjc_has_databases_from_different_build(kpf, "chip"), std::nullopt);
    ASSERT_TRUE(pjc_record_database_build(kpf, "chip", "25.1.0 Build 3"));
    EXPECT_EQ(kvtest::read_file(proj.path() / "kdb" / "chip.version"), "25.1.0 Build 3\n");
    EXPECT_EQ(pjc_has_databases_from_different_build(kpf, "chip"), std::optional<std::string>("25.1.0 Build 3"));
    // The project may be named without its file's extension.
    EXPECT_EQ(pjc_has_databases_from_different_build((proj.path() / "chip").string(), "chip"),
              std::optional<std::string>("25.1.0 Build 3"));
    // Stamps are kept by revision; the one of "chip" says nothing about "other".
    EXPECT_EQ(pjc_has_databases_from_different_build(kpf, "other"), std::nullopt);
    // Without a build text the running build is recorded. It replaces "25.1.0 Build 3", so the
    // next check finds no difference.
    ASSERT_TRUE(pjc_record_database_build(kpf, "chip"));
    EXPECT_EQ(pjc_has_databases_from_different_build(kpf, "chip"), std::nullopt);
    // A revision that is not one plain file name writes and reads nothing.
    for (const char *bad : {"../x", "a/b", "..", ""})
    {
        EXPECT_FALSE(pjc_record_database_build(kpf, bad)) << bad;
        EXPECT_EQ(pjc_has_databases_from_different_build(kpf, bad), std::nullopt) << bad;
    }
}
} // namespace
