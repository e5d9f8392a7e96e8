/*
 * Covers restoring states from archives, copying a state between blocks, and the version rules for
 * stored data. The tests build an archive by hand or through export_models, restore it into a
 * service over a temporary folder, then compare the files on disk or load the state back. Refusals
 * are checked through the returned value, the error code and what is left on disk. One test arms
 * the process-wide save-failure hook and has to disarm it again.
 */
#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "kvfixtures.h"
#include "kvtest.h"
#include "modelstore/kdb_container.h"
#include "modelstore/kdb_restore.h"
#include "modelstore/kdb_state_copy.h"
#include "modelstore/kdb_state_meta.h"
#include "releaseinfo/releaseinfo.h"
#include "releaseinfo/releaseinfo_db.h"

namespace fs = std::filesystem;

namespace
{
// An empty iteration leaves that level open, which is how the copy test asks for a new one.
KDB_PATH state_at(const std::string &block, const std::string &snapshot, const std::string &iteration)
{
    KDB_PATH path("/user/rev/" + block + "/1.0");
    path.set_snapshot(snapshot);
    path.set_iteration(iteration);
    return path;
}
} // namespace

TEST(KdbRestore, MembersLandInsideTheFolderOnly)
{
    kvtest::TEMP_DIR dir;
    // The planted links lead here, so a member written through one of them would show up in this
    // folder.
    const fs::path outside = dir.path() / "outside";
    fs::create_directories(outside);
    kvtest::write_file(outside / "file", "orig");
    // One number catches both kinds of change: the original file alone gives n = 1, an added entry
    // gives 100 or more, and a deleted file gives 0. The bytes are compared only when the count is
    // right.
    auto outside_untouched = [&] {
        int n = 0;
        for (const auto &e : fs::directory_iterator(outside))
            n += e.path().filename() == "file" ? 1 : 100;
        return n == 1 && kvtest::read_file(outside / "file") == "orig";
    };
    struct CASE
    {
        std::string label;
        std::vector<KDB_CONTAINER_MEMBER> members;
        // Left empty when a case has no filter; otherwise it gets the member's path, and false
        // leaves that member out.
        std::function<bool(const std::string &)> keep;
        bool plant_link;
        bool ok;
        std::vector<std::string> files; // below the folder afterwards
    };
    // Members are written in order, so the clash between file a and a/b appears only after a is on
    // disk, and a stays. The length cases differ: a/f comes first there too, yet nothing may be
    // written, so the paths have to be checked before the first write. The filter runs before that
    // check, since a long path it leaves out does no harm.
    const std::vector<CASE> cases = {
        {"all", {{"a/b/f", "1"}, {"a/g", "2"}}, {}, false, true, {"a/b/f", "a/g"}},
        {"filtered", {{"a/b/f", "1"}, {"a/g", "2"}}, [](const std::string &p) { return p != "a/g"; }, false, true,
         {"a/b/f"}},
        {"through a link", {{"lnk/f", "1"}}, {}, true, false, {}},
        {"onto a link", {{"lnk", "1"}}, {}, true, false, {}},
        {"onto a link to a file", {{"lnkf", "1"}}, {}, true, false, {}},
        {"file, then a folder of that name", {{"a", "1"}, {"a/b", "2"}}, {}, false, false, {"a"}},
        // Paths the file system cannot take refuse the whole archive at once.
        {"a name over 255 bytes", {{"a/f", "1"}, {"a/" + std::string(256, 'n'), "2"}}, {}, false, false, {}},
        {"a path of 4096 bytes", {{"a/f", "1"}, {"a/" + std::string(4094, 'p'), "2"}}, {}, false, false, {}},
        {"a 120 KB path of short names",
         {{"a/f", "1"},
          {[] {
               // 60000 steps of two bytes plus the final f make 120001 bytes, with no name longer
               // than one byte, so a check on single names would let it pass.
               std::string deep;
               for (int i = 0; i < 60000; ++i)
                   deep += "d/";
               return deep + "f";
           }(),
           "2"}},
         {}, false, false, {}},
        {"a long path the filter leaves out", {{"a/f", "1"}, {"x/" + std::string(5000, 'p'), "2"}},
         [](const std::string &p) { return p[0] != 'x'; }, false, true, {"a/f"}},
    };
    int n = 0;
    for (const CASE &c : cases)
    {
        // Each case gets its own folder, so files from one cannot satisfy another; db0 is used
        // again after the loop.
        const fs::path db = dir.path() / ("db" + std::to_string(n++));
        fs::create_directories(db);
        if (c.plant_link)
        {
            fs::create_directory_symlink(outside, db / "lnk");
            fs::create_symlink(outside / "file", db / "lnkf");
        }
        const std::string file = (dir.path() / "a.kdb").string();
        std::error_code ec;
        ASSERT_TRUE(kdb_write_container(file, c.members, ec));
        KDB_SERVICE service("s", db.string(), true);
        EXPECT_EQ(kdb_restore_archive(service, file, c.keep, ec), c.ok) << c.label;
        // This has to come before the folder walk below, which reuses ec for is_regular_file.
        EXPECT_EQ(static_cast<bool>(ec), !c.ok) << c.label;
        std::vector<std::string> files;
        // The iterator does not descend into linked folders by default, but is_regular_file
        // follows links, so lnkf needs the extra is_symlink test to stay out of the list.
        for (const auto &e : fs::recursive_directory_iterator(db))
            if (e.is_regular_file(ec) && !e.is_symlink())
                files.push_back(fs::relative(e.path(), db).generic_string());
        // Directory order is unspecified; the expected lists are written in sorted order.
        std::sort(files.begin(), files.end());
        EXPECT_EQ(files, c.files) << c.label;
        EXPECT_TRUE(outside_untouched()) << c.label;
    }
    // Not an archive.
    KDB_SERVICE service("s", (dir.path() / "db0").string(), true);
    std::error_code ec;
    EXPECT_FALSE(kdb_restore_archive(service, (dir.path() / "missing.kdb").string(), {}, ec));
    EXPECT_EQ(ec, KDB_ERRC::NOT_FOUND);
}

