// Bit settings applied to programming files: a SOF written by the writer is
// reprocessed with an assignments file; the rewritten SOF, the debug texts
// and the refusals are compared exactly. Architecture-group selections and
// chip-named debug files run through apply_bit_settings with a chip entry.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "asm_options.h"
#include "asm_options_fixture.h"
#include "asm_root.h"
#include "bitgroups/bitgroups.h"
#include "chipstate/chipstate.h"
#include "imagewriter/imagewriter.h"
#include "instancetree/instancetree.h"
#include "kvtest.h"
#include "partcatalog/dev_device.h"
#include "partloader/partloader.h"
#include "switchreader/switchreader.h"

namespace
{
// The same part is written into the SOFs and passed to ASM_OPTIONS::load. It must agree with
// DEV_PART_SRN110F1517C2, which GROUP_RUN and the first test use, or sections and device would no
// longer match.
constexpr const char *k_part = "SRN110F1517C2";
// This is the common tail of several refusal messages. The comparison is exact, so the leading
// space belongs to the text.
const std::string k_in_file = " in the Assembler assignments file";

// The section carries no device attribute, so it applies to k_part. A test that needs a section
// for another part has to write the whole document itself.
std::string assignments(const std::string &body)
{
    return "<assembler_assignments><asm_assignments>" + body + "</asm_assignments></assembler_assignments>";
}

// The bits of the part: 64 CRAM bytes (512 bits, 100 columns a row), 8 bytes
// of CFF, UNVM and option-register bits.
PGMIO_BITFIELD device_bits(uint32_t option_reg = 0, uint32_t jtag = 0, size_t cram_bytes = 64, size_t cff_bytes = 8)
{
    // Passing 0 for cram_bytes or cff_bytes makes a bit field without that area, which the
    // out-of-area and missing-CFF cases depend on. The last two areas are fixed at 8 bytes each,
    // so option bit 9 falls into byte 1.
    PGMIO_BITFIELD bits(cram_bytes, cff_bytes, 8, 8);
    bits.set_option_reg(option_reg);
    bits.set_jtag_user_code(jtag);
    return bits;
}

// The pointers are borrowed, and null means the SOF is written without that map or mask. What they
// point to must live until write_sof has returned.
struct MASKS
{
    const PGMIO_SENSITIVITY_MAP *sensitivity = nullptr;
    const PGMIO_PR_MASK *pr = nullptr;
    const PGMIO_REGION_MASK *region = nullptr;
};

// A folder with a SOF of the part and an assignments file; the device the
// reprocessing makes current is dropped at the end.
class SOF_DIR
{
public:
    // The current device is global state. Left in place, it would reach the next test, and tests
    // that expect no current device after a run would fail.
    ~SOF_DIR() { DMGR_UTILITY::destroy_device(); }

    // The bytes come straight from the production writer, so a SOF made here has the layout that
    // the reprocessing reads. Calling it again replaces design.sof.
    void write_sof(const PGMIO_BITFIELD &bits, const MASKS &masks = {})
    {
        kvtest::write_file(m_dir.path() / "design.sof",
                           PGMIO_ASSEMBLER_SCRIBE::sof_bytes(bits, k_part, masks.sensitivity, masks.pr, masks.region));
    }
    void write_assignments(const std::string &body) { m_dir.write("bits.asm", assignments(body)); }
    // With write false the SOF and the raw binary stay untouched, but debug texts are still
    // produced. The debug text cases rely on this.
    bool run(bool write)
    {
        return asm_process_sof(FIO_PATH(m_dir.file("design.sof")), FIO_PATH(m_dir.file("bits.asm")), write);
    }
    std::string sof_bytes() const { return kvtest::read_file(m_dir.path() / "design.sof"); }
    // Parses design.sof again with the production reader, so a comparison covers the decoded bits
    // and not the container bytes.
    PGMIO_BITFIELD read_back() const
    {
        PGMIO_BITFIELD *bits = nullptr;
        PGMIO_SENSITIVITY_MAP *map = nullptr;
        PGMIO_PR_MASK *pr = nullptr;
        PGMIO_REGION_MASK *region = nullptr;
        std::string part;
        EXPECT_TRUE(PGMIO_ASSEMBLER_SCRIBE::read_pof(m_dir.file("design.sof"), bits, map, pr, region, part));
        // The reader hands over a heap object, which is released here after its value has been
        // copied out. After a failed read the pointer may be null; the test then has its failure
        // from EXPECT_TRUE and goes on with a default bit field instead of dereferencing null.
        std::unique_ptr<PGMIO_BITFIELD> owned(bits);
        return owned ? *owned : PGMIO_BITFIELD();
    }
    bool exists(const std::string &name) const { return std::filesystem::exists(m_dir.path() / name); }
    // The marker keeps a missing file apart from an empty one. An active debug mode with nothing
    // to list gives "", while an inactive one gives "<no file>".
    std::string text(const std::string &name) const
    {
        return exists(name) ? kvtest::read_file(m_dir.path() / name) : "<no file>";
    }
    const asm_test::ASSIGNMENTS_DIR &dir() const { return m_dir; }

private:
    asm_test::ASSIGNMENTS_DIR m_dir;
};

// The extra text is pasted directly behind the closing quote of filename, so it must start with a
// space, as in " cram_style='2-d'". A plain relative name ends up in the test's folder, where
// text() looks for it.
std::string debug(const std::string &name = "d.txt", const std::string &extra = "")
{
    return "<debug_mode value='true' filename='" + name + "'" + extra + "/>";
}
} // namespace

