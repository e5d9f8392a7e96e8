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
