#include <memory>

#include <gtest/gtest.h>

#include "kvtest.h"
#include "serialarchive/serialarchive.h"

namespace
{
struct NUMBER
{
    int value = 0;
};

void write_number(const void *object, std::string &out)
{
    out = std::to_string(static_cast<const NUMBER *>(object)->value);
}

void *read_number(const std::string &in)
{
    if (in.empty() || in.find_first_not_of("0123456789") != std::string::npos)
        return nullptr;
    return new NUMBER{std::stoi(in)};
}

const PDB_THUNK NUMBER_THUNK = {"NUMBER", &write_number, &read_number};

// Runs fn and answers the category name and message text of the archive
// error it threw.
std::pair<std::string, std::string> archive_error_of(const std::function<void()> &fn)
{
    try
    {
        fn();
    }
    catch (const KORVANE_EXCEPTION &e)
    {
        if (e.get_error() != nullptr)
            return {e.get_error()->category().name(), e.get_error()->text()};
    }
    return {};
}

NUMBER *read_back(const std::string &name)
{
    PDB_ARCHIVE archive(name);
    archive.open(PDB_ARCHIVE::READ);
    NUMBER *n = nullptr;
    pdb_read_ptr(archive, PDB_CDB_SEG_BASE::extension(), "",
                 [&](PDB_BASE_SEGMENT &s) { s.ptr("ptr", n, NUMBER_THUNK); });
    archive.close();
    return n;
}
} // namespace

TEST(SerialArchive, OnePointerIsWrittenToTheSegmentFileAndReadBack)
{
    kvtest::TEMP_DIR dir;
    const std::string name = (dir.path() / "model").string();
    PDB_ARCHIVE archive(name);
    EXPECT_EQ(PDB_BASE_SEGMENT(archive, "cdb", "", true).filename("").fullpath(), name + ".cdb");
    EXPECT_EQ(archive.segment_filename("cdb", "part").fullpath(), name + ".part.cdb");

    archive.open(PDB_ARCHIVE::WRITE);
    NUMBER n{42};
    NUMBER *p = &n;
    pdb_write_ptr(archive, "cdb", "", [&](PDB_BASE_SEGMENT &s) { s.ptr("ptr", p, NUMBER_THUNK); }, 0, -1, 0);
    archive.close();
    EXPECT_EQ(kvtest::read_file(name + ".cdb"), "PDBSEG 1 cdb 1\nptr NUMBER 2\n42\n");

    std::unique_ptr<NUMBER> back(read_back(name));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->value, 42);
}

TEST(SerialArchive, FailuresThrowCategorisedErrors)
{
    kvtest::TEMP_DIR dir;
    const std::string name = (dir.path() / "model").string();
    const std::string file = name + ".cdb";
    EXPECT_EQ(archive_error_of([&] { read_back(name); }),
              std::make_pair(std::string("PDB_INVALID_PATH_ERRC"), "Cannot open archive file \"" + file + "\""));

    struct CASE
    {
        const char *contents;
        const char *why;
    };
    const CASE cases[] = {
        {"", "empty file"},
        {"PDBSEG 1 cdb 1\nptr NUMBER 5\n42\n", "truncated"},
        {"PDBSEG 2 cdb 0\n", "format 2 is not known"},
        {"PDBSEG 1 rdb 0\n", "segment of kind rdb where cdb was expected"},
        {"PDBSEG 1 cdb 1\nptr OTHER 2\n42\n", "item ptr is not of type NUMBER"},
        {"PDBSEG 1 cdb 1\nptr NUMBER 2\nxy\n", "bad contents of ptr"},
        {"PDBSEG 1 cdb 0\n", "no item ptr"},
    };
    for (const CASE &c : cases)
    {
        kvtest::write_file(file, c.contents);
        const auto error = archive_error_of([&] { read_back(name); });
        EXPECT_EQ(error.first, "PDB_ERRC") << c.contents;
        EXPECT_EQ(error.second, "Archive file \"" + file + "\" is corrupt: " + c.why);
    }

    PDB_ARCHIVE nowhere((dir.path() / "missing" / "model").string());
    EXPECT_EQ(archive_error_of([&] { nowhere.open(PDB_ARCHIVE::WRITE); }).first, "PDB_INVALID_PATH_ERRC");
}