TEST(AsmProcessSof, OverrideRewritesTheSofAndWithoutTheWriteFlagWritesNothing)
{
    // Value 5 over addresses 8:11 goes in from the low bit: bits 8 and 10 become 1, 9 and 11
    // become 0. The JTAG code is read as hexadecimal. Both option register directions are covered,
    // clearing bit 0 and setting bit 7.
    const std::string body = "<bit_settings action='override'>"
                             "<cram><address_1d addr='8:11' value='5'/></cram>"
                             "<cff><address_1d addr='3' value='1'/></cff>"
                             "<option_register index='0' value='0'/><option_register index='7' value='1'/>"
                             "<expanded_option_register><address_1d addr='9' value='1'/></expanded_option_register>"
                             "<jtag_user_code value='1234abcd'/></bit_settings>";
    {
        // The dry run has its own scope so that its folder and current device are gone before the
        // writing run starts with the same input.
        SOF_DIR dir;
        dir.write_sof(device_bits(0x0F, 0x77));
        dir.write_assignments(body);
        const std::string before = dir.sof_bytes();
        dir.run(false);
        EXPECT_EQ(dir.sof_bytes(), before);
        EXPECT_FALSE(dir.exists("design.rbf"));
    }
    SOF_DIR dir;
    dir.write_sof(device_bits(0x0F, 0x77));
    dir.write_assignments(body);
    EXPECT_TRUE(dir.run(true));
    EXPECT_EQ(kvtest::posted_lines(), std::vector<std::string>{});
    // The option register starts as 0x0F. Clearing bit 0 gives 0x0E and setting bit 7 gives 0x8E.
    // The start value 0x77 of the JTAG code is replaced as a whole, not merged.
    PGMIO_BITFIELD expected = device_bits(0x8E, 0x1234ABCD);
    // Bits count from the low end of each byte: CRAM bits 8 and 10 are byte 1 = 0x05, CFF bit 3 is
    // byte 0 = 0x08, and option bit 9 is byte 1 = 0x02. Bytes not named here must keep what
    // device_bits gave them.
    expected.area(PGMIO_BITFIELD::CRAM)[1] = 0x05;
    expected.area(PGMIO_BITFIELD::CFF)[0] = 0x08;
    expected.area(PGMIO_BITFIELD::OPTION_BITS)[1] = 0x02;
    EXPECT_EQ(dir.read_back(), expected);
    const std::vector<uint8_t> &cram = expected.area(PGMIO_BITFIELD::CRAM);
    // The raw binary is the changed CRAM area byte for byte, without header or other areas, so 64
    // bytes here.
    EXPECT_EQ(dir.text("design.rbf"), std::string(cram.begin(), cram.end()));
    // The device of the SOF's part stays current.
    ASSERT_NE(DMGR_UTILITY::get_current_device(), nullptr);
    EXPECT_EQ(DMGR_UTILITY::get_current_device()->get_basic_info()->get_part_enum(), DEV_PART_SRN110F1517C2);
}

TEST(AsmProcessSof, SettingsThatSelectNothingChangeAndWriteNothing)
{
    SOF_DIR dir;
    dir.write_sof(device_bits(0x0F));
    dir.write_assignments("<bit_settings action='override'><option_register index='4' value='1'/></bit_settings>");
    // The section is for another part: the settings stay uninitialised.
    dir.dir().write("bits.asm", "<assembler_assignments><asm_assignments device='PLH040F1152C1'>"
                                "<bit_settings action='override'><option_register index='4' value='1'/>"
                                "</bit_settings></asm_assignments></assembler_assignments>");
    const std::string before = dir.sof_bytes();
    EXPECT_TRUE(dir.run(true)) << "selecting nothing is no failure";
    EXPECT_EQ(dir.sof_bytes(), before);
    EXPECT_FALSE(dir.exists("design.rbf"));
    // With no settings selected the run ends without making the SOF's part current, unlike an
    // override that is applied.
    EXPECT_EQ(DMGR_UTILITY::get_current_device(), nullptr);
}

// A SOF that cannot be read is named in an error with the reason, at once
// and without reading a FIFO, a device or a file beyond the bound; the run
// fails and writes nothing.
TEST(AsmProcessSof, ASofThatCannotBeReadIsNamedAndNothingIsWritten)
{
    SOF_DIR dir;
    dir.write_assignments("<bit_settings action='override'><cram><address_1d addr='1' value='1'/></cram>"
                          "</bit_settings>");
    const std::filesystem::path d = dir.dir().path();
    // The good bytes are built in memory only and serve as the source of the two broken copies, so
    // no readable SOF lies in the folder.
    const std::string good = PGMIO_ASSEMBLER_SCRIBE::sof_bytes(device_bits(), k_part, nullptr, nullptr, nullptr);
    std::string damaged = good;
    // One flipped bit leaves the length as it was, so a check of the size alone would not notice
    // it. The truncated copy covers the other way, with the last ten bytes missing.
    damaged[30] = static_cast<char>(damaged[30] ^ 0x40);
    kvtest::write_file(d / "truncated.sof", good.substr(0, good.size() - 10));
    kvtest::write_file(d / "damaged.sof", damaged);
    std::filesystem::create_directory(d / "folder.sof");
    // Opening a FIFO for reading blocks until a writer appears, and none ever does here. If the
    // file type were not checked first, the test would hang instead of failing.
    ASSERT_EQ(::mkfifo((d / "fifo.sof").c_str(), 0600), 0);
    kvtest::write_file(d / "huge.sof", "");
    // Truncate extends the empty file to one byte above the bound without writing data, so the
    // smallest refused size is tested at little cost in disk space. The file has to exist first,
    // hence the write before it.
    ASSERT_EQ(::truncate((d / "huge.sof").c_str(), static_cast<off_t>(PGMIO_MAX_FILE_BYTES + 1)), 0);
    // The listing is taken once all the bad files are in place. Any later difference is then
    // something the run itself left behind, such as a temporary file.
    const std::vector<std::string> entries = kvtest::folder_entries(d);

    // The device /dev/zero never reaches an end of file, so reading it to the end would not
    // finish. The reasons are compared word for word; the number in the last one is
    // PGMIO_MAX_FILE_BYTES in decimal.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {(d / "fifo.sof").string(), "not a regular file"},
        {(d / "folder.sof").string(), "not a regular file"},
        {"/dev/zero", "not a regular file"},
        {(d / "missing.sof").string(), "No such file or directory"},
        {(d / "truncated.sof").string(), "truncated or damaged"},
        {(d / "damaged.sof").string(), "truncated or damaged"},
        {(d / "huge.sof").string(), "larger than 268435456 bytes"},
    };
    for (const auto &[path, reason] : cases)
    {
        SCOPED_TRACE(path);
        // Recorded messages add up across runs, so without clearing them the second path would
        // also see the first path's error.
        msg_clear_recorded();
        EXPECT_FALSE(asm_process_sof(FIO_PATH(path), FIO_PATH(dir.dir().file("bits.asm")), true));
        EXPECT_EQ(kvtest::posted_lines(),
                  std::vector<std::string>{"Error (115042): Cannot read the file \"" + path + "\": " + reason});
        EXPECT_EQ(kvtest::folder_entries(d), entries);
        EXPECT_EQ(DMGR_UTILITY::get_current_device(), nullptr);
    }
}

