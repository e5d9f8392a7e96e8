#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "kvtest.h"
#include "pathkit/fio_stream.h"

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
    EXPECT_FALSE(fs::exists(path + ".tmp"));
    {
        FIO_REPLACING_OFSTREAM out;
        out.open_replacing(path);
        out << "dropped\n";
    }
    EXPECT_EQ(kvtest::read_file(path), "new\n");
    EXPECT_FALSE(fs::exists(path + ".tmp"));
}

TEST(FioReplacingStream, ALargeFileIsReplacedWholeAtTheCommit)
{
    // A file large enough that its blocks are freed off the committing
    // thread: the new one is in place when the commit returns, each time.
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
        EXPECT_FALSE(fs::exists(path + ".tmp"));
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

TEST(FioRenameReplacing, LeavesTheNamesAsARenameDoes)
{
    // Each case: the target before the rename, and what must hold after it
    // beside the new text at the target and no file left at the source.
    kvtest::TEMP_DIR dir;
    const fs::path from = dir.path() / "new.tmp";
    const fs::path to = dir.path() / "report.txt";
    const std::string large(size_t{512} << 10, 'o');
    for (const std::string &old_text : {std::string(), std::string("old\n"), large})
    {
        SCOPED_TRACE(old_text.size());
        // A missing target, a small and a large earlier file.
        fs::remove(to);
        if (!old_text.empty())
            kvtest::write_file(to, old_text);
        kvtest::write_file(from, "new\n");
        std::error_code ec;
        fio_rename_replacing(from, to, ec);
        EXPECT_FALSE(ec);
        EXPECT_EQ(kvtest::read_file(to), "new\n");
        EXPECT_FALSE(fs::exists(from));
    }
    {
        // A second name of the earlier file keeps it.
        const fs::path other = dir.path() / "other.txt";
        kvtest::write_file(to, large);
        fs::create_hard_link(to, other);
        kvtest::write_file(from, "new\n");
        std::error_code ec;
        fio_rename_replacing(from, to, ec);
        EXPECT_FALSE(ec);
        EXPECT_EQ(kvtest::read_file(to), "new\n");
        EXPECT_EQ(kvtest::read_file(other), large);
        EXPECT_FALSE(fs::exists(from));
        // One name given twice, and two names of one file: left as a
        // rename leaves them.
        fio_rename_replacing(other, other, ec);
        EXPECT_FALSE(ec);
        EXPECT_EQ(kvtest::read_file(other), large);
        fs::create_hard_link(to, from);
        fio_rename_replacing(from, to, ec);
        EXPECT_FALSE(ec);
        EXPECT_EQ(kvtest::read_file(to), "new\n");
        EXPECT_EQ(kvtest::read_file(from), "new\n");
        fs::remove(from);
    }
    {
        // A link at the target is replaced, the file it names left alone.
        const fs::path linked = dir.path() / "linked.txt";
        kvtest::write_file(linked, large);
        fs::remove(to);
        fs::create_symlink(linked, to);
        kvtest::write_file(from, "new\n");
        std::error_code ec;
        fio_rename_replacing(from, to, ec);
        EXPECT_FALSE(ec);
        EXPECT_FALSE(fs::is_symlink(to));
        EXPECT_EQ(kvtest::read_file(to), "new\n");
        EXPECT_EQ(kvtest::read_file(linked), large);
        EXPECT_FALSE(fs::exists(from));
    }
    {
        // A missing source fails and leaves the target.
        std::error_code ec;
        fio_rename_replacing(dir.path() / "missing", to, ec);
        EXPECT_TRUE(ec);
        EXPECT_EQ(kvtest::read_file(to), "new\n");
    }
}
