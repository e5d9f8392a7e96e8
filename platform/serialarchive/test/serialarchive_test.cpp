/*
 * Checks that archive segments survive a round trip through files, and that damaged, missing or
 * unsuitable files end in the expected error category and message. Two sample types supply the
 * data: a plain number with a hand-written thunk, and a registered class whose one serialize works
 * in both directions. The file tests open an archive in the matching mode, then call pdb_write_ptr
 * or pdb_read_ptr, whose callback moves the object with ptr. The last test skips files and hands
 * bytes straight to the class's read thunk. A live count shows whether objects made while reading
 * are destroyed again.
 */
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "interner/interner.h"
#include "kvtest.h"
#include "serialarchive/serialarchive.h"

namespace fs = std::filesystem;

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
    // Null is how a thunk reports bytes that form no object; ptr turns it into the "bad contents"
    // error. The check accepts digits alone, so a sign or a space is refused as well.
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
    // Reached when fn threw nothing or the exception carried no error. The empty pair matches no
    // expected category, so a missing failure shows up as a failed comparison.
    return {};
}

// Reads the unnamed cdb segment through an archive of its own, so nothing is carried over from the
// writer. The caller owns the returned object; archive errors pass through to the caller.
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
    // The first line holds the format, the kind and the item count. The item line holds name, type
    // and byte count, here 2 for "42", and a newline follows the bytes.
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
    // Must run before the loop below creates the file: a missing segment has the invalid path
    // category, while an existing but unreadable one counts as corrupt.
    EXPECT_EQ(archive_error_of([&] { read_back(name); }),
              std::make_pair(std::string("PDB_INVALID_PATH_ERRC"), "Cannot open archive file \"" + file + "\""));

    struct CASE
    {
        const char *contents;
        const char *why;
    };
    // Each text breaks one rule of the format. In the truncated case the item announces 5 bytes
    // but just the 3 of "42" and its newline follow.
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

// A segment is read as an outside file (a folder, a FIFO or a file past the
// bound refused at once, naming the file) and written through a unique
// temporary file: a link at any temporary name is never written through, and
// a full disk leaves the older segment.
TEST(SerialArchive, SegmentFilesAreOutsideFilesAndWrittenWhole)
{
    kvtest::TEMP_DIR dir;
    struct CASE
    {
        std::string name;
        std::function<void(const std::string &file)> make;
        std::pair<std::string, std::string> error; // second: after the quoted file
    };
    // Nobody writes to the FIFO, so a plain blocking open for reading would hang the test instead
    // of failing.
    const std::vector<CASE> cases = {
        {"folder", [](const std::string &file) { fs::create_directories(file); },
         {"PDB_INVALID_PATH_ERRC", ""}},
        {"fifo", [](const std::string &file) { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); },
         {"PDB_INVALID_PATH_ERRC", ""}},
        {"big",
         [](const std::string &file) {
             std::ofstream big(file);
             // Seeking to the bound and writing one byte makes the file exactly one byte too large
             // without writing 4 GiB of data.
             big.seekp(static_cast<std::streamoff>(PDB_SEGMENT_MAX_BYTES));
             big << 'x';
         },
         {"PDB_ERRC", " is corrupt: larger than " + std::to_string(PDB_SEGMENT_MAX_BYTES) + " bytes"}},
    };
    for (const CASE &c : cases)
    {
        const std::string name = (dir.path() / c.name).string();
        const std::string file = name + ".cdb";
        c.make(file);
        const auto error = archive_error_of([&] { read_back(name); });
        EXPECT_EQ(error.first, c.error.first) << c.name;
        // An empty second text in the table stands for the "Cannot open" message; otherwise it is
        // the tail of the "Archive file" message.
        EXPECT_EQ(error.second, c.error.second.empty() ? "Cannot open archive file \"" + file + "\""
                                                       : "Archive file \"" + file + "\"" + c.error.second)
            << c.name;
    }

    const std::string name = (dir.path() / "model").string();
    const std::string file = name + ".cdb";
    kvtest::write_file(dir.path() / "outside", "keep");
    // One suffix is fixed and the other is built from the process id, so both predictable names
    // are already taken when the save starts.
    for (const std::string &suffix : {std::string(".tmp"), ".pdbtmp" + std::to_string(::getpid())})
        fs::create_symlink(dir.path() / "outside", file + suffix);
    PDB_ARCHIVE archive(name);
    archive.open(PDB_ARCHIVE::WRITE);
    NUMBER n{42};
    NUMBER *p = &n;
    pdb_write_ptr(archive, "cdb", "", [&](PDB_BASE_SEGMENT &s) { s.ptr("ptr", p, NUMBER_THUNK); }, 0, -1, 0);
    EXPECT_EQ(kvtest::read_file(file), "PDBSEG 1 cdb 1\nptr NUMBER 2\n42\n");
    EXPECT_EQ(kvtest::read_file(dir.path() / "outside"), "keep");
    // Taken after the successful save, so the later comparison reveals any temporary file the
    // failed save leaves behind.
    const std::vector<std::string> entries = kvtest::folder_entries(dir.path());
    n.value = 123456789;
    {
        // The new segment would need 38 bytes (15 for the header, 13 for the item line, 10 for the
        // number and its newline), so a limit of 8 makes the write fail.
        kvtest::SCOPED_FILE_SIZE_LIMIT limit(8);
        EXPECT_EQ(archive_error_of([&] {
                      pdb_write_ptr(archive, "cdb", "", [&](PDB_BASE_SEGMENT &s) { s.ptr("ptr", p, NUMBER_THUNK); },
                                    0, -1, 0);
                  }),
                  std::make_pair(std::string("PDB_ERRC"), "Cannot write archive file \"" + file + "\""));
    }
    EXPECT_EQ(kvtest::read_file(file), "PDBSEG 1 cdb 1\nptr NUMBER 2\n42\n");
    EXPECT_EQ(kvtest::folder_entries(dir.path()), entries);
    archive.close();
}