// A rewritten SOF, or the raw binary written after it, that cannot be
// written: the run fails naming it, and the SOF and the raw binary of the
// run before stay as they were (they land together or not at all).
TEST(AsmProcessSof, ASofThatCannotBeWrittenStaysAsItWas)
{
    // The two outputs are blocked in different ways: the SOF by a limit on file size, the raw
    // binary by a directory that already has its name. The second case matters most, because there
    // the new SOF itself could be written and must still not replace the old one.
    for (const char *blocked : {"design.sof", "design.rbf"})
    {
        SCOPED_TRACE(blocked);
        SOF_DIR dir;
        dir.write_sof(device_bits());
        dir.write_assignments("<bit_settings action='override'><cram><address_1d addr='1' value='1'/></cram>"
                              "</bit_settings>");
        const std::string before = dir.sof_bytes();
        std::string reason = "File too large";
        const bool rbf = std::string(blocked) == "design.rbf";
        if (rbf)
        {
            // The file inside keeps the directory from being empty, so it cannot simply be removed
            // or replaced to make room for the raw binary.
            kvtest::write_file(dir.dir().path() / blocked / "inside", "");
            reason = "Is a directory";
        }
        const std::vector<std::string> entries = kvtest::folder_entries(dir.dir().path());
        msg_clear_recorded();
        // Starting from true means that the later check passes only when the run itself has
        // answered false.
        bool ok = true;
        {
            std::optional<kvtest::SCOPED_FILE_SIZE_LIMIT> limit;
            // Half of the present size is too little for the rewritten SOF. The limit ends with
            // this block, so that it covers the run and not the test's own work afterwards.
            if (!rbf)
                limit.emplace(before.size() / 2);
            ok = dir.run(true);
        }
        EXPECT_FALSE(ok);
        EXPECT_EQ(kvtest::posted_lines(), std::vector<std::string>{"Error (115041): Cannot write the file \"" +
                                                                   dir.dir().file(blocked) + "\": " + reason});
        EXPECT_EQ(dir.sof_bytes(), before);
        // An unchanged listing also shows that no partly written or temporary file stays in the
        // folder after the failure.
        EXPECT_EQ(kvtest::folder_entries(dir.dir().path()), entries);
    }
}

