// Imports' work folders in a database folder: never listed, removed once no
// import that could own them runs; the write lock beside them.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kvfixtures.h"
#include "kvtest.h"
#include "lockkit/lockkit_ip.h"
#include "modelstore/kdb_listing.h"
#include "modelstore/kdb_locks.h"
#include "modelstore/kdb_work_folders.h"
#include "modelstore/modelstore.h"

namespace fs = std::filesystem;

namespace
{
std::vector<std::string> texts(const std::vector<KDB_PATH> &paths)
{
    std::vector<std::string> out;
    for (const KDB_PATH &p : paths)
        out.push_back(p.to_string());
    return out;
}
} // namespace

TEST(KdbWorkFolders, ListingsLeaveOutTheDatabasesOwnFoldersUnlessNamed)
{
    kvfixtures::TEMP_PROJECT_DB db("rev");
    KDB_SERVICE &service = db.service();
    const std::string content = "/user/rev/top/1.0/final/1";
    const std::string parked = "/_null/.tmp.default.a1b2c3/_kdb_root/1.0/final/1";
    const std::string archive = "/_null/_null/_kdb_root/1.0/final/1";
    for (const std::string &path : {content, parked, archive, std::string("/_kdb_x/rev/a/1.0/final/1"),
                                    std::string("/.tmp.import.d4e5f6/rev/a/1.0/final/1"),
                                    std::string("/user/rev/.tmp.b/1.0/final/1")})
        kvfixtures::save_blob_state(service, KDB_PATH(path));
    struct CASE
    {
        std::string below;
        std::vector<std::string> listed;
    };
    const std::vector<CASE> cases = {
        {"", {content}},
        {"/user/rev", {content}},
        {"/_null", {archive}},
        {"/_null/.tmp.default.a1b2c3", {parked}},
    };
    for (const CASE &c : cases)
        EXPECT_EQ(texts(service.list_states(KDB_PATH(c.below))), c.listed) << c.below;
    EXPECT_EQ(texts(kdb_list_paths(service, KDB_PATH(), 2)), std::vector<std::string>{"/user/rev/top"});
}

TEST(KdbWorkFolders, KilledImportsFoldersGoOnceNoImportRuns)
{
    kvtest::TEMP_DIR dir;
    const fs::path db = dir.path() / "kdb";
    const fs::path outside = dir.path() / "outside";
    kvtest::write_file(outside / ".tmp.x" / "keep", "outside");
    struct ENTRY
    {
        std::string path;
        bool removed;
    };
    // A killed import's staging folder and parked block go; what only looks
    // alike stays, and nothing is followed through a link.
    const std::vector<ENTRY> entries = {
        {".tmp.import.a1b2c3/_null/_null/_kdb_root/1.0/final/1/state.hdr", true},
        {"_null/.tmp.default.d4e5f6/_kdb_root/1.0/final/1/state.hdr", true},
        {".tmp.export.g7h8i9/keep", false},
        {".tmp.import", false},
        {"_null/top/_kdb_root/1.0/final/1/state.hdr", false},
        {"user/rev/top/1.0/final/1/state.hdr", false},
    };
    for (const ENTRY &e : entries)
        kvtest::write_file(db / e.path, "x");
    fs::create_directory_symlink(outside, db / ".tmp.import.link");
    auto present = [&] {
        std::vector<std::string> out;
        for (const ENTRY &e : entries)
            if (fs::exists(db / e.path))
                out.push_back(e.path);
        return out;
    };
    const std::vector<std::string> all = present();
    std::vector<std::string> kept;
    for (const ENTRY &e : entries)
        if (!e.removed)
            kept.push_back(e.path);

    {
        // A running import holds the work lock: nothing goes, at an open
        // either.
        const KDB_WORK_LOCK running(db.string());
        ASSERT_TRUE(running.is_held());
        EXPECT_EQ(kdb_remove_dead_work_folders(db.string()), 0);
        EXPECT_NE(kdb_start_service("default", db.string(), true), nullptr);
        EXPECT_EQ(present(), all);
    }
    // An open that does not own the folder leaves them; the owner's open
    // removes them.
    EXPECT_NE(kdb_start_service("default", db.string(), false), nullptr);
    EXPECT_EQ(present(), all);
    EXPECT_NE(kdb_start_service("default", db.string(), true), nullptr);
    EXPECT_EQ(present(), kept);
    EXPECT_TRUE(fs::is_symlink(db / ".tmp.import.link"));
    EXPECT_EQ(kvtest::read_file(outside / ".tmp.x" / "keep"), "outside");
    EXPECT_FALSE(fs::exists(db / ".tmp.import.a1b2c3"));
    EXPECT_FALSE(fs::exists(db / "_null" / ".tmp.default.d4e5f6"));

    // A "_null" that is a link is not entered.
    fs::remove_all(db / "_null");
    fs::create_directory_symlink(outside, db / "_null");
    EXPECT_EQ(kdb_remove_dead_work_folders(db.string()), 0);
    EXPECT_EQ(kvtest::read_file(outside / ".tmp.x" / "keep"), "outside");
}

// The write lock keeps writers apart and leaves the work lock alone: while
// it is held no one else takes it, and the clean-up of what a killed import
// left runs beside it.
TEST(KdbWorkFolders, TheWriteLockIsExclusiveAndTheCleanUpRunsBesideIt)
{
    kvtest::TEMP_DIR dir;
    const fs::path db = dir.path() / "kdb";
    kvtest::write_file(db / ".tmp.import.a1b2c3" / "keep", "killed import");
    THR_IP_MUTEX other((db / KDB_WRITE_LOCK_FILE).string());
    {
        const KDB_WRITE_LOCK held(db.string());
        ASSERT_TRUE(held.is_held());
        EXPECT_EQ(held.get_path(), (db / KDB_WRITE_LOCK_FILE).string());
        EXPECT_EQ(thr_ip_mutex_try_lock(&other), 0);
        EXPECT_EQ(kdb_remove_dead_work_folders(db.string()), 1);
        EXPECT_FALSE(fs::exists(db / ".tmp.import.a1b2c3"));
    }
    EXPECT_NE(thr_ip_mutex_try_lock(&other), 0);
    thr_ip_mutex_unlock(&other);
}
