// The SOF format: what is written reads back equal; a damaged file is
// refused whole.
#include <gtest/gtest.h>

#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include "imagewriter/imagewriter.h"
#include "kvtest.h"

namespace
{
// What one read answered, with ownership of the objects it handed over. part starts with a marker
// text, so a test can tell that a refused read left the caller's name alone.
struct READ
{
    bool ok = false;
    std::unique_ptr<PGMIO_BITFIELD> bits;
    std::unique_ptr<PGMIO_SENSITIVITY_MAP> map;
    std::unique_ptr<PGMIO_PR_MASK> pr;
    std::unique_ptr<PGMIO_REGION_MASK> region;
    std::string part = "unchanged";
};

// Wraps the raw out-pointers of read_pof_bytes. They are taken over whatever the result was,
// because a read that answers false can still hand over masks that need freeing.
READ read_bytes(const std::string &bytes)
{
    READ r;
    PGMIO_BITFIELD *bits = nullptr;
    PGMIO_SENSITIVITY_MAP *map = nullptr;
    PGMIO_PR_MASK *pr = nullptr;
    PGMIO_REGION_MASK *region = nullptr;
    r.ok = PGMIO_ASSEMBLER_SCRIBE::read_pof_bytes(bytes, bits, map, pr, region, r.part);
    r.bits.reset(bits);
    r.map.reset(map);
    r.pr.reset(pr);
    r.region.reset(region);
    return r;
}

PGMIO_BITFIELD sample_bits()
{
    // The third area is empty, so every test that uses these bits also covers a zero-length area.
    // The CRAM holds a 0 and a 0xFF byte, which would show up code that stops at a NUL or extends
    // a sign, and the option register has its highest and lowest bits set to catch a wrong byte
    // order.
    PGMIO_BITFIELD bits(3, 2, 0, 1);
    bits.area(PGMIO_BITFIELD::CRAM) = {0x12, 0, 0xFF};
    bits.set_option_reg(0x80000001u);
    bits.set_jtag_user_code(0xABCD);
    return bits;
}
} // namespace

TEST(PgmioScribe, SofRoundTripsWithAndWithoutMasks)
{
    // One image without masks, then one with only the middle mask, so that a mask read into the
    // wrong slot would show.
    const PGMIO_BITFIELD bits = sample_bits();
    PGMIO_PR_MASK pr{{1, 2}};
    READ plain = read_bytes(PGMIO_ASSEMBLER_SCRIBE::sof_bytes(bits, "DRV45F1152I5", nullptr, nullptr, nullptr));
    ASSERT_TRUE(plain.ok);
    // The comparison covers the four areas and both words.
    EXPECT_EQ(*plain.bits, bits);
    EXPECT_EQ(plain.part, "DRV45F1152I5");
    EXPECT_EQ(plain.map, nullptr);
    EXPECT_EQ(plain.pr, nullptr);
    // The empty part name is written as length 0 and must read back without an error.
    READ masked = read_bytes(PGMIO_ASSEMBLER_SCRIBE::sof_bytes(bits, "", nullptr, &pr, nullptr));
    ASSERT_TRUE(masked.ok);
    // An ASSERT and not an EXPECT, since the next line dereferences the pointer.
    ASSERT_NE(masked.pr, nullptr);
    EXPECT_EQ(*masked.pr, pr);
    EXPECT_EQ(masked.region, nullptr);
}