TEST(AsmProcessSof, DebugTextsListTheForcedReadAndComparedBitsExactly)
{
    struct CASE
    {
        const char *label;
        std::string body;
        PGMIO_BITFIELD bits;
        std::string expected;
    };
    // Read and compare elements need a device with known bits: option register bits 0 to 3 set,
    // JTAG code 6 (binary 110), and CRAM bits 0 and 2 set by the 0x05 in the next line.
    PGMIO_BITFIELD read_bits = device_bits(0x0F, 6);
    read_bits.area(PGMIO_BITFIELD::CRAM)[0] = 0x05;
    const std::string ov = "<bit_settings action='override'>";
    // Override lists the forced values, read lists the device's values and ignores those in the
    // file, and compare lists 1 where the two differ. Comparing 4 over bits 0:3 expects 0,0,1,0
    // against 1,0,1,0 in the device, so only bit 0 shows 1. The JTAG line is the device's code in
    // binary even when it is equal. In 2-d style address 205 becomes row 2, column 5, at 100
    // columns a row. Bits from earlier override elements are listed too, but without their
    // descriptions.
    const CASE cases[] = {
        {"empty", ov + debug() + "</bit_settings>", device_bits(), ""},
        {"1-d", ov + "<cram><address_1d addr='205' value='1'/></cram>" + debug() + "</bit_settings>", device_bits(),
         "$CRAM\n205 : 1\n\n"},
        {"2-d", ov + "<cram><address_1d addr='205' value='1'/></cram>" + debug("d.txt", " cram_style='2-d'") +
                    "</bit_settings>",
         device_bits(), "$CRAM\n2 5 : 1\n\n"},
        {"description", ov + "<cram><address_1d addr='205' value='1' desc='x'/></cram>" + debug() + "</bit_settings>",
         device_bits(), "$CRAM\n205 : 1 : x\n\n"},
        {"description beyond ASCII",
         ov + "<cram><address_1d addr='205' value='1' desc='Stufe \u00e9\u20ac'/></cram>" + debug() + "</bit_settings>",
         device_bits(), "$CRAM\n205 : 1 : Stufe \u00e9\u20ac\n\n"},
        {"cff", ov + "<cff><address_1d addr='12' value='0'/></cff>" + debug() + "</bit_settings>", device_bits(),
         "$CFF\n12 : 0\n\n"},
        {"option bits",
         ov + "<expanded_option_register><address_1d addr='2' value='1'/></expanded_option_register>" + debug() +
             "</bit_settings>",
         device_bits(), "$OPTION_REG\n2 : 1\n\n"},
        {"option register",
         ov + "<option_register index='0' value='1'/><option_register index='3' value='0'/>" + debug() +
             "</bit_settings>",
         device_bits(), "\n$OPTION_REGISTER\n0 : 1\n3 : 0\n"},
        {"jtag", ov + "<jtag_user_code value='5'/>" + debug() + "</bit_settings>", device_bits(),
         "\n$JTAG_USER_CODE : 101\n"},
        {"earlier override elements",
         ov + "<cram><address_1d addr='1' value='1' desc='first'/></cram></bit_settings>" + ov +
             "<cram><address_1d addr='2' value='1' desc='second'/></cram>" + debug() + "</bit_settings>",
         device_bits(), "$CRAM\n1 : 1\n2 : 1 : second\n\n"},
        {"read",
         "<bit_settings action='read'><cram><address_1d addr='0:3' value='0'/></cram>"
         "<option_register index='1' value='0'/><jtag_user_code value='0'/>" +
             debug() + "</bit_settings>",
         read_bits, "$CRAM\n0 : 1\n1 : 0\n2 : 1\n3 : 0\n\n\n$OPTION_REGISTER\n1 : 1\n\n$JTAG_USER_CODE : 110\n"},
        {"compare",
         "<bit_settings action='compare'><cram><address_1d addr='0:3' value='4'/></cram>"
         "<option_register index='0' value='1'/><option_register index='5' value='1'/>"
         "<jtag_user_code value='6'/>" +
             debug() + "</bit_settings>",
         read_bits, "$CRAM\n0 : 1\n1 : 0\n2 : 0\n3 : 0\n\n\n$OPTION_REGISTER\n0 : 0\n5 : 1\n\n$JTAG_USER_CODE : 110\n"},
        {"inactive debug mode",
         "<bit_settings action='read'><cram><address_1d addr='0' value='0'/></cram>"
         "<debug_mode value='false' filename='d.txt'/></bit_settings>",
         read_bits, "<no file>"},
    };
    for (const CASE &c : cases)
    {
        SCOPED_TRACE(c.label);
        SOF_DIR dir;
        dir.write_sof(c.bits);
        dir.write_assignments(c.body);
        // The write flag is off because only the debug text matters here; the text is expected all
        // the same.
        dir.run(false);
        EXPECT_EQ(dir.text("d.txt"), c.expected);
    }
}

TEST(AsmProcessSof, ReadAndCompareElementsNeverChangeWhatIsWritten)
{
    SOF_DIR dir;
    // 0x40 has only option bit 6 set. Bit 4 is clear, so the compare element finds a difference
    // there and none at bit 6.
    dir.write_sof(device_bits(0x40, 6));
    // The compare element expects bit 4 set and a differing JTAG code; the
    // read element after it still sees the device's own register.
    dir.write_assignments("<bit_settings action='override'><option_register index='0' value='1'/></bit_settings>"
                          "<bit_settings action='compare'><option_register index='4' value='1'/>"
                          "<option_register index='6' value='1'/><jtag_user_code value='0'/>" +
                          debug("c.txt") +
                          "</bit_settings>"
                          "<bit_settings action='read'><option_register index='4' value='1'/>"
                          "<option_register index='6' value='1'/><jtag_user_code value='0'/>" +
                          debug("r.txt") + "</bit_settings>");
    dir.run(true);
    // Only the override's bit 0 is added: 0x40 becomes 0x41. Bit 4 stays clear although the
    // compare and read elements both name it with value 1, and the JTAG code stays 6 although both
    // give 0.
    EXPECT_EQ(dir.read_back().get_option_reg(), 0x41u);
    EXPECT_EQ(dir.read_back().get_jtag_user_code(), 6u);
    // The two texts have opposite values for the same bits: compare reports the difference (bit 4
    // differs, bit 6 does not), and read reports the register itself (bit 4 is 0, bit 6 is 1).
    EXPECT_EQ(dir.text("c.txt"), "\n$OPTION_REGISTER\n4 : 1\n6 : 0\n\n$JTAG_USER_CODE : 110\n");
    EXPECT_EQ(dir.text("r.txt"), "\n$OPTION_REGISTER\n4 : 0\n6 : 1\n\n$JTAG_USER_CODE : 110\n");
}

