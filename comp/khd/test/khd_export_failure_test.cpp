// Exports that cannot be written: the error names the folder that could not
// be made or the file that could not be written, with the reason, and the
// export folder is left as it was found.
#include <filesystem>
#include <algorithm>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <unistd.h>

#include "khd_database.h"
#include "khd_database_load_fixture.h"
#include "khd_design_sys.h"
#include "khd_export_import.h"
#include "instancetree/instancetree.h"
#include "khd_msg.h"
#include "kvtest.h"
#include "modelstore/modelstore.h"
#include "noticeboard/noticeboard.h"
#include "reportstore/reportstore.h"
#include "synthnetlist/synthnetlist.h"

namespace fs = std::filesystem;

namespace
{
// Every entry below a folder (links not followed) with a regular file's
// bytes, so that any change or leftover shows.
std::map<std::string, std::string> tree_of(const fs::path &folder)
{
    std::map<std::string, std::string> tree;
    for (const auto &e : fs::recursive_directory_iterator(folder))
        tree[fs::relative(e.path(), folder).generic_string()] =
            e.is_regular_file() && !e.is_symlink() ? kvtest::read_file(e.path()) : std::string("<folder>");
    return tree;
}

// A loaded stored design of a top partition and two children, whose
// revision has stored its flow report.
struct EXPORT_FIXTURE
{
    EXPORT_FIXTURE() : f(layout())
    {
        f.kdb().register_model_handler(std::make_unique<CDB_SIN_CACHE_MODEL_HANDLER>());
        EXPECT_TRUE(f.load(KHD_SNAPSHOT::FINALIZED)) << testing::PrintToString(kvtest::posted_lines());
        RDB_REPORT::new_report("top", RDB_REPORT_TYPE{1, 0});
        EXPECT_TRUE(RDB_REPORT::store_report_model(f.kdb(), "top", RDB_REPORT_TYPE{1, 0}));
        msg_clear_recorded();
    }
    ~EXPORT_FIXTURE() { RDB_REPORT::free_all_reports(); }
    static kvfixtures::STORED_DESIGN layout()
    {
        kvfixtures::STORED_DESIGN layout;
        layout.partitions = 3;
        return layout;
    }
    kvtest::TEMP_DIR dir;
    KHD_STORED_DESIGN_FIXTURE f;
};

// A names handler whose write fails with an exception, as a store that runs
// out of memory would.
class THROWING_NAMES_HANDLER : public HDB_MODEL_HANDLER
{
public:
    bool write_model_to_file(KDB_MODEL *, const KDB_FILE &, bool) override
    {
        throw std::runtime_error("names cannot be written");
    }
};

using EXPORT_CALL = std::function<bool(EXPORT_FIXTURE &, const std::string &, std::list<FIO_PATH> &)>;

const std::vector<std::pair<std::string, EXPORT_CALL>> &export_calls()
{
    static const std::vector<std::pair<std::string, EXPORT_CALL>> calls = {
        {"block",
         [](EXPORT_FIXTURE &x, const std::string &out, std::list<FIO_PATH> &written) {
             return KHD_EXPORT_IMPORT::export_block(*x.f.design, out, written, "part_1",
                                                    KDB_VLNV("_null", "_null", "_kdb_root", "1.0"), {});
         }},
        {"design",
         [](EXPORT_FIXTURE &x, const std::string &out, std::list<FIO_PATH> &written) {
             return x.f.design->get_db_utils().export_design(out, false, written, false, {}, "");
         }},
    };
    return calls;
}
} // namespace

