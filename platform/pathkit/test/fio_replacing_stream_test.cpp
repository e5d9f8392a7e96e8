#include <cerrno>
#include <filesystem>
#include <functional>
#include <utility>
#include <vector>
#include <string>

#include <gtest/gtest.h>

#include "kvtest.h"
#include "pathkit/fio_stream.h"
#include "pathkit/pathkit.h"

namespace fs = std::filesystem;

TEST(FioReplacingStream, CommitReplacesDiscardKeepsTheOldFile)
{
    kvtest::TEMP_DIR dir;
    const std::string path = (dir.path() / "out.txt").string();
    kvtest::write_file(path, "old\n");
    {
        FIO_REPLACING_OFSTREAM out;
        out.open_replacing(path);
        ASSERT_TRUE(out.good());
        out << "new\n";
        // Until the commit readers see the old file.
        EXPECT_EQ(kvtest::read_file(path), "old\n");
        EXPECT_TRUE(out.commit());
    }
    EXPECT_EQ(kvtest::read_file(path), "new\n");
    EXPECT_EQ(kvtest::folder_entries(dir.path()), std::vector<std::string>{"out.txt"});
    {
        FIO_REPLACING_OFSTREAM out;
        out.open_replacing(path);
        out << "dropped\n";
    }
    EXPECT_EQ(kvtest::read_file(path), "new\n");
    EXPECT_EQ(kvtest::folder_entries(dir.path()), std::vector<std::string>{"out.txt"});
}

TEST(FioReplacingStream, ALargeFileIsReplacedWholeAtTheCommit)
{
    // Pieces larger than the stream's buffer go straight to the file.
    kvtest::TEMP_DIR dir;
    const std::string path = (dir.path() / "large.txt").string();
    for (char fill : {'a', 'b', 'c'})
    {
        const std::string text(size_t{1} << 20, fill);
        FIO_REPLACING_OFSTREAM out;
        out.open_replacing(path);
        out << text;
        ASSERT_TRUE(out.commit());
        EXPECT_EQ(kvtest::read_file(path), text);
        EXPECT_EQ(kvtest::folder_entries(dir.path()), std::vector<std::string>{"large.txt"});
    }
}

TEST(FioReplacingStream, AFailedOpenCommitsNothing)
{
    kvtest::TEMP_DIR dir;
    kvtest::write_file(dir.path() / "plain", "x");
    FIO_REPLACING_OFSTREAM out;
    out.open_replacing((dir.path() / "plain" / "out.txt").string());
    EXPECT_TRUE(out.fail());
    out << "lost\n";
    EXPECT_FALSE(out.commit());
    FIO_REPLACING_OFSTREAM never_opened;
    EXPECT_FALSE(never_opened.commit());
}

TEST(FioReplacingFile, TemporaryNamesAreUniqueAndNoPlantedLinkIsFollowed)
{
    kvtest::TEMP_DIR dir;
    const fs::path target = dir.path() / "sample.sof";
    const fs::path victim = dir.path() / "victim.txt";
    kvtest::write_file(victim, "keep\n");
    // Links at the names a fixed-name writer would use.
    for (const char *planted : {"sample.sof.tmp", ".tmp.sample.sof", "sample.sof~"})
        fs::create_symlink(victim, dir.path() / planted);

    FIO_REPLACING_FILE first;
    FIO_REPLACING_FILE second;
    ASSERT_TRUE(first.open(target.string()));
    ASSERT_TRUE(second.open(target.string()));
    EXPECT_NE(first.temp_path(), second.temp_path());
    EXPECT_EQ(fs::path(first.temp_path()).parent_path(), dir.path());
    EXPECT_TRUE(first.write("one\n"));
    EXPECT_TRUE(second.write("two\n"));
    EXPECT_TRUE(first.commit());
    EXPECT_TRUE(second.commit());
    EXPECT_EQ(kvtest::read_file(target), "two\n");
    EXPECT_EQ(kvtest::read_file(victim), "keep\n");
    EXPECT_EQ(kvtest::folder_entries(dir.path()),
              (std::vector<std::string>{".tmp.sample.sof", "sample.sof", "sample.sof.tmp", "sample.sof~", "victim.txt"}));
}

TEST(FioReplacingFile, AFailedWriteKeepsTheOldFileAndLeavesNothing)
{
    // Each writer form, on a write the file system refuses (as a full disk
    // does): false, the errno kept, the old file as it was, no temporary.
    kvtest::TEMP_DIR dir;
    const fs::path target = dir.path() / "out.rpt";
    const std::string large(size_t{256} << 10, 'x');
    const std::vector<std::pair<const char *, std::function<bool(int &)>>> writers = {
        {"one call", [&](int &error) { return fio_write_file_replacing(FIO_PATH(target), large, &error); }},
        {"file",
         [&](int &error) {
             FIO_REPLACING_FILE file;
             const bool ok = file.open(target.string()) && file.write(large) && file.commit();
             error = file.error();
             if (!ok)
             {
                 EXPECT_NE(file.error_text().find(target.string()), std::string::npos);
             }
             return ok;
         }},
        {"stream",
         [&](int &error) {
             FIO_REPLACING_OFSTREAM out;
             out.open_replacing(target.string());
             out << large;
             const bool ok = out.commit();
             error = out.file().error();
             return ok;
         }},
    };
    for (const auto &[name, write] : writers)
    {
        SCOPED_TRACE(name);
        kvtest::write_file(target, "old\n");
        int error = 0;
        bool ok = true;
        {
            kvtest::SCOPED_FILE_SIZE_LIMIT limit(4096);
            ok = write(error);
        }
        EXPECT_FALSE(ok);
        EXPECT_EQ(error, EFBIG);
        EXPECT_EQ(kvtest::read_file(target), "old\n");
        EXPECT_EQ(kvtest::folder_entries(dir.path()), std::vector<std::string>{"out.rpt"});
        // Without the limit the same write succeeds.
        EXPECT_TRUE(write(error));
        EXPECT_EQ(kvtest::read_file(target), large);
    }
}