// Each case must stop with one exact internal error before any output lands, even though the run
// is allowed to write. The expected text is either the condition that failed or a composed
// message, so rewording a check in the reader breaks its case here.
TEST(AsmProcessSof, RefusalsAreInternalErrorsAndLeaveTheSofAsItWas)
{
    struct CASE
    {
        const char *label;
        std::string body;
        PGMIO_BITFIELD bits;
        MASKS masks;
        // "@" stands for the run's folder.
        std::string expected;
        // Writes fail beyond this many bytes, as on a full disk (0: no limit).
        unsigned long long write_limit = 0;
    };
    // These objects are declared outside the loop because the cases keep only their addresses,
    // which must be valid at each write_sof.
    const PGMIO_SENSITIVITY_MAP map{{1}};
    const PGMIO_PR_MASK pr{{1}};
    const PGMIO_REGION_MASK region{{1}};
    const std::string ov = "<bit_settings action='override'>";
    const std::string plain = ov + "<cram><address_1d addr='1' value='1'/></cram></bit_settings>";
    // Turns a self-closing element into one that encloses a select. For "<element_index
    // index='0'/>" it drops the last two characters, adds ">" and takes the 13 characters between
    // "<" and the first space as the closing tag's name. The element must therefore end in "/>"
    // and have at least one attribute.
    const auto select = [&](const std::string &element, const std::string &attributes) {
        return ov + "<archgroups>" + element.substr(0, element.size() - 2) + "><select " + attributes + "/>" +
               "</" + element.substr(1, element.find(' ') - 1) + "></archgroups></bit_settings>";
    };
    // Option register indexes wrap at 32, so 35 collides with 3, while the message quotes the
    // index as written. Areas end at their size in bits: 64 CRAM bytes make 511 the last address,
    // 8 CFF bytes make it 63, so 512 and 64 are the first ones refused. The sensitivity map is
    // refused even when the SOF has no CRAM at all. In the last case the text "$CRAM", "1 : 1" and
    // a blank line take 13 bytes, well above the limit of 4.
    const CASE cases[] = {
        {"capital action", "<bit_settings action='Override'/>", device_bits(), {},
         "write_mode || compare_mode || read_mode"},
        {"read without debug mode", "<bit_settings action='read'><cram><address_1d addr='1' value='1'/></cram></bit_settings>",
         device_bits(), {},
         "Assembler \"bit_settings\" action modes \"read\" or \"compare\" require that a \"debug_mode\" element is "
         "specified"},
        {"two JTAG codes", ov + "<jtag_user_code value='1'/></bit_settings>" + ov + "<jtag_user_code value='2'/></bit_settings>",
         device_bits(), {}, "Found repeated JTAG user code settings"},
        {"index 3 twice", ov + "<option_register index='3' value='1'/></bit_settings>" + ov +
                              "<option_register index='3' value='0'/></bit_settings>",
         device_bits(), {}, "Found repeated forced bit settings for option register index 3" + k_in_file},
        {"index 35 is bit 3", ov + "<option_register index='3' value='1'/></bit_settings>" + ov +
                                  "<option_register index='35' value='1'/></bit_settings>",
         device_bits(), {}, "Found repeated forced bit settings for option register index 35" + k_in_file},
        {"option register value 2", ov + "<option_register index='1' value='2'/></bit_settings>", device_bits(), {},
         "(temp == 0) || (temp == 1)"},
        {"no CFF bits",
         "<bit_settings action='read'><cff><address_1d addr='1' value='1'/></cff>" + debug() + "</bit_settings>",
         device_bits(0, 0, 64, 0), {}, "CFF bits don't exist for this device family"},
        {"forced CRAM bit beyond the area", ov + "<cram><address_1d addr='512' value='1'/></cram></bit_settings>",
         device_bits(), {}, "Bit settings address word 0x00000200 lies outside its area of the bit field"},
        {"read CFF bit beyond the area",
         "<bit_settings action='read'><cff><address_1d addr='64' value='1'/></cff>" + debug() + "</bit_settings>",
         device_bits(), {}, "Bit settings address word 0xA0000040 lies outside its area of the bit field"},
        {"sensitivity map", plain, device_bits(), {&map, nullptr, nullptr},
         "Assembler XML script is not supported for a SOF with sensitivty data"},
        {"PR mask", plain, device_bits(), {nullptr, &pr, nullptr}, "pr_mask == NULL"},
        {"region mask", plain, device_bits(), {nullptr, nullptr, &region}, "sp_mask == NULL"},
        {"sensitivity map of an unreadable SOF", plain, device_bits(0, 0, 0), {&map, nullptr, nullptr},
         "Assembler XML script is not supported for a SOF with sensitivty data"},
        {"unknown block type", select("<element_index index='0' block_type='lab2'/>", "arch_type='mux'"), device_bits(),
         {}, "No match found for block type \"lab2\" in block index element" + k_in_file},
        {"unknown group type", select("<element_index index='0'/>", "arch_type='Mux'"), device_bits(), {},
         "No match found for archgroup type \"Mux\" in archgroup select element" + k_in_file},
        {"array_index_value 2", select("<element_index index='0'/>", "arch_type='mux' array_index_value='2'"),
         device_bits(), {}, "array_index_value == 0 || array_index_value == 1"},
        {"array_index -2", select("<element_index index='0'/>", "arch_type='mux' array_index='-2'"), device_bits(), {},
         "Archgroup select array_index -2 lies before the group's settings" + k_in_file},
        {"value true", select("<element_index index='0'/>", "arch_type='mux' value='true'"), device_bits(), {},
         "ram_select_value || (::gen_strcmp(str.c_str(), \"0\") == 0)"},
        {"value on all elements", select("<all_elements block_type='lab'/>", "arch_type='mux' arg='1' value='1'"),
         device_bits(), {},
         "No support available for RAM-based select function upon all muxes for this archgroup (type = ARCH_MUX, "
         "index = 0, block_type = BLOCK_LAB)"},
        {"no such group", select("<element_index index='0'/>", "arch_type='delay_chain' arch_index='4'"),
         device_bits(), {},
         "Archgroup not found in Assembler database (type = ARCH_DELAY_CHAIN, index = 4, block_type = "
         "BLOCK_NO_TYPE)"},
        {"chip name without a chip", ov + debug("[project]_bits.txt") + "</bit_settings>", device_bits(), {},
         "hdb_chip != NULL"},
        {"debug text that cannot be opened", ov + debug("no/such/folder/d.txt") + "</bit_settings>", device_bits(), {},
         "Cannot open file no/such/folder/d.txt for bit settings debug output"},
        {"debug text that cannot be written",
         ov + "<cram><address_1d addr='1' value='1'/></cram>" + debug() + "</bit_settings>", device_bits(), {},
         "Cannot write file @/d.txt for bit settings debug output", 4},
    };
    for (const CASE &c : cases)
    {
        SCOPED_TRACE(c.label);
        SOF_DIR dir;
        dir.write_sof(c.bits, c.masks);
        dir.write_assignments(c.body);
        const std::string before = dir.sof_bytes();
        std::string expected = c.expected;
        // The folder is known only once SOF_DIR exists, so the placeholder is filled in here. Only
        // the first "@" is replaced, and cases without one keep their text.
        if (const size_t at = expected.find('@'); at != std::string::npos)
            expected.replace(at, 1, dir.dir().path().string());
        EXPECT_EQ(kvtest::internal_error_of([&] {
                      // The limit lives inside the lambda, so it starts after the SOF and
                      // assignments are written and is lifted when the lambda is left, also by an
                      // exception.
                      std::unique_ptr<kvtest::SCOPED_FILE_SIZE_LIMIT> limit;
                      if (c.write_limit != 0)
                          limit = std::make_unique<kvtest::SCOPED_FILE_SIZE_LIMIT>(c.write_limit);
                      dir.run(true);
                  }).expression,
                  expected);
        EXPECT_EQ(dir.sof_bytes(), before);
        EXPECT_FALSE(dir.exists("design.rbf"));
    }
}