TEST(PgmioScribe, DamagedSofIsRefused)
{
    // With the one-letter part name the layout is: signature at 0 to 5, version at 6 to 9, name
    // length at 10 to 13, the name at 14, option register at 15 to 18, JTAG user code at 19 to 22.
    // The offsets below rely on this and move if the name or a field before them changes.
    const std::string good = PGMIO_ASSEMBLER_SCRIBE::sof_bytes(sample_bits(), "P", nullptr, nullptr, nullptr);
    std::string flipped = good;
    // Offset 20 is the second byte of the JTAG user code, turned from 0xAB into 0xAA. Any value is
    // valid in that field, so the checksum alone can notice the change.
    flipped[20] = static_cast<char>(flipped[20] ^ 1);
    std::string bad_magic = good;
    bad_magic[0] = 'X';
    // A part-name length beyond the file, with a checksum that matches.
    std::string long_part = good.substr(0, good.size() - 4);
    // Offset 13 is the top byte of the name length, which grows from 1 to 0x7F000001.
    long_part[13] = '\x7f';
    // The checksum is made anew so that the read gets past it and the length check in SOF_READER
    // has to refuse the file. Starting from 0 gives the same result as crc_of.
    const uLong crc = crc32(0L, reinterpret_cast<const Bytef *>(long_part.data()), static_cast<uInt>(long_part.size()));
    for (int i = 0; i < 4; ++i)
        long_part.push_back(static_cast<char>((crc >> (8 * i)) & 0xFF));
    // Dropping or adding one byte at the end shifts the four bytes taken as the checksum, so both
    // fail there. The empty string fails the size test, and the wrong first letter fails the
    // signature.
    for (const std::string &bytes :
         {std::string(), good.substr(0, good.size() - 1), good + "x", flipped, bad_magic, long_part})
    {
        READ r = read_bytes(bytes);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.bits, nullptr);
        EXPECT_EQ(r.part, "unchanged");
    }
}

TEST(PgmioScribe, SofWithoutCramBitsHandsOverItsMasksOnly)
{
    // The CRAM has size 0 while two other areas hold bytes: the CRAM alone decides whether a file
    // counts as having bits.
    PGMIO_BITFIELD bits(0, 2, 0, 1);
    const PGMIO_SENSITIVITY_MAP map{{7}};
    const PGMIO_REGION_MASK region{{1, 1}};
    READ r = read_bytes(PGMIO_ASSEMBLER_SCRIBE::sof_bytes(bits, "P", &map, nullptr, &region));
    // The answer is false, yet the masks below are there. They are handed over before the CRAM is
    // looked at, whereas the bits and the part name are not.
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.bits, nullptr);
    EXPECT_EQ(r.part, "unchanged");
    ASSERT_NE(r.map, nullptr);
    EXPECT_EQ(*r.map, map);
    // Null because the file carries no such mask, not because the read was refused.
    EXPECT_EQ(r.pr, nullptr);
    ASSERT_NE(r.region, nullptr);
    EXPECT_EQ(*r.region, region);
}

TEST(PgmioScribe, WritesTheSofAndItsRawBinaryThroughAFile)
{
    kvtest::TEMP_DIR dir;
    const std::string sof = (dir.path() / "top.sof").string();
    PGMIO_FILE_OPTIONS options;
    options.set_create_rbf_file(true);
    std::vector<std::string> files;
    const PGMIO_BITFIELD bits = sample_bits();
    ASSERT_TRUE(PGMIO_ASSEMBLER_SCRIBE::write_all_files(sof, &bits, "P", options, nullptr, nullptr, nullptr, files));
    // The order is that of writing: the SOF first, then the raw binary.
    EXPECT_EQ(files, (std::vector<std::string>{sof, (dir.path() / "top.rbf").string()}));
    // The length 3 is needed because the second CRAM byte is a NUL, which would otherwise end the
    // literal.
    EXPECT_EQ(kvtest::read_file(dir.path() / "top.rbf"), std::string("\x12\0\xff", 3));
    PGMIO_BITFIELD *read = nullptr;
    PGMIO_SENSITIVITY_MAP *map = nullptr;
    PGMIO_PR_MASK *pr = nullptr;
    PGMIO_REGION_MASK *region = nullptr;
    std::string part;
    ASSERT_TRUE(PGMIO_ASSEMBLER_SCRIBE::read_pof(sof, read, map, pr, region, part));
    EXPECT_EQ(*read, bits);
    // The read below sets the pointer to null before anything else, so it has to be freed here.
    // The masks are null, as none were written.
    delete read;
    EXPECT_FALSE(PGMIO_ASSEMBLER_SCRIBE::read_pof((dir.path() / "none.sof").string(), read, map, pr, region, part));
    // The folders on this path do not exist, so the SOF itself fails and no name is added: the
    // list keeps the two entries from the first call.
    EXPECT_FALSE(PGMIO_ASSEMBLER_SCRIBE::write_all_files((dir.path() / "no/such/x.sof").string(), &bits, "P",
                                                         options, nullptr, nullptr, nullptr, files));
    EXPECT_EQ(files.size(), 2u);
}