TEST(KdbRestore, AnExportedStateRestoresAndLoads)
{
    kvtest::TEMP_DIR dir;
    KDB_SERVICE source("src", (dir.path() / "src").string(), true);
    const KDB_PATH path = state_at("blk", "final", "1");
    kvfixtures::save_blob_state(source, path, {.bytes = "contents", .model_name = "data", .compatible = true});
    KDB_BASIC_STATE state;
    ASSERT_TRUE(state.load(&source, path));
    ASSERT_TRUE(state.export_models(&source, path, (dir.path() / "out").string(), false));
    fs::create_directories(dir.path() / "r");
    KDB_SERVICE restored("r", (dir.path() / "r").string(), true);
    std::error_code ec;
    // The archive name is derived from the same folder and state path that export_models was
    // given.
    ASSERT_TRUE(kdb_restore_archive(restored, kdb_export_file_path((dir.path() / "out").string(), path), {}, ec));
    KDB_BASIC_STATE back;
    ASSERT_TRUE(back.load(&restored, path));
    // This test registers no model handlers, so the model comes back as an opaque one whose raw
    // bytes can be compared.
    EXPECT_EQ(dynamic_cast<KDB_OPAQUE_MODEL *>(back.get_model("data"))->get_bytes(), "contents");
    KDB_STATE_META meta;
    ASSERT_TRUE(kdb_load_state_meta(restored, path, meta));
    EXPECT_EQ(meta.version, ver_get_full_version(false));
    EXPECT_EQ(meta.version_index, ver_get_current_version_index_number());
    EXPECT_TRUE(meta.compatible);
    EXPECT_FALSE(kdb_load_state_meta(restored, state_at("blk", "placed", "1"), meta));
}

TEST(KdbStateCopy, ANewIterationBesideTheStoredOnes)
{
    kvtest::TEMP_DIR dir;
    KDB_SERVICE service("s", dir.str(), true);
    const KDB_PATH from = state_at("src", "final", "1");
    kvfixtures::save_blob_state(service, from, {.bytes = "new", .model_name = "data", .compatible = true});
    kvfixtures::save_blob_state(service, state_at("dst", "final", "1"), {.bytes = "old", .model_name = "data"});
    std::error_code ec;
    KDB_PATH to = state_at("dst", "final", "");
    const KDB_PATH written = kdb_copy_state(service, from, to, true, ec);
    // The iteration was left open and dst already holds 1, so the copy becomes 2 and the old state
    // stays beside it.
    EXPECT_EQ(written, state_at("dst", "final", "2"));
    KDB_BASIC_STATE copy;
    ASSERT_TRUE(copy.load(&service, written));
    EXPECT_EQ(dynamic_cast<KDB_OPAQUE_MODEL *>(copy.get_model("data"))->get_bytes(), "new");
    EXPECT_TRUE(copy.get_imported());
    EXPECT_TRUE(copy.get_compatible());
    EXPECT_TRUE(service.state_exists(state_at("dst", "final", "1")));
    // A failed save writes nothing; a missing source copies nothing.
    kdb_fail_state_save(1);
    EXPECT_TRUE(kdb_copy_state(service, from, to, false, ec).empty());
    // The counter belongs to the process, not to the service. Setting it to 0 keeps a copy that
    // never reached a save from leaving the failure armed for a later test.
    kdb_fail_state_save(0);
    EXPECT_TRUE(ec);
    // dst holds 1 and 2 by now, so 3 is where the failed copy would have gone.
    EXPECT_FALSE(service.state_exists(state_at("dst", "final", "3")));
    EXPECT_TRUE(kdb_copy_state(service, state_at("none", "final", ""), to, false, ec).empty());
    EXPECT_EQ(ec, KDB_ERRC::NOT_FOUND);
}