namespace
{
// A device of 100 CRAM columns whose die holds the groups a test gives, a bit
// field, and a chip entry named "top" of the given base family.
class GROUP_RUN
{
public:
    // The family goes only into the chip entry; device and die are of the same part in every test.
    // A test can thus change the family rule without changing the bits' layout.
    explicit GROUP_RUN(DEV_FAMILY_ENUM family = DEV_FAMILY_SARNDEL)
        : m_device(DEV_DEVICE::create(DEV_PART_SRN110F1517C2)), m_die(DEV_PART_SRN110F1517C2)
    {
        // The die's own groups are removed so that a selection can match only what the test adds,
        // and the expected addresses follow from add() alone.
        m_die.clear_arch_groups();
        m_hdb_chip.set_name_and_type("top", 0);
        // The entry receives the address of m_hdb_chip. That member is declared before m_chip and
        // is therefore destroyed after it.
        m_chip.set_chip(&m_hdb_chip);
        m_chip.set_base_family_enum(family);
    }
    // Each element gets two neighbouring CRAM bits, starting at first_bit + 2 * e. With first_bit
    // 30, element 2 has bits 34 and 35. The patterns map an arg to the values of those bits, so
    // arg 3 with pattern 3 sets both; names map an arg_string to an arg. The order of calls
    // matters when several groups match the same selection.
    void add(ASMDB_ARCH_GROUP_TYPE type, int32_t index, ASMDB_ARCH_GROUP_BLOCK_TYPE block, int32_t elements,
             int32_t first_bit, std::map<uint32_t, uint32_t> patterns, std::map<std::string, uint32_t> names = {})
    {
        ASMDB_ARCH_GROUP_TABLE table;
        table.type = type;
        table.index = index;
        table.block_type = block;
        // The bcm block type is kept equal to the block type, so a selection by bcm_block finds
        // the same group as one by block_type.
        table.bcm_block_type = block;
        for (int32_t e = 0; e < elements; ++e)
            table.elements.push_back({first_bit + 2 * e, first_bit + 2 * e + 1});
        table.patterns = std::move(patterns);
        table.arg_names = std::move(names);
        m_die.add_arch_group(std::make_unique<ASMDB_TABLE_ARCH_GROUP>(std::move(table)));
    }
    // Applies one override element's body; answers its debug text, or the
    // internal error's text.
    std::string apply(const std::string &body, bool with_chip = true, const std::string &file = "d.txt",
                      PGMIO_BITFIELD bits = device_bits())
    {
        // The debug element is always appended, because the debug text is how the tests see which
        // bits were selected. A body must not bring its own.
        m_dir.write("bits.asm", assignments("<bit_settings action='override'>" + body + debug(file) +
                                            "</bit_settings>"));
        ASM_OPTIONS options;
        options.load(FIO_PATH(m_dir.file("bits.asm")), "", k_part, "");
        EXPECT_TRUE(options.is_initialized());
        ASM_BITFIELD bitfield(std::make_unique<PGMIO_BITFIELD>(std::move(bits)));
        std::vector<DB_BIT_SETTING> settings;
        // The trap has to be in scope around the call for an internal error to arrive as an
        // exception that can be caught below.
        MSG_INTERNAL_ERROR_TRAP trap;
        try
        {
            options.apply_bit_settings(settings, &bitfield, m_device.get(), &m_die, m_die.get_dirt(),
                                       with_chip ? &m_chip : nullptr);
        }
        catch (const MSG_INTERNAL_ERROR_EXCEPTION &e)
        {
            // Errors and debug texts come back through the same string, so a test compares either
            // one with a single expectation.
            return e.expression;
        }
        // A leading "[project]" (9 characters) is expected to become the chip's name:
        // "[project]_bits.txt" is read back as "top_bits.txt". The check is for lower case at the
        // start only, so any other name is looked up unchanged.
        const std::string name = file.rfind("[project]", 0) == 0 ? "top" + file.substr(9) : file;
        return kvtest::read_file(m_dir.path() / name);
    }

private:
    asm_test::ASSIGNMENTS_DIR m_dir;
    std::unique_ptr<DEV_DEVICE> m_device;
    ASMDB_DIE m_die;
    HDB_CHIP m_hdb_chip;
    CDB_CHIP_DB_ENTRY m_chip;
};

std::string element_index(const std::string &attributes, const std::string &select)
{
    return "<archgroups><element_index " + attributes + "><select " + select + "/></element_index></archgroups>";
}
} // namespace