TEST(ImagewriterPmsf, WritesTheRawBinaryAndItsTextWhenAsked)
{
    kvtest::TEMP_DIR dir;
    const std::string pmsf = dir.str() + "/a.pmsf";
    // 22 bytes, more than the 16 that fit on a line of text, so the text file has to break once.
    const std::string bytes = std::string("\x01\x02", 2) + std::string(20, 'x');
    kvtest::write_file(pmsf, bytes);
    PGMIO_FILE_OPTIONS options;
    options.set_create_rbf_file(true);
    ASSERT_TRUE(PGMIO_ASSEMBLER_SCRIBE::write_pmsf_secondary_file(pmsf, dir.str() + "/a.rbf", options, false, false));
    EXPECT_EQ(kvtest::read_file(dir.path() / "a.rbf"), bytes);
    // The text option is still off, so the raw binary comes alone.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "a.ttf"));

    options.set_create_ttf_file(true);
    // The unnamed flag is true here and false in the other calls; the output must not depend on
    // it.
    ASSERT_TRUE(PGMIO_ASSEMBLER_SCRIBE::write_pmsf_secondary_file(pmsf, dir.str() + "/b.rbf", options, true, false));
    const std::string ttf = kvtest::read_file(dir.path() / "b.ttf");
    // The first 15 characters cover the two low bytes and two of the letters, 'x' being 120.
    EXPECT_EQ(ttf.substr(0, 15), "1, 2, 120, 120,");
    EXPECT_NE(ttf.find(",\n"), std::string::npos) << "16 bytes a line";

    // Compressed: a zlib stream that inflates back.
    ASSERT_TRUE(PGMIO_ASSEMBLER_SCRIBE::write_pmsf_secondary_file(pmsf, dir.str() + "/c.rbf", options, false, true));
    const std::string packed = kvtest::read_file(dir.path() / "c.rbf");
    std::string back(bytes.size(), '\0');
    // uncompress takes the room available in size and replaces it with the length produced. The
    // buffer has exactly the original length, so a longer result would fail the call.
    uLongf size = static_cast<uLongf>(back.size());
    ASSERT_EQ(uncompress(reinterpret_cast<Bytef *>(back.data()), &size, reinterpret_cast<const Bytef *>(packed.data()),
                         static_cast<uLong>(packed.size())),
              Z_OK);
    EXPECT_EQ(back, bytes);

    EXPECT_FALSE(PGMIO_ASSEMBLER_SCRIBE::write_pmsf_secondary_file(dir.str() + "/missing.pmsf", dir.str() + "/d.rbf",
                                                                  options, false, false));
    // The source is read before the target is touched, so a missing source leaves no raw binary
    // behind.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "d.rbf"));
}

