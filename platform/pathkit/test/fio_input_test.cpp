#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "kvtest.h"
#include "pathkit/fio_input.h"

namespace fs = std::filesystem;

TEST(FioInputFile, OnlyRegularFilesWithinTheBoundAreRead)
{
    kvtest::TEMP_DIR dir;
    const fs::path small = dir.path() / "small.txt";
    kvtest::write_file(small, "abc\n");
    kvtest::write_file(dir.path() / "large.bin", std::string(5000, 'x'));
    fs::create_directories(dir.path() / "folder");
    ASSERT_EQ(::mkfifo((dir.path() / "fifo").c_str(), 0600), 0);
    fs::create_symlink(small, dir.path() / "link.txt");

    struct CASE
    {
        std::string path;
        bool ok;
        std::string text_or_error;
    };
    const std::string d = dir.str() + "/";
    const std::vector<CASE> cases = {
        {d + "small.txt", true, "abc\n"},
        {d + "link.txt", true, "abc\n"},
        {d + "missing.txt", false, "cannot open \"" + d + "missing.txt\": No such file or directory"},
        {d + "folder", false, "\"" + d + "folder\" is not a regular file"},
        {d + "fifo", false, "\"" + d + "fifo\" is not a regular file"},
        {"/dev/zero", false, "\"/dev/zero\" is not a regular file"},
        {d + "large.bin", false, "\"" + d + "large.bin\" is larger than 4096 bytes"},
        {"", false, "cannot open \"\": No such file or directory"},
    };
    for (const CASE &c : cases)
    {
        SCOPED_TRACE(c.path);
        std::string out = "stale";
        std::string error;
        EXPECT_EQ(fio_read_input_file(c.path, 4096, out, &error), c.ok);
        EXPECT_EQ(c.ok ? out : error, c.text_or_error);
        if (!c.ok)
        {
            EXPECT_EQ(out, "");
        }
    }
    // The system's reason goes with a refusal that has one.
    FIO_INPUT_FILE missing;
    EXPECT_FALSE(missing.open(d + "missing.txt", 4096));
    EXPECT_EQ(missing.system_error(), ENOENT);
    FIO_INPUT_FILE folder;
    EXPECT_FALSE(folder.open(d + "folder", 4096));
    EXPECT_EQ(folder.status(), FIO_INPUT_FILE::NOT_REGULAR);
    // One file under two names is known as one.
    FIO_INPUT_FILE a;
    FIO_INPUT_FILE b;
    ASSERT_TRUE(a.open(d + "small.txt", 4096));
    ASSERT_TRUE(b.open(d + "link.txt", 4096));
    EXPECT_EQ(a.device(), b.device());
    EXPECT_EQ(a.inode(), b.inode());
}

TEST(FioInputFile, AFileThatStatesNoSizeIsReadToItsEnd)
{
    // /proc files state a size of 0 and give their text when read.
    FIO_INPUT_FILE file;
    ASSERT_TRUE(file.open("/proc/self/status", 1 << 20));
    EXPECT_EQ(file.stated_size(), 0u);
    std::string text;
    ASSERT_TRUE(file.read_all(text));
    EXPECT_NE(text.find("Name:"), std::string::npos);
    // Its size is not taken on trust: the bound still holds.
    FIO_INPUT_FILE bounded;
    ASSERT_TRUE(bounded.open("/proc/self/status", 100));
    EXPECT_FALSE(bounded.read_all(text));
    EXPECT_EQ(bounded.status(), FIO_INPUT_FILE::TOO_LARGE);
    EXPECT_EQ(bounded.bytes_read(), 101u);
    EXPECT_EQ(text, "");
}

TEST(FioInputFile, LinesAreBoundedAndCounted)
{
    kvtest::TEMP_DIR dir;
    const fs::path file = dir.path() / "lines.txt";
    // Lines across the read buffer's edges, an empty line, a last line
    // without its line feed.
    const std::string long_line(70000, 'a');
    kvtest::write_file(file, "one\n\n" + long_line + "\nlast");
    FIO_INPUT_FILE in;
    ASSERT_TRUE(in.open(file.string(), 1 << 20));
    std::vector<std::string> lines;
    std::string line;
    while (in.read_line(line, 100000))
        lines.push_back(line);
    EXPECT_EQ(in.status(), FIO_INPUT_FILE::OK);
    EXPECT_EQ(lines, (std::vector<std::string>{"one", "", long_line, "last"}));
    EXPECT_EQ(in.line_number(), 4u);

    FIO_INPUT_FILE bounded;
    ASSERT_TRUE(bounded.open(file.string(), 1 << 20));
    EXPECT_TRUE(bounded.read_line(line, 65535));
    EXPECT_TRUE(bounded.read_line(line, 65535));
    EXPECT_FALSE(bounded.read_line(line, 65535));
    EXPECT_EQ(bounded.status(), FIO_INPUT_FILE::LINE_TOO_LONG);
    EXPECT_EQ(bounded.error_text(), "\"" + file.string() + "\" has a line longer than 65535 characters (line 3)");
    // A refusal ends the reading.
    EXPECT_FALSE(bounded.read_line(line, 100000));
}