TEST(AsmArchgroups, SelectionsTakeTheMatchingGroupsBits)
{
    struct CASE
    {
        const char *label;
        DEV_FAMILY_ENUM family;
        // Switches on asm_xml_relax_bcm_index for the case, which makes the search stop at the
        // first matching group even if that group lacks the arg.
        bool relax;
        std::string body;
        std::string expected;
    };
    // Addresses follow from the groups added in the loop. Element 1 of the LAB multiplexers shows
    // the search: the group at 10 has no arg 3, so the one at 20 answers with bits 22 and 23;
    // relaxed, the first is taken and nothing is listed. With array_index 1 only the second bit of
    // each element is taken, 31, 33, 35 and 37, with array_index_value as its value. A clock
    // selector value on element 1 gives 42 and 43, but for DEV_FAMILY_TAVISH all of 40 to 43.
    const CASE cases[] = {
        {"default description", DEV_FAMILY_SARNDEL, false,
         element_index("index='2'", "arch_type='lut_mask' arch_index='1' arg='3'"),
         "$CRAM\n34 : 1 : arch_type = ARCH_LUT_MASK, arch_index = 1, group_index = 2\n"
         "35 : 1 : arch_type = ARCH_LUT_MASK, arch_index = 1, group_index = 2\n\n"},
        {"default description with block type and value", DEV_FAMILY_SARNDEL, false,
         element_index("index='1' block_type='clock'", "arch_type='clock_select' arg='3' value='0'"),
         "$CRAM\n42 : 0 : arch_type = ARCH_CLOCK_SELECT, arch_index = 0, block_type = BLOCK_CLOCK, value = 0, "
         "group_index = 1\n43 : 0 : arch_type = ARCH_CLOCK_SELECT, arch_index = 0, block_type = BLOCK_CLOCK, value "
         "= 0, group_index = 1\n\n"},
        {"every second setting of a group of four", DEV_FAMILY_SARNDEL, false,
         "<archgroups><all_elements><select arch_type='lut_mask' arch_index='1' arg='3' array_index='1' "
         "array_index_value='0' desc='d'/></all_elements></archgroups>",
         "$CRAM\n31 : 0 : d\n33 : 0 : d\n35 : 0 : d\n37 : 0 : d\n\n"},
        {"whole group by name", DEV_FAMILY_SARNDEL, false,
         "<archgroups><all_elements><select arch_type='lut_mask' arch_index='1' arg_string='all' desc='n'/>"
         "</all_elements></archgroups>",
         "$CRAM\n30 : 1 : n\n31 : 1 : n\n32 : 1 : n\n33 : 1 : n\n34 : 1 : n\n35 : 1 : n\n36 : 1 : n\n37 : 1 : n\n\n"},
        {"a group failing its test is passed over", DEV_FAMILY_SARNDEL, false,
         element_index("index='1' block_type='lab'", "arch_type='mux' arg='3' desc='m'"),
         "$CRAM\n22 : 1 : m\n23 : 1 : m\n\n"},
        {"relaxed: the first matching group is taken", DEV_FAMILY_SARNDEL, true,
         element_index("index='1' block_type='lab'", "arch_type='mux' arg='3' desc='m'"), ""},
        {"bcm block named in any case", DEV_FAMILY_SARNDEL, false,
         element_index("index='0' block_type='clock'", "arch_type='clock_select' arg='3' bcm_block='block_clock' "
                                                         "desc='b'"),
         "$CRAM\n40 : 1 : b\n41 : 1 : b\n\n"},
        {"fallback to the group without a block type", DEV_FAMILY_SARNDEL, false,
         element_index("index='0' block_type='io'", "arch_type='lut_mask' arch_index='1' arg='3' desc='f'"),
         "$CRAM\n30 : 1 : f\n31 : 1 : f\n\n"},
        {"block type 1 reads as no block type", DEV_FAMILY_SARNDEL, false,
         element_index("index='3' block_type='any'", "arch_type='lut_mask' arch_index='1' arg='3' desc='a'"),
         "$CRAM\n36 : 1 : a\n37 : 1 : a\n\n"},
        {"clock selector value on one element", DEV_FAMILY_SARNDEL, false,
         element_index("index='1' block_type='clock'", "arch_type='clock_select' arg='3' value='1' desc='c'"),
         "$CRAM\n42 : 1 : c\n43 : 1 : c\n\n"},
        {"clock selector value on every element of family 61", DEV_FAMILY_TAVISH, false,
         element_index("index='1' block_type='clock'", "arch_type='clock_select' arg='3' value='1' desc='c'"),
         "$CRAM\n40 : 1 : c\n41 : 1 : c\n42 : 1 : c\n43 : 1 : c\n\n"},
        {"locations and names change nothing", DEV_FAMILY_SARNDEL, false,
         "<archgroups><element_location x='1'/><pin_location/><element_name>n</element_name></archgroups>", ""},
    };
    for (const CASE &c : cases)
    {
        SCOPED_TRACE(c.label);
        GROUP_RUN run(c.family);
        // Two LAB multiplexers: the first has two elements and no arg 3.
        run.add(ASMDB_ARCH_GROUP_TYPE_MUX, 0, ASMDB_ARCH_GROUP_BLOCK_TYPE_LAB, 2, 10, {{1, 1}, {2, 2}});
        // Same type, index and block type as the group before, but with arg 3. Adding the two in
        // the other order would make the passed-over and relaxed cases lose their meaning.
        run.add(ASMDB_ARCH_GROUP_TYPE_MUX, 0, ASMDB_ARCH_GROUP_BLOCK_TYPE_LAB, 4, 20, {{1, 1}, {2, 2}, {3, 3}});
        // This group has no block type, so it also serves selections whose block type has no group
        // of its own, such as 'io'. The name "all" stands for arg 3.
        run.add(ASMDB_ARCH_GROUP_TYPE_LUT_MASK, 1, ASMDB_ARCH_GROUP_BLOCK_TYPE_NONE, 4, 30, {{3, 3}}, {{"all", 3}});
        run.add(ASMDB_ARCH_GROUP_TYPE_CLOCK_SELECT, 0, ASMDB_ARCH_GROUP_BLOCK_TYPE_CLOCK, 2, 40, {{3, 3}});
        if (c.relax)
            cfg_set_on("asm_xml_relax_bcm_index");
        EXPECT_EQ(run.apply(c.body), c.expected);
    }
}