// Every refusal of a read names the file and says why, at once: a FIFO or a
// device is never read from, a file beyond the bound never read into memory.
TEST(PgmioScribe, ReadRefusalsNameTheFileAndTheReason)
{
    kvtest::TEMP_DIR dir;
    const std::string d = dir.str() + "/";
    const std::string good = PGMIO_ASSEMBLER_SCRIBE::sof_bytes(sample_bits(), "P", nullptr, nullptr, nullptr);
    std::string flipped = good;
    // The same JTAG user code byte as in DamagedSofIsRefused, found by the checksum alone.
    flipped[20] = static_cast<char>(flipped[20] ^ 1);
    // The image has 52 bytes, so 26 remain. The signature is still whole, and it is the checksum
    // that fails.
    kvtest::write_file(dir.path() / "truncated.sof", good.substr(0, good.size() / 2));
    kvtest::write_file(dir.path() / "damaged.sof", flipped);
    // A valid file with one CFF byte and no CRAM, so it passes every check for damage and ends in
    // NO_BITS.
    kvtest::write_file(dir.path() / "empty.sof", PGMIO_ASSEMBLER_SCRIBE::sof_bytes(PGMIO_BITFIELD(0, 1, 0, 0), "P",
                                                                                   nullptr, nullptr, nullptr));
    std::filesystem::create_directory(dir.path() / "folder.sof");
    // No process writes to this FIFO, so a plain blocking open for reading would hang the test
    // instead of failing it.
    ASSERT_EQ(::mkfifo((dir.path() / "fifo.sof").c_str(), 0600), 0);
    // Sparse: one byte beyond the bound, and no disk taken.
    kvtest::write_file(dir.path() / "huge.sof", "");
    // The size becomes 268435457, the smallest that must be refused.
    ASSERT_EQ(::truncate((dir.path() / "huge.sof").c_str(), static_cast<off_t>(PGMIO_MAX_FILE_BYTES + 1)), 0);

    struct CASE
    {
        std::string path;
        std::error_code error;
        std::string reason;
    };
    // The missing file is expected with an errno in the generic category and the others with the
    // writer's own codes. Comparing error codes checks the category as well as the number.
    const std::vector<CASE> cases = {
        {d + "missing.sof", std::make_error_code(std::errc::no_such_file_or_directory), "No such file or directory"},
        {d + "folder.sof", PGMIO_ERRC::NOT_REGULAR, "not a regular file"},
        {d + "fifo.sof", PGMIO_ERRC::NOT_REGULAR, "not a regular file"},
        {"/dev/zero", PGMIO_ERRC::NOT_REGULAR, "not a regular file"},
        {d + "huge.sof", PGMIO_ERRC::TOO_LARGE, "larger than 268435456 bytes"},
        {d + "truncated.sof", PGMIO_ERRC::DAMAGED, "truncated or damaged"},
        {d + "damaged.sof", PGMIO_ERRC::DAMAGED, "truncated or damaged"},
        {d + "empty.sof", PGMIO_ERRC::NO_BITS, "holds no configuration bits"},
    };
    for (const CASE &c : cases)
    {
        SCOPED_TRACE(c.path);
        PGMIO_BITFIELD *bits = nullptr;
        PGMIO_SENSITIVITY_MAP *map = nullptr;
        PGMIO_PR_MASK *pr = nullptr;
        PGMIO_REGION_MASK *region = nullptr;
        std::string part = "unchanged";
        // A new object for each case, so a field that a refusal forgot to fill cannot pass with
        // the value of the case before.
        PGMIO_FILE_ERROR error;
        EXPECT_FALSE(PGMIO_ASSEMBLER_SCRIBE::read_pof(c.path, bits, map, pr, region, part, &error));
        EXPECT_EQ(bits, nullptr);
        EXPECT_EQ(part, "unchanged");
        EXPECT_EQ(error.path, c.path);
        EXPECT_TRUE(error.reading);
        EXPECT_EQ(error.error, c.error);
        // The text comes from the category, so this also checks PGMIO_CATEGORY::message, including
        // the bound it prints.
        EXPECT_EQ(error.error.message(), c.reason);
    }
    // The masked settings file of a raw binary is read the same way.
    PGMIO_FILE_OPTIONS options;
    options.set_create_rbf_file(true);
    PGMIO_FILE_ERROR error;
    EXPECT_FALSE(
        PGMIO_ASSEMBLER_SCRIBE::write_pmsf_secondary_file(d + "fifo.sof", d + "x.rbf", options, false, false, &error));
    // The error names the source and not the raw binary, because it was the read that failed.
    EXPECT_EQ(error.path, d + "fifo.sof");
    EXPECT_TRUE(error.reading);
    EXPECT_EQ(error.error, PGMIO_ERRC::NOT_REGULAR);
    EXPECT_FALSE(std::filesystem::exists(d + "x.rbf"));
}