TEST(ReleaseDatabases, VersionIndexesAndCompatibility)
{
    EXPECT_EQ(ver_get_current_version_index_number(), ver_get_version_index_from_string(ver_get_full_version(false)));
    struct CASE
    {
        std::string text;
        int index;
    };
    // The index puts major, minor and patch in decimal places: 26.1.2 gives 26 * 100 + 1 * 10 + 2
    // = 2612, and a missing patch counts as 0, so 23.4 gives 2340. A minor of 12 would spill into
    // the digits of the major (2600 + 120 = 2720) and is refused with -1, as is text without a
    // minor.
    for (const CASE &c : std::vector<CASE>{{"26.1.0", 2610}, {"23.4", 2340}, {"26.1.2 Build 7", 2612}, {"", -1},
                                           {"26", -1}, {"x.1", -1}, {"26.12.0", -1}})
        EXPECT_EQ(ver_get_version_index_from_string(c.text), c.index) << c.text;
    EXPECT_EQ(ver_get_version_offset_from_version_index(2610), 26);
    const std::string mine = ver_get_version_with_minor();
    EXPECT_TRUE(ver_is_db_compatible(mine));
    EXPECT_TRUE(ver_is_db_compatible(ver_get_full_version(true)));
    // An extra digit makes another version that merely begins with this one, so a prefix match is
    // not enough.
    EXPECT_FALSE(ver_is_db_compatible(mine + "1"));
    EXPECT_FALSE(ver_is_db_compatible("20.1.0"));
    EXPECT_FALSE(ver_is_db_compatible(""));
}

TEST(KdbRestore, TheArchiveIsReadAsAnOutsideFile)
{
    kvtest::TEMP_DIR dir;
    const fs::path good = dir.path() / "good.kdb";
    std::error_code ec;
    ASSERT_TRUE(kdb_write_container(good.string(), {{"a/f", "1"}}, ec));
    kvtest::write_file(dir.path() / "junk.kdb", "junk");
    fs::create_directories(dir.path() / "folder.kdb");
    // Opening a pipe for reading normally waits for a writer. None exists here, so a reader that
    // opened it like a file would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo((dir.path() / "fifo.kdb").c_str(), 0600), 0);
    fs::create_symlink(good, dir.path() / "link.kdb");
    struct CASE
    {
        std::string file;
        // Passed in per case so that the tiny good.kdb can exceed a limit of 10 bytes without a
        // huge file being made.
        uint64_t max_bytes;
        KDB_ERRC error;   // OK: read
        std::string why;  // the error text after the file's quoted path
    };
    const std::vector<CASE> cases = {
        {"good.kdb", KDB_ARCHIVE_MAX_BYTES, KDB_ERRC::OK, ""},
        {"link.kdb", KDB_ARCHIVE_MAX_BYTES, KDB_ERRC::OK, ""},
        {"missing.kdb", KDB_ARCHIVE_MAX_BYTES, KDB_ERRC::NOT_FOUND, ""},
        {"folder.kdb", KDB_ARCHIVE_MAX_BYTES, KDB_ERRC::NOT_FOUND, ""},
        {"fifo.kdb", KDB_ARCHIVE_MAX_BYTES, KDB_ERRC::NOT_FOUND, ""},
        {"good.kdb", 10, KDB_ERRC::IO_ERROR, " is larger than 10 bytes"},
        {"junk.kdb", KDB_ARCHIVE_MAX_BYTES, KDB_ERRC::CORRUPT, ""},
    };
    for (const CASE &c : cases)
    {
        const std::string path = (dir.path() / c.file).string();
        std::vector<KDB_CONTAINER_MEMBER> members;
        std::string why;
        EXPECT_EQ(kdb_read_archive(path, members, ec, &why, c.max_bytes), c.error == KDB_ERRC::OK) << c.file;
        EXPECT_EQ(ec, c.error == KDB_ERRC::OK ? std::error_code() : make_error_code(c.error)) << c.file;
        EXPECT_EQ(members.size(), c.error == KDB_ERRC::OK ? 1u : 0u) << c.file;
        if (c.error != KDB_ERRC::OK)
        {
            // Each refusal names the archive in quotes; the rest of the text is compared only
            // where the row gives it.
            EXPECT_NE(why.find("\"" + path + "\""), std::string::npos) << why;
        }
        if (!c.why.empty())
        {
            EXPECT_EQ(why, "\"" + path + "\"" + c.why);
        }
    }
}