// The family is taken from the chip entry. With a null chip the selection stays on element 1, bits
// 42 and 43, although the same request with a DEV_FAMILY_TAVISH chip covers 40 to 43.
TEST(AsmArchgroups, WithoutAChipTheFamilyRuleDoesNotApply)
{
    GROUP_RUN run(DEV_FAMILY_TAVISH);
    run.add(ASMDB_ARCH_GROUP_TYPE_CLOCK_SELECT, 0, ASMDB_ARCH_GROUP_BLOCK_TYPE_CLOCK, 2, 40, {{3, 3}});
    EXPECT_EQ(run.apply(element_index("index='1' block_type='clock'",
                                      "arch_type='clock_select' arg='3' value='1' desc='c'"),
                        false),
              "$CRAM\n42 : 1 : c\n43 : 1 : c\n\n");
}

// Only a lower-case "[project]" at the very start of the file name is replaced.
// "[Project]_bits.txt" and "x[project].txt" are created literally, which apply() checks by reading
// back exactly those names.
TEST(AsmBitSettings, ChipNamedDebugFilesAndMissingAreas)
{
    const std::string bit = "<cram><address_1d addr='1' value='1'/></cram>";
    {
        GROUP_RUN run;
        EXPECT_EQ(run.apply(bit, true, "[project]_bits.txt"), "$CRAM\n1 : 1\n\n");
    }
    {
        GROUP_RUN run;
        EXPECT_EQ(run.apply(bit, true, "[Project]_bits.txt"), "$CRAM\n1 : 1\n\n");
    }
    {
        GROUP_RUN run;
        EXPECT_EQ(run.apply(bit, true, "x[project].txt"), "$CRAM\n1 : 1\n\n");
    }
    // A bit field without CRAM: no forced bit reaches it.
    GROUP_RUN run;
    // With no CRAM bytes every address is out of range, so even bit 1 is refused instead of being
    // dropped silently.
    EXPECT_EQ(run.apply(bit, true, "d.txt", device_bits(0, 0, 0)),
              "Bit settings address word 0x00000001 lies outside its area of the bit field");
}

TEST(AsmProcessSof, TopLevelReadersRunWithoutBitSettingsAndTheRunIsFramedByDebugLines)
{
    {
        // Nothing to apply: the bits come back as they were; the top-level
        // tokens file and package are still read.
        SOF_DIR dir;
        dir.write_sof(device_bits(0x0F, 6));
        // The package refers to T1, which this file defines, so both must be read without an error
        // although no bit_settings element uses them.
        dir.dir().write("t.tok", "T1 3:4\n");
        dir.write_assignments("<token_file filename='t.tok'/><address_package name='P' bit_type='cram'>"
                              "<token_1d name='T1' value='3'/></address_package>");
        // The comparison is made on decoded bits, so it holds whether or not the run writes the
        // container again.
        const PGMIO_BITFIELD before = dir.read_back();
        dir.run(true);
        EXPECT_EQ(dir.read_back(), before);
        std::vector<std::string> lines;
        for (const MSG_DEBUG_RECORD &record : msg_recorded_debug())
        {
            // Searching backwards from position 0 tests for a prefix. Other debug lines are
            // ignored, while a "Successfully generated" line is kept so that the exact comparison
            // below fails if one appears.
            if (record.text.rfind("ASM ", 0) == 0 || record.text.rfind("Successfully generated", 0) == 0)
                lines.push_back(record.text);
        }
        EXPECT_EQ(lines, (std::vector<std::string>{"ASM Begin", "ASM End"}));
    }
    SOF_DIR dir;
    dir.write_sof(device_bits());
    // Both refusals come from elements outside bit_settings, which shows that these are checked
    // even when there are no bits to apply. The second assignments file replaces the first in the
    // same folder, and the SOF is reused.
    dir.write_assignments("<token_file filename='missing.tok'/>");
    EXPECT_EQ(kvtest::internal_error_of([&] { dir.run(true); }).expression,
              "Cannot find token file missing.tok as specified in the ASM Options file");
    dir.write_assignments("<address_package name='P' bit_type='flash'/>");
    EXPECT_EQ(kvtest::internal_error_of([&] { dir.run(true); }).expression,
              "Address package name \"P\" contains unsupported bit_type \"flash\".");
}