// A file beside another takes the other's whole name but its last
// extension: revisions with dots in their names keep apart.
TEST(PgmioScribe, FilesBesideKeepTheWholeName)
{
    kvtest::TEMP_DIR dir;
    const PGMIO_BITFIELD bits = sample_bits();
    PGMIO_FILE_OPTIONS options;
    options.set_create_rbf_file(true);
    options.set_create_ttf_file(true);
    // "rev" and "rev.v2" would both give "rev.rbf" if the name were cut at its first dot. "..x"
    // has dots at the front and "a b" a space.
    const std::vector<std::string> revisions = {"rev", "rev.v2", "..x", "a b"};
    for (const std::string &revision : revisions)
    {
        SCOPED_TRACE(revision);
        const std::string base = dir.str() + "/" + revision;
        std::vector<std::string> files;
        ASSERT_TRUE(PGMIO_ASSEMBLER_SCRIBE::write_all_files(base + ".sof", &bits, revision, options, nullptr, nullptr,
                                                            nullptr, files));
        // The text option is on too, but write_all_files writes no text file, so two names are
        // expected.
        EXPECT_EQ(files, (std::vector<std::string>{base + ".sof", base + ".rbf"}));
        // The raw binary of a region's file and its text.
        kvtest::write_file(base + ".blk.pmsf", revision);
        ASSERT_TRUE(PGMIO_ASSEMBLER_SCRIBE::write_pmsf_secondary_file(base + ".blk.pmsf", base + ".blk.rbf", options,
                                                                      false, false));
    }
    // Each revision's files hold its own content: none overwrote another.
    for (const std::string &revision : revisions)
    {
        // A second loop, run after all the files exist: a check inside the first one would miss a
        // later revision overwriting an earlier one.
        SCOPED_TRACE(revision);
        PGMIO_BITFIELD *read = nullptr;
        PGMIO_SENSITIVITY_MAP *map = nullptr;
        PGMIO_PR_MASK *pr = nullptr;
        PGMIO_REGION_MASK *region = nullptr;
        std::string part;
        ASSERT_TRUE(PGMIO_ASSEMBLER_SCRIBE::read_pof(dir.str() + "/" + revision + ".sof", read, map, pr, region, part));
        // Freed before the checks. The masks need no freeing, since these files carry none.
        delete read;
        EXPECT_EQ(part, revision);
        EXPECT_EQ(kvtest::read_file(dir.str() + "/" + revision + ".blk.rbf"), revision);
    }
    // The numbers are the characters of the name, with 46 for the dot. Six bytes stay below 16, so
    // there is one line, closed by a newline and no comma.
    EXPECT_EQ(kvtest::read_file(dir.path() / "rev.v2.blk.ttf"), "114, 101, 118, 46, 118, 50\n");
    EXPECT_EQ(kvtest::read_file(dir.path() / "rev.blk.ttf"), "114, 101, 118\n");
}

