// Every writer of the library's files writes a file whole or not at all: a
// write that fails (a full disk, or no folder where one should be) fails its
// step with an error or debug line naming the file, and an older file of the
// name stays as it was, with no temporary file left beside it.
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "khd_database_load_fixture.h"
#include "khd_debug_sys.h"
#include "khd_obf_file.h"
#include "khd_root_fixture.h"
#include "khd_test_sys.h"
#include "kvtest.h"
#include "noticeboard/noticeboard.h"
#include "switchreader/switchreader.h"
#include "templatekit/templatekit.h"

namespace
{
namespace fs = std::filesystem;

std::string gunzip(const fs::path &file)
{
    KTL_ZIFSTREAM in(file.string());
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

const std::string k_long_text(4096, 'x');
} // namespace

// The one writer of the debug dumps.
TEST(KhdFailedWrites, ADebugDumpIsWrittenWholeOrLeavesTheOlderFile)
{
    struct CASE
    {
        const char *what;
        std::string name;
        bool gzip;
        std::function<void(std::ostream &)> text;
        unsigned long long limit; // 0: none
        bool written;
        // The debug line; "<file>" stands for the file's full path.
        std::string line;
    };
    const auto long_text = [](std::ostream &out) { out << k_long_text; };
    const CASE cases[] = {
        {"gzip dump", "dump.gz", true, long_text, 0, true, ""},
        {"plain dump", "dump.txt", false, long_text, 0, true, ""},
        {"full disk", "dump.gz", true, long_text, 16, false, "KHD cannot write debug file <file>: File too large"},
        {"full disk, plain", "dump.txt", false, long_text, 100, false,
         "KHD cannot write debug file <file>: File too large"},
        {"text that cannot be made", "dump.txt", false,
         [](std::ostream &out) {
             out << "half";
             throw std::runtime_error("not UTF-8");
         },
         0, false, "KHD cannot write debug file \"dump.txt\": not UTF-8"},
        {"a name outside the folder", "../dump.txt", false, long_text, 0, false,
         "KHD refuses to write debug file \"../dump.txt\" outside the current folder"},
    };
    for (const CASE &c : cases)
    {
        SCOPED_TRACE(c.what);
        kvtest::IN_TEMP_DIR cwd;
        const fs::path file = cwd.path() / fs::path(c.name).filename();
        kvtest::write_file(file, "older");
        msg_clear_recorded();
        bool written = false;
        {
            std::unique_ptr<kvtest::SCOPED_FILE_SIZE_LIMIT> limit;
            if (c.limit != 0)
                limit = std::make_unique<kvtest::SCOPED_FILE_SIZE_LIMIT>(c.limit);
            written = khd_write_debug_file(c.name, c.gzip, c.text);
        }
        EXPECT_EQ(written, c.written);
        EXPECT_EQ(kvtest::folder_entries(cwd.path()), std::vector<std::string>{file.filename().string()})
            << "no temporary file is left";
        if (c.written)
        {
            EXPECT_EQ(c.gzip ? gunzip(file) : kvtest::read_file(file), k_long_text);
            EXPECT_EQ(kvtest::read_file(file).substr(0, 2) == "\x1f\x8b", c.gzip) << "a real gzip file";
            EXPECT_EQ(kvtest::debug_lines("KHD"), std::vector<std::string>{});
            continue;
        }
        EXPECT_EQ(kvtest::read_file(file), "older");
        std::string line = c.line;
        if (const size_t at = line.find("<file>"); at != std::string::npos)
            line.replace(at, 6, fs::absolute(c.name).lexically_normal().string());
        EXPECT_EQ(kvtest::debug_lines("KHD"), std::vector<std::string>{line});
    }
}

// The name-obfuscation map: a map not written whole posts the error naming
// it, and the map of an earlier export stays.
TEST(KhdFailedWrites, TheObfuscationMapIsWrittenWholeOrLeavesTheOlderMap)
{
    kvtest::IN_TEMP_DIR cwd;
    cfg_set_on("mcp_dcp_dump_obfuscation_file");
    KHD_OBF_FILE::reset_switch_for_testing();
    const fs::path map = cwd.path() / "root_partition_obfmap.txt";
    struct CASE
    {
        const char *what;
        unsigned long long limit; // 0: none
        bool written;
    };
    for (const CASE &c : {CASE{"written", 0, true}, CASE{"full disk", 200, false}})
    {
        SCOPED_TRACE(c.what);
        kvtest::write_file(map, "older");
        msg_clear_recorded();
        bool closed = false;
        {
            std::unique_ptr<kvtest::SCOPED_FILE_SIZE_LIMIT> limit;
            if (c.limit != 0)
                limit = std::make_unique<kvtest::SCOPED_FILE_SIZE_LIMIT>(c.limit);
            KHD_OBF_FILE file(cwd.path().string(), true);
            ASSERT_TRUE(file.open());
            for (int i = 0; i < 100; ++i)
                file.write_entry("top|a|n" + std::to_string(i), "n" + std::to_string(i), "__N" + std::to_string(i),
                                 false);
            closed = file.close();
        }
        EXPECT_EQ(closed, c.written);
        EXPECT_EQ(kvtest::folder_entries(cwd.path()), std::vector<std::string>{map.filename().string()});
        if (c.written)
        {
            EXPECT_EQ(kvtest::read_file(map).find("N , top|a , n99 , __N99\n") != std::string::npos, true);
            EXPECT_EQ(kvtest::posted_lines(), std::vector<std::string>{});
            continue;
        }
        EXPECT_EQ(kvtest::read_file(map), "older");
        EXPECT_EQ(kvtest::posted_lines(),
                  std::vector<std::string>{error_line(21905, "The Tavrin Korvane software is unable to write the file \"" +
                                                                 map.string() + "\": File too large.")});
    }
    cfg_clear_all_values();
    KHD_OBF_FILE::reset_switch_for_testing();
}

// The design fixtures' project and settings files: an older file stays when
// the new one cannot be written, and no temporary file is left.
TEST(KhdFailedWrites, FixtureProjectFilesAreWrittenWholeOrLeaveTheOlderFile)
{
    struct CASE
    {
        const char *what;
        const char *file;
        std::function<bool()> write;
    };
    const std::string big(4096, 'a');
    const CASE cases[] = {
        {"project file", "proj.kpf",
         [&big] {
             return KHD_TEST::create_kpf("proj", {KHD_TEST::REVISION_INFO{big, ""}});
         }},
        {"settings file", "rev.v2.ksf", [&big] { return KHD_TEST::create_ksf("rev.v2", big); }},
    };
    for (const CASE &c : cases)
    {
        SCOPED_TRACE(c.what);
        kvtest::IN_TEMP_DIR cwd;
        kvtest::write_file(cwd.path() / c.file, "older");
        {
            kvtest::SCOPED_FILE_SIZE_LIMIT limit(100);
            EXPECT_FALSE(c.write());
        }
        EXPECT_EQ(kvtest::read_file(cwd.path() / c.file), "older");
        EXPECT_EQ(kvtest::folder_entries(cwd.path()), std::vector<std::string>{c.file});
        EXPECT_TRUE(c.write());
        EXPECT_NE(kvtest::read_file(cwd.path() / c.file), "older");
    }
}

// A commit whose partition states cannot be written fails, and its error
// names each stored file that could not be written, and why; the snapshot
// stays unstored.
TEST(KhdFailedWrites, ACommitThatCannotWriteAStateNamesTheFile)
{
    kvfixtures::STORED_DESIGN layout;
    layout.partitions = 2;
    layout.atoms = 2000;
    layout.typed_atoms = true;
    layout.snapshots = {"synthesized"};
    KHD_STORED_DESIGN_FIXTURE f(layout);
    ASSERT_TRUE(f.load(KHD_SNAPSHOT::SYNTHESIZED));
    f.db().set_current_snapshot(KHD_SNAPSHOT::PLACED, false, false);
    msg_clear_recorded();
    {
        kvtest::SCOPED_FILE_SIZE_LIMIT limit(4096);
        EXPECT_FALSE(f.db().commit_design(false));
    }
    const std::vector<std::string> errors = kvtest::posted_error_lines();
    ASSERT_FALSE(errors.empty());
    const std::string head = "Error (21905): The Tavrin Korvane software is unable to write the file \"";
    const std::string tail = "\": File too large.";
    for (const std::string &line : errors)
    {
        ASSERT_EQ(line.rfind(head, 0), 0u) << line;
        ASSERT_EQ(line.substr(line.size() - tail.size()), tail) << line;
        const fs::path file = line.substr(head.size(), line.size() - head.size() - tail.size());
        EXPECT_EQ(file.parent_path().parent_path().filename(), "placed") << line;
        EXPECT_FALSE(fs::exists(file)) << line;
    }
    EXPECT_FALSE(f.kdb().state_exists(f.state_path("part_1", "placed")));
}