// Pieces of a file, bounded, across the read buffer's edges; what a line
// read took in but did not hand out comes first.
TEST(FioInputFile, PiecesCoverTheFileInOrder)
{
    kvtest::TEMP_DIR dir;
    const fs::path file = dir.path() / "bytes.bin";
    std::string bytes;
    for (int i = 0; i < 200000; ++i)
        bytes += static_cast<char>(i % 251);
    bytes[5] = '\n';
    kvtest::write_file(file, bytes);
    for (const size_t piece : {size_t{1000}, size_t{70000}})
    {
        SCOPED_TRACE(piece);
        FIO_INPUT_FILE in;
        ASSERT_TRUE(in.open(file.string(), 1 << 20));
        std::string line;
        ASSERT_TRUE(in.read_line(line, 100));
        std::string got = line + '\n';
        std::string out;
        while (in.read_some(out, piece))
        {
            EXPECT_LE(out.size(), piece);
            got += out;
        }
        EXPECT_EQ(in.status(), FIO_INPUT_FILE::OK);
        EXPECT_TRUE(out.empty());
        EXPECT_EQ(got, bytes);
    }
}

// The bound given at open holds for whole reads, lines and pieces alike: a
// file that states more is refused before a byte is read, and one that
// gives more than it stated (here it grew after the open) once one byte
// past the bound is read; what was handed out never passes the bound.
TEST(FioInputFile, EveryReadKeepsToTheBoundGivenAtOpen)
{
    kvtest::TEMP_DIR dir;
    // Over the read buffer, so that the bound falls inside a later fill.
    constexpr uint64_t BOUND = 100000;
    std::string at_bound;
    for (int i = 0; at_bound.size() < BOUND; ++i)
        at_bound += "line " + std::to_string(i) + "\n";
    at_bound.resize(BOUND - 1);
    at_bound += '\n';
    const std::string over = at_bound + "x\n";

    const std::string d = dir.str() + "/";
    kvtest::write_file(d + "at.txt", at_bound);
    kvtest::write_file(d + "over.txt", over);
    kvtest::write_file(d + "sparse.bin", "");
    std::filesystem::resize_file(d + "sparse.bin", uint64_t{10} << 30);
    struct CASE
    {
        const char *what;
        std::string path;
        std::string after_open; // the file's bytes written after the open
        bool ok;
        uint64_t bytes_read;
    };
    const CASE cases[] = {
        {"exactly the bound", d + "at.txt", "", true, BOUND},
        {"short lines stated over the bound", d + "over.txt", "", false, 0},
        {"sparse 10 GiB", d + "sparse.bin", "", false, 0},
        {"short lines grown past the bound", d + "grown.txt", over, false, BOUND + 1},
    };
    enum MODE
    {
        ALL,
        LINES,
        PIECES
    };
    for (const CASE &c : cases)
    {
        for (const MODE mode : {ALL, LINES, PIECES})
        {
            SCOPED_TRACE(std::string(c.what) + (mode == ALL     ? ", read_all"
                                                : mode == LINES ? ", read_line"
                                                                : ", read_some"));
            if (!c.after_open.empty())
                kvtest::write_file(c.path, "");
            FIO_INPUT_FILE in;
            ASSERT_TRUE(in.open(c.path, BOUND));
            if (!c.after_open.empty())
                kvtest::write_file(c.path, c.after_open);
            std::string got;
            uint64_t handed = 0;
            if (mode == ALL)
                handed = in.read_all(got) ? got.size() : 0;
            while (mode == LINES && in.read_line(got, 1000))
                handed += got.size() + 1;
            while (mode == PIECES && in.read_some(got, 1000))
                handed += got.size();
            // A refusal hands out nothing of the read it stopped.
            EXPECT_TRUE(got.empty() || (mode == ALL && c.ok));
            EXPECT_EQ(in.bytes_read(), c.bytes_read);
            if (c.ok)
            {
                EXPECT_EQ(in.status(), FIO_INPUT_FILE::OK);
                EXPECT_EQ(handed, BOUND);
            }
            else
            {
                EXPECT_EQ(in.error_text(), "\"" + c.path + "\" is larger than 100000 bytes");
                EXPECT_LT(handed, BOUND);
            }
        }
    }
}