// A file that cannot be written: the writer says which and why, and the
// file's old content stays.
TEST(PgmioScribe, WriteFailuresNameTheFileAndKeepTheOldOne)
{
    kvtest::TEMP_DIR dir;
    const PGMIO_BITFIELD bits = sample_bits();
    // A plain file that the first case uses as if it were a folder, which gives ENOTDIR.
    kvtest::write_file(dir.path() / "not_a_folder", "x");
    kvtest::write_file(dir.path() / "top.sof", "old sof");
    kvtest::write_file(dir.path() / "top.rbf", "old rbf");
    // A folder under the name of the raw binary, so that the replacing write cannot put a file
    // there.
    std::filesystem::create_directory(dir.path() / "b.rbf");
    kvtest::write_file(dir.path() / "b.pmsf", std::string(100, 'p'));
    PGMIO_FILE_OPTIONS options;
    options.set_create_rbf_file(true);
    options.set_create_ttf_file(true);

    std::vector<std::string> files;
    PGMIO_FILE_ERROR error;
    const std::string lost = dir.str() + "/not_a_folder/top.sof";
    EXPECT_FALSE(
        PGMIO_ASSEMBLER_SCRIBE::write_all_files(lost, &bits, "P", options, nullptr, nullptr, nullptr, files, &error));
    EXPECT_EQ(error.path, lost);
    EXPECT_FALSE(error.reading);
    EXPECT_EQ(error.write.error, ENOTDIR);
    EXPECT_EQ(error.write.reason, "Not a directory");
    // The SOF is written first and its name is added on success alone, so nothing is listed.
    EXPECT_TRUE(files.empty());
    {
        // A full disk: the SOF does not fit.
        kvtest::SCOPED_FILE_SIZE_LIMIT limit(16);
        // The SOF of these bits takes 52 bytes, well beyond the limit of 16.
        const std::string sof = dir.str() + "/top.sof";
        EXPECT_FALSE(
            PGMIO_ASSEMBLER_SCRIBE::write_all_files(sof, &bits, "P", options, nullptr, nullptr, nullptr, files, &error));
        EXPECT_EQ(error.path, sof);
        EXPECT_EQ(error.write.reason, "File too large");
        // The raw binary of the region's file goes, its text does not fit.
        kvtest::write_file(dir.path() / "a.pmsf", std::string(10, 'a'));
        // The ten bytes of the raw binary fit under the limit. Their text does not: ten times
        // "97", nine separators of two characters and a newline make 39.
        EXPECT_FALSE(PGMIO_ASSEMBLER_SCRIBE::write_pmsf_secondary_file(dir.str() + "/a.pmsf", dir.str() + "/a.rbf",
                                                                       options, false, false, &error));
        // The error names the text file and not the rbf_name that was passed in, because each
        // failure reports the file it concerns.
        EXPECT_EQ(error.path, dir.str() + "/a.ttf");
        EXPECT_EQ(error.write.reason, "File too large");
    }
    EXPECT_TRUE(files.empty());
    EXPECT_EQ(kvtest::read_file(dir.path() / "top.sof"), "old sof");
    // Never attempted: write_all_files returns as soon as the SOF fails.
    EXPECT_EQ(kvtest::read_file(dir.path() / "top.rbf"), "old rbf");
    // The call answered false, yet the file it finished before the failure remains.
    EXPECT_EQ(kvtest::read_file(dir.path() / "a.rbf"), std::string(10, 'a'));
    // A folder where the raw binary should be.
    EXPECT_FALSE(PGMIO_ASSEMBLER_SCRIBE::write_pmsf_secondary_file(dir.str() + "/b.pmsf", dir.str() + "/b.rbf",
                                                                   options, false, false, &error));
    EXPECT_EQ(error.path, dir.str() + "/b.rbf");
    EXPECT_EQ(error.write.reason, "Is a directory");
    // The text follows the raw binary, so it is not started once that has failed.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "b.ttf"));
    // The full listing also shows that the failed writes left no temporary file behind and that no
    // a.ttf exists.
    EXPECT_EQ(kvtest::folder_entries(dir.path()),
              (std::vector<std::string>{"a.pmsf", "a.rbf", "b.pmsf", "b.rbf", "not_a_folder", "top.rbf", "top.sof"}));
}