namespace
{
// A registered class streaming a symbol, texts and a block of numbers.
class RECORD : public PDB_VIRTUAL_OBJECT
{
public:
    static const PDB_CLASS_THUNK<RECORD> s_thunk;
    static int s_live;
    RECORD() { ++s_live; }
    ~RECORD() override { --s_live; }

    // The order of the calls is the stream format, and reading checks each announced name, so both
    // directions must share this one sequence.
    void serialize(PDB_SEGMENT &s) override
    {
        s.begin_object(s_thunk);
        s.member("m_name");
        s << name;
        s.member("m_texts");
        uint64_t n = texts.size();
        // Writing stores n; reading replaces it. The 4 is the smallest streamed text, an empty one
        // with just its 32-bit length. The resize has to come after this check, so that a false
        // count allocates nothing.
        s.count(n, 4);
        s.begin_collection();
        if (s.is_reading())
            texts.resize(n);
        for (std::string &t : texts)
            s.text(t);
        s.end_collection();
        s.member("m_values");
        n = values.size();
        s.count(n, 8);
        // The block takes its length from the vector, so the vector must have its final size
        // before u64_block reads into it.
        if (s.is_reading())
            values.resize(n);
        s.u64_block(values);
        s.end_object();
    }
    const PDB_VIRTUAL_THUNK_INFO &pdb_thunk_info() const override { return s_thunk.info(); }
    const void *pdb_this_ptr() const override { return this; }

    KSYM name;
    std::vector<std::string> texts;
    std::vector<uint64_t> values;
};
// Registers the id for as long as the program runs; a second thunk with 990001 would be an
// internal error.
const PDB_CLASS_THUNK<RECORD> RECORD::s_thunk(990001, "TEST", "RECORD");
int RECORD::s_live = 0;

std::string record_bytes(RECORD &r)
{
    std::string out;
    PDB_SEGMENT_TEMPLATE<PDB_DDB_SEG_BASE> s(&out);
    r.serialize(s);
    return out;
}
} // namespace

