/*
 * Drives the file streams against real temporary folders, through constructor and open(), and
 * checks stream state first and file contents after. The two tests on open() reuse one stream
 * object across calls, so the outcome of a later call depends on the state the earlier ones left.
 */
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "kvtest.h"
#include "pathkit/fio_stream.h"

TEST(FioStream, OpenWritesReadsAndKeepsAnOpenFile)
{
    kvtest::TEMP_DIR dir;
    const std::string first = (dir.path() / "first.txt").string();
    const std::string second = (dir.path() / "second.txt").string();

    FIO_OFSTREAM out;
    out.open(first, std::ios_base::trunc); // the output bit is added
    ASSERT_TRUE(out.is_open());
    ASSERT_TRUE(out.good());
    out << "one\n";
    // Opening again stays on the first file and sets no fail bit.
    out.open(second);
    EXPECT_TRUE(out.good());
    out << "two\n";
    // Closing flushes the buffered text, so the read below sees both lines.
    out.close();
    EXPECT_EQ(kvtest::read_file(first), "one\ntwo\n");
    EXPECT_FALSE(std::filesystem::exists(second));

    FIO_IFSTREAM in(first);
    ASSERT_TRUE(in.is_open());
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "one");
}

TEST(FioStream, FailedOpenSetsFailBitAndSuccessClearsIt)
{
    kvtest::TEMP_DIR dir;
    FIO_OFSTREAM out((dir.path() / "no_such_folder" / "x.txt").string());
    EXPECT_FALSE(out.is_open());
    EXPECT_TRUE(out.fail());
    // An empty path must not clear the failure left by the constructor.
    out.open(std::string());
    EXPECT_TRUE(out.fail());
    out.open(dir.path() / "x.txt");
    EXPECT_TRUE(out.is_open());
    EXPECT_TRUE(out.good());

    FIO_IFSTREAM in;
    in.open((dir.path() / "missing.txt").string());
    EXPECT_TRUE(in.fail());
    in.open((dir.path() / "x.txt").c_str());
    EXPECT_TRUE(in.good());
}

TEST(FioStream, RelativePathOpensBelowTheCurrentFolder)
{
    kvtest::TEMP_DIR dir;
    const auto old = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    {
        // The inner scope destroys the stream, which writes "x" out before the file is read.
        FIO_OFSTREAM out("rel.txt");
        out << "x";
    }
    std::filesystem::current_path(old);
    EXPECT_EQ(kvtest::read_file(dir.path() / "rel.txt"), "x");
}
