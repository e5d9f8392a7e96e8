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