TEST(SerialArchive, ClassThunksStreamObjectsThroughPointers)
{
    kvtest::TEMP_DIR dir;
    const std::string name = (dir.path() / "record").string();
    RECORD r;
    r.name = KSYM::use(KSYM::use_namespace("BCM"), "blk");
    r.texts = {"a", "", "long text"};
    r.values = {0, 1, UINT64_MAX};
    RECORD *p = &r;
    PDB_ARCHIVE out(name);
    out.open(PDB_ARCHIVE::WRITE);
    pdb_write_ptr(out, PDB_DDB_SEG_BASE::extension(), "",
                  [&](PDB_BASE_SEGMENT &s) { s.ptr("ptr", p, RECORD::s_thunk.pointer_thunk()); }, 0, 7, 0);
    // A class item has the class id as its type. The 109 bytes are 4 for the id, 10 and 18 for the
    // name and its symbol, 11, 4 and 22 for the texts, and 12, 4 and 24 for the values. The
    // comparison stops at 29 characters, before the binary part.
    EXPECT_EQ(kvtest::read_file(name + ".ddb").substr(0, 29), "PDBSEG 1 ddb 1\nptr 990001 109");

    PDB_ARCHIVE in(name);
    in.open(PDB_ARCHIVE::READ);
    RECORD *back = nullptr;
    pdb_read_ptr(in, PDB_DDB_SEG_BASE::extension(), "",
                 [&](PDB_BASE_SEGMENT &s) { s.ptr("ptr", back, RECORD::s_thunk.pointer_thunk()); });
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->name, r.name);
    EXPECT_EQ(back->name.full_name(), "BCM::blk");
    EXPECT_EQ(back->texts, r.texts);
    EXPECT_EQ(back->values, r.values);
    delete back;

    EXPECT_EQ(pdb_find_class_thunk(990001), &RECORD::s_thunk);
    EXPECT_EQ(pdb_find_class_thunk(990002), nullptr);
    // Arrays carry their count; constructed and destroyed together.
    const int live = RECORD::s_live;
    void *array = RECORD::s_thunk.callbacks().allocate_array(3);
    EXPECT_EQ(RECORD::s_live, live + 3);
    RECORD::s_thunk.callbacks().free_array(array);
    EXPECT_EQ(RECORD::s_live, live);
}

TEST(SerialArchive, ObjectStreamsRefuseBrokenBytes)
{
    RECORD r;
    r.texts = {"abc"};
    r.values = {5, 6};
    const std::string good = record_bytes(r);
    const PDB_THUNK &thunk = RECORD::s_thunk.pointer_thunk();
    std::unique_ptr<RECORD> back(static_cast<RECORD *>(thunk.read(good)));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->values, r.values);

    // Overwrites four bytes of a good stream in little-endian order, lowest byte first, so
    // 0x3ffffff0 is stored as f0 ff ff 3f.
    const auto with_u32 = [&](size_t at, uint32_t v) {
        std::string b = good;
        for (int i = 0; i < 4; ++i)
            b[at + static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i));
        return b;
    };
    // id, "m_name", the null symbol, "m_texts", then the text count.
    const size_t texts_count_at = 4 + 10 + 4 + 11;
    // Both r and back are alive here, so the check after the loop compares against this count and
    // not against zero.
    const int live = RECORD::s_live;
    // In order: a value cut short, a byte left over, another class id, a count below the limit
    // that cannot fit the bytes left, a count above the limit, and a name length of 99 in place of
    // the 6 of "m_name".
    for (const std::string &bad :
         {good.substr(0, good.size() - 1), good + "x", with_u32(0, 990002), with_u32(texts_count_at, 0x3ffffff0u),
          with_u32(texts_count_at, 0xffffffffu), with_u32(4, 99)})
        EXPECT_EQ(thunk.read(bad), nullptr);
    // Nothing read in part is left behind.
    EXPECT_EQ(RECORD::s_live, live);
}