TEST(KhdExportFailure, TheFolderIsNamedAndLeftAsItWas)
{
    // What the error names.
    enum NAMED
    {
        FOLDER,     // the export folder, which could not be made
        FIRST_FILE, // the export's first file, below the folder
        THROWN,     // the export folder, with the exception's text
    };
    struct CASE
    {
        std::string label;
        std::string out;               // below the test's folder
        unsigned long long file_limit; // bytes a written file may reach; 0: no limit
        bool older_export;             // an export written there before
        bool throwing_store;           // the names model's write throws
        NAMED named;
        bool planted_link = false; // "planted" is another user's link to a folder of the user's
    };
    const std::vector<CASE> cases = {
        {"a file where the folder should be", "blocked", 0, false, false, FOLDER},
        {"a file on the way to the folder", "blocked/out", 0, false, false, FOLDER},
        {"a full disk, the folder new", "new/out", 1, false, false, FIRST_FILE},
        {"a full disk, an older export there", "old", 1, true, false, FIRST_FILE},
        {"an exception while writing", "thrown/out", 0, false, true, THROWN},
        {"another user's link on the way to the folder", "planted/out", 0, false, false, FOLDER, true},
    };
    for (const auto &[call_name, call] : export_calls())
    {
        for (const CASE &c : cases)
        {
            if (c.planted_link && !kvtest::can_make_other_users_files())
            {
                kvtest::skip_part(call_name + ": " + c.label, "a link of another user needs root to make it");
                continue;
            }
            EXPORT_FIXTURE x;
            // The export's first file, as a written export lists it.
            std::string first_file;
            {
                std::list<FIO_PATH> probe;
                ASSERT_TRUE(call(x, (x.dir.path() / "probe").string(), probe));
                first_file = fs::relative(probe.front().fullpath(), x.dir.path() / "probe").string();
                fs::remove_all(x.dir.path() / "probe");
                msg_clear_recorded();
            }
            kvtest::write_file(x.dir.path() / "blocked", "a file");
            std::vector<std::string> posted;
            if (c.planted_link)
            {
                const fs::path link = x.dir.path() / "planted";
                fs::create_directories(x.dir.path() / "elsewhere");
                fs::create_symlink(x.dir.path() / "elsewhere", link);
                ASSERT_EQ(::lchown(link.c_str(), 4242, 4242), 0);
                posted.push_back("  " + msg_format_line(MSG_POST_TYPE_INFO, 20186,
                                                        "The link \"" + link.string() +
                                                            "\" belongs to another user (uid 4242)."));
            }
            const std::string out = (x.dir.path() / c.out).string();
            std::list<FIO_PATH> written;
            if (c.older_export)
            {
                ASSERT_TRUE(call(x, out, written)) << testing::PrintToString(kvtest::posted_lines());
                ASSERT_FALSE(written.empty());
                written.clear();
                msg_clear_recorded();
            }
            const std::map<std::string, std::string> before = tree_of(x.dir.path());
            bool ok = true;
            {
                std::unique_ptr<kvtest::SCOPED_FILE_SIZE_LIMIT> limit;
                if (c.file_limit != 0)
                    limit = std::make_unique<kvtest::SCOPED_FILE_SIZE_LIMIT>(c.file_limit);
                if (c.throwing_store)
                    x.f.kdb().register_model_handler(std::make_unique<THROWING_NAMES_HANDLER>());
                EXPECT_NO_THROW(ok = call(x, out, written));
                x.f.kdb().register_model_handler(std::make_unique<HDB_MODEL_HANDLER>());
            }
            const std::string label = call_name + ": " + c.label;
            EXPECT_FALSE(ok) << label;
            const std::string error =
                c.named == FOLDER
                    ? msg_format_line(MSG_POST_TYPE_ERROR, 20692,
                                      "The Tavrin Korvane software is unable to create the directory \"" + out + "\".")
                    : msg_format_line(MSG_POST_TYPE_ERROR, 21905,
                                      "The Tavrin Korvane software is unable to write the file \"" +
                                          (c.named == FIRST_FILE ? out + "/" + first_file + "\": File too large."
                                                                 : out + "\": names cannot be written."));
            posted.insert(posted.begin(), error);
            EXPECT_EQ(kvtest::posted_lines_with_subs(), posted) << label;
            EXPECT_TRUE(written.empty()) << label;
            EXPECT_EQ(tree_of(x.dir.path()), before) << label;
        }
    }
}

// A write that fails in an export folder that exists: the error names the
// file that could not be written, below the export folder, and the system's
// reason; never the folder as one that could not be made. The tests'
// failed-write set-up at the export's first file: a full disk, or a folder at
// its name that the file cannot be moved over.
TEST(KhdExportFailure, AFailedWriteNamesItsFileAndReason)
{
    const kvtest::WRITE_FAILURE_KIND kinds[] = {kvtest::WRITE_FAILURE_KIND::FULL_DISK,
                                                kvtest::WRITE_FAILURE_KIND::FOLDER};
    for (const auto &[call_name, call] : export_calls())
    {
        for (const kvtest::WRITE_FAILURE_KIND kind : kinds)
        {
            const std::string label = call_name + ": " + kvtest::FAILED_WRITE::name(kind);
            EXPORT_FIXTURE x;
            const fs::path out = x.dir.path() / "out";
            std::list<FIO_PATH> written;
            ASSERT_TRUE(call(x, out.string(), written)) << label;
            const fs::path file = written.front().fullpath();
            fs::remove(file);
            written.clear();
            msg_clear_recorded();
            bool ok = true;
            std::string reason;
            {
                kvtest::FAILED_WRITE failure(kind, file);
                reason = failure.reason();
                EXPECT_NO_THROW(ok = call(x, out.string(), written)) << label;
            }
            EXPECT_FALSE(ok) << label;
            EXPECT_EQ(kvtest::posted_lines_with_subs(),
                      std::vector<std::string>{msg_format_line(MSG_POST_TYPE_ERROR, 21905,
                                                               "The Tavrin Korvane software is unable to write the "
                                                               "file \"" +
                                                                   file.string() + "\": " + reason + ".")})
                << label;
            EXPECT_TRUE(written.empty()) << label;
        }
    }
}

TEST(KhdExportFailure, AWrittenExportTakesThePlaceOfTheOlderOne)
{
    for (const auto &[call_name, call] : export_calls())
    {
        EXPORT_FIXTURE x;
        const fs::path out = x.dir.path() / "out";
        std::list<FIO_PATH> first;
        ASSERT_TRUE(call(x, out.string(), first)) << call_name;
        ASSERT_FALSE(first.empty());
        // An older export's file at a place this one writes, and a file of
        // the user's beside them.
        const fs::path older = first.front().fullpath();
        kvtest::write_file(older, "older");
        kvtest::write_file(out / "notes.txt", "mine");
        std::list<FIO_PATH> second;
        ASSERT_TRUE(call(x, out.string(), second)) << call_name;
        EXPECT_EQ(second, first) << call_name;
        EXPECT_NE(kvtest::read_file(older), "older") << call_name;
        EXPECT_EQ(kvtest::read_file(out / "notes.txt"), "mine") << call_name;
        // On disk: what is listed and the user's file; no staging folder.
        std::vector<std::string> expected{"notes.txt"};
        for (const FIO_PATH &p : second)
            expected.push_back(fs::relative(fs::path(p.fullpath()), out).generic_string());
        std::sort(expected.begin(), expected.end());
        expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
        std::vector<std::string> files;
        for (const auto &[name, bytes] : tree_of(out))
            if (bytes != "<folder>")
                files.push_back(name);
        EXPECT_EQ(files, expected) << call_name;
    }
}
