/*
 * Tests the decision made before a partition file is imported, from the file's contents and the
 * preservation settings around its target. ARCHIVES produces the files: real exports at a chosen
 * snapshot, or containers with chosen member paths. IMPORT_DESIGN supplies a project with a
 * partition and its child, can store a preserved state in the project's database, and passes the
 * question on through check(). Each case then compares the answer with the messages posted.
 */
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "khd_check_design_fixture.h"
#include "khd_database.h"
#include "modelstore/kdb_container.h"
#include "modelstore/modelstore.h"

namespace
{
using A = kvtest::KSF_ASSIGNMENT;
namespace fs = std::filesystem;

// Partition database files in a temporary folder.
struct ARCHIVES
{
    // A partition exported at the snapshot, as the export writes it.
    std::string partition_at(const std::string &snapshot)
    {
        // Exports a state with one small model into a folder named after the snapshot, then moves
        // the result to a file such as synthesized.kdb. The move matters because the expected
        // messages quote that file name. This form of fs::rename throws on failure, so a returned
        // path always has a file behind it.
        KDB_SERVICE kdb("archives", (dir.path() / "kdb").string(), false);
        KDB_BASIC_STATE state;
        auto *model = new KDB_OPAQUE_MODEL("names_bytes");
        model->set_bytes("names");
        state.put_model(model, "names");
        const KDB_PATH target("/_null/_null/_kdb_root/1.0/" + snapshot + "/1");
        const std::string folder = (dir.path() / snapshot).string();
        EXPECT_TRUE(state.export_models(&kdb, target, folder, false));
        const std::string file = (dir.path() / (snapshot + ".kdb")).string();
        fs::rename(kdb_export_file_path(folder, target), file);
        return file;
    }
    std::string with_members(const std::string &name, const std::vector<std::string> &paths)
    {
        // Each member gets the same one-letter content, so files made here differ in their member
        // paths alone, and those paths are what must set a whole design apart from the old format.
        std::vector<KDB_CONTAINER_MEMBER> members;
        for (const std::string &p : paths)
            members.push_back({p, "x"});
        const std::string file = (dir.path() / name).string();
        std::error_code ec;
        EXPECT_TRUE(kdb_write_container(file, members, ec));
        return file;
    }
    kvtest::TEMP_DIR dir;
};

struct IMPORT_DESIGN : KHD_CHECK_DESIGN_FIXTURE
{
    explicit IMPORT_DESIGN(const std::vector<A> &extra) : KHD_CHECK_DESIGN_FIXTURE("Drovenal", with_partitions(extra))
    {
    }
    // Being static, this can run in the constructor's initialiser list, before the base class and
    // the object itself exist.
    static std::vector<A> with_partitions(const std::vector<A> &extra)
    {
        std::vector<A> all = {{"PARTITION", "pa", "top|a"}, {"PARTITION", "pc", "top|a|c"}};
        all.insert(all.end(), extra.begin(), extra.end());
        return all;
    }
    // The partition's preserved state, stored in the project's database.
    void store_preserved(const std::string &partition, const std::string &snapshot)
    {
        // Puts the partition's name and snapshot into the design's path and saves an empty state
        // there. The state's presence is what counts: with "final" preserved and nothing stored, a
        // synthesized file is imported; once a state is stored, the file is passed over with a
        // warning.
        KDB_SERVICE &kdb = design->get_kdb_service();
        KDB_PATH path(kdb.get_vlnv(""));
        path.set(KDB_PATH::NAME, partition);
        path.set_snapshot(snapshot);
        path = kdb.complete_path(path, 5);
        KDB_BASIC_STATE state;
        ASSERT_TRUE(state.save(&kdb, path));
    }
    // The answer has three values: true to import the file, false to keep the preserved partition
    // instead, and nullopt when the import is refused or the file cannot be read.
    std::optional<bool> check(const std::string &name, const std::string &hpath, const std::string &file)
    {
        return design->get_db_utils().check_ip_before_import(name, hpath, file);
    }
};

TEST(KhdImportCheck, OnlyReadablePartitionArchivesAtOrAfterSynthesizedAreImported)
{
    ARCHIVES archives;
    const std::string synthesized = archives.partition_at("synthesized");
    const std::string wysiwyg = archives.partition_at("wysiwyg");
    const std::string design = archives.with_members("design.kdb", {"user/top/top/1.0/final/1/state.hdr"});
    const std::string old_format = archives.with_members(
        "old.kdb", {"_null/_null/_kdb_root/1.0/final/1/state.hdr", "_null/_null/_kdb_root/1.0/final/1/1.names.hdbx"});
    // Half of a valid file stands for an interrupted copy: the file exists but cannot be read as
    // an archive.
    const std::string cut = (archives.dir.path() / "cut.kdb").string();
    const std::string bytes = kvtest::read_file(synthesized);
    kvtest::write_file(cut, bytes.substr(0, bytes.size() / 2));

    struct CASE
    {
        const char *what;
        std::string file;
        std::optional<bool> answer;
        std::vector<std::string> posted;
    };
    const std::vector<CASE> cases = {
        {"a synthesized partition", synthesized, true, {}},
        {"a cut file", cut, std::nullopt, {}},
        {"no file", (archives.dir.path() / "none.kdb").string(), std::nullopt, {}},
        {"a whole design",
         design,
         std::nullopt,
         {msg_format_line(MSG_POST_TYPE_ERROR, 18633,
                          "The Korvane Database File \"design.kdb\" contains a full design and cannot be imported "
                          "with the import_block command, or as a KDB File Partition assignment.")}},
        {"the backward-compatible format",
         old_format,
         std::nullopt,
         {msg_format_line(MSG_POST_TYPE_ERROR, 20065,
                          "Partition Database File 'old.kdb' is not compatible with the current software version. "
                          "Use 'korvane_cdb --convert_partition' command to convert it for reuse.")}},
        {"before synthesis",
         wysiwyg,
         std::nullopt,
         {msg_format_line(MSG_POST_TYPE_ERROR, 19935,
                          "Partition Database File 'wysiwyg.kdb' was exported at a pre-synthesized snapshot "
                          "'wysiwyg'.")}},
    };
    for (const CASE &c : cases)
    {
        SCOPED_TRACE(c.what);
        IMPORT_DESIGN f({});
        EXPECT_EQ(f.check("pa", "top|a", c.file), c.answer);
        EXPECT_EQ(kvtest::posted_lines(), c.posted);
        // A cut file and a missing one post no message, so this debug line is the sole trace of
        // the reason. The refused files that could be read must not leave it. Building a
        // std::string makes the comparison go by text and not by pointer.
        EXPECT_EQ(kvtest::has_debug_line("KHD", "An error occurs when reading content of kdb_file"),
                  c.file == cut || c.what == std::string("no file"));
    }
}

TEST(KhdImportCheck, APreservedPartitionDecidesAgainstItsFile)
{
    ARCHIVES archives;
    const std::string synthesized = archives.partition_at("synthesized");
    const std::string final_file = archives.partition_at("final");
    auto preserve_text = [](const std::string &file, const std::string &file_snapshot, const std::string &preserved) {
        return "Partition 'pa' is assigned to a Partition Database File '" + file + "' that was exported at the '" +
               file_snapshot + "' snapshot. This partition also has a preservation setting of '" + preserved + "'.";
    };
    struct CASE
    {
        const char *what;
        std::string preserve;
        std::string on_disk;
        std::string file;
        std::optional<bool> answer;
        std::vector<std::string> heads;
    };
    // The preserved snapshot is compared with the file's. Final against a synthesized file keeps
    // the stored partition, but without a stored state the file is imported. Synthesized against a
    // final or a synthesized file is an error, so an equal snapshot does not count as later.
    // "placed" is refused as a preservation value whatever the file holds.
    const std::vector<CASE> cases = {
        {"kept at a later preserved snapshot", "final", "final", synthesized, false, {"Warning (19937)"}},
        {"the preserved state not stored", "final", "", synthesized, true, {}},
        {"an earlier preserved snapshot", "synthesized", "synthesized", final_file, std::nullopt, {"Error (19936)"}},
        {"the same snapshot", "synthesized", "synthesized", synthesized, std::nullopt, {"Error (19936)"}},
        {"an invalid preserved snapshot", "placed", "placed", synthesized, std::nullopt, {"Error (16167)"}},
    };
    for (const CASE &c : cases)
    {
        SCOPED_TRACE(c.what);
        IMPORT_DESIGN f({{"PRESERVE", c.preserve, "top|a"}});
        if (!c.on_disk.empty())
            f.store_preserved("pa", c.on_disk);
        EXPECT_EQ(f.check("pa", "top|a", c.file), c.answer);
        EXPECT_EQ(posted_heads(), c.heads);
    }
    {
        IMPORT_DESIGN f({{"PRESERVE", "final", "top|a"}});
        f.store_preserved("pa", "final");
        EXPECT_EQ(f.check("pa", "top|a", synthesized), false);
        const std::vector<std::string> posted = kvtest::posted_lines();
        ASSERT_EQ(posted.size(), 1u);
        // With a start position of 0, rfind can match only at the beginning, so this tests the
        // prefix and leaves the rest of the warning open.
        EXPECT_EQ(posted[0].rfind("Warning (19937): " + preserve_text("synthesized.kdb", "synthesized", "final"), 0),
                  0u)
            << posted[0];
    }
    {
        IMPORT_DESIGN f({{"PRESERVE", "synthesized", "top|a"}});
        f.store_preserved("pa", "synthesized");
        EXPECT_EQ(f.check("pa", "top|a", final_file), std::nullopt);
        EXPECT_EQ(kvtest::posted_lines(),
                  std::vector<std::string>{msg_format_line(
                      MSG_POST_TYPE_ERROR, 19936,
                      preserve_text("final.kdb", "final", "synthesized") +
                          " The preservation setting must be removed or changed to a snapshot later than 'final'.")});
    }
    {
        // A preserved ancestor refuses the import before the file is opened.
        IMPORT_DESIGN f({{"PRESERVE", "final", "top|a"}});
        // The file does not exist, so reading it would leave the debug line checked below; its
        // absence shows that the refusal came first.
        EXPECT_EQ(f.check("pc", "top|a|c", (archives.dir.path() / "none.kdb").string()), std::nullopt);
        EXPECT_EQ(posted_heads(), std::vector<std::string>{"Error (19934)"});
        EXPECT_FALSE(kvtest::has_debug_line("KHD", "An error occurs when reading content of kdb_file"));
    }
}
} // namespace
