// The HPS hand-off: the buffer's layout and writers, the register tables of
// both families, the hand-off text, the stored "HANDOFF" record, the boot-
// loader file and the dump files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "asm_compile_fixture.h"
#include "asm_hps.h"
#include "blocksettings/blocksettings.h"
#include "khd_partition_sys.h"
#include "partcatalog/partcatalog_resources.h"
#include "runtimeinfo/runtimeinfo.h"
#include "socdata/socdata.h"
#include "socdata/socdata.pb.h"

namespace
{
constexpr const char *k_corrupted = "Unexpected or corrupted data in the HPS hand off";

// Drives the hand-off step alone. A test sets the text and perhaps a preloaded section, calls
// run(), and then compares three views of the result: the copied map and record, chip 0's
// "HANDOFF" section, and the files in the project folder.
struct HPS_FIXTURE : ASM_COMPILE_FIXTURE
{
    explicit HPS_FIXTURE(const std::string &family, int partitions = 1) : ASM_COMPILE_FIXTURE(family, partitions)
    {
        // Output goes to the project folder, which is where output() looks for the files.
        gen_set_project_output_directory(dir.str());
    }
    // The output directory and changed resource counts live outside the fixture, so they are
    // undone here, or the next test would start with them. This runs before the base class is torn
    // down.
    ~HPS_FIXTURE()
    {
        gen_set_project_output_directory("");
        dev_clear_resource_count_changes();
    }

    CDB_CHIP_DB_ENTRY *chip() { return CDB_CMP_ENTRY::get_db_entries(facade.get_revision_section())->get_chip_db_entry(); }
    bool pellish() { return chip()->get_base_family_enum() == DEV_FAMILY_PELLISH; }

    // The hand-off text as the top partition's option 180.
    void set_text(const std::string &text)
    {
        design->get_top_partition().get_hdb().get_root()->set_string_option(180, text);
    }

    // Chip 0's "HANDOFF" section holds the record before the step.
    static void preload(const PB::HANDOFF_HPS &record) { preload_bytes(record.SerializeAsString()); }
    // Takes raw bytes so that a test can also store data that does not parse. The section store is
    // created just when chip 0 has none, which keeps other sections in place.
    static void preload_bytes(const std::string &bytes)
    {
        DBCM_CHIP *chip0 = DBCM_DB_MANAGER::get_instance()->get_chip(0);
        DBCM_VSECTIONS *store = chip0->get_vsections() ? chip0->get_vsections() : chip0->create_vsections();
        store->add_or_overwrite("HANDOFF", 1, 10, bytes, true);
    }
    static const DBCM_VSECTION *stored_section()
    {
        const DBCM_VSECTIONS *store = DBCM_DB_MANAGER::get_instance()->get_chip(0)->get_vsections();
        return store != nullptr ? store->get("HANDOFF") : nullptr;
    }
    // Uses EXPECT and an explicit null test, because gtest's ASSERT macros return without a value
    // and so cannot stand in a function that returns a record.
    static PB::HANDOFF_HPS stored()
    {
        PB::HANDOFF_HPS record;
        const DBCM_VSECTION *section = stored_section();
        EXPECT_NE(section, nullptr);
        if (section != nullptr)
        {
            EXPECT_TRUE(record.ParseFromString(section->bytes));
        }
        return record;
    }

    // The whole step with the family variant of the chip's base family.
    template <class HANDOFF>
    void run_as()
    {
        // The step object lives for this call, so the map and the record are copied into the
        // fixture for later checks. If the step fails with an internal error, both keep their
        // earlier values.
        HANDOFF handoff(&facade, chip(), 0x5u, &DEV_PART_MANAGER::get());
        handoff.add_hand_off_data_into_dbcm();
        map = handoff.get_register_map();
        record = handoff.get_record();
    }
    void run()
    {
        // Each family has its own step class with its own tables. A chip of any family other than
        // Pellish is run with the SRN class.
        if (pellish())
            run_as<PLH_ASM_HPS_HANDOFF_DATA>();
        else
            run_as<SRN_ASM_HPS_HANDOFF_DATA>();
    }

    std::filesystem::path output(const std::string &name) const { return dir.path() / name; }

    // Filled by run() alone; after f.assemble() these two are still empty, and a test has to look
    // at the stored section and the files.
    ASM_HPS_REGISTER_MAP map;
    PB::HANDOFF_HPS record;
};

// A file that cannot be opened gives an empty string, so callers check the size or the content.
std::string read_bytes(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Counts matches that do not overlap: "aa" occurs twice in "aaaa". The piece must not be empty, or
// the search would stay at the same place for good.
size_t count_of(const std::string &text, const std::string &piece)
{
    size_t count = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size()))
        ++count;
    return count;
}

// Adds blank entries until index n exists, so n = 28 on an empty record leaves 29 entries. The
// record owns the returned entry.
PB::HANDOFF_HPS_PINMUX_CONTROL *control_at(PB::HANDOFF_HPS &record, int n)
{
    while (record.pinmux_control_size() <= n)
        record.add_pinmux_control();
    return record.mutable_pinmux_control(n);
}
} // namespace

TEST(AsmHpsRegisterMap, SetRegisterBoundsAndTraces)
{
    struct ROW
    {
        uint32_t offset;
        bool written;
        const char *trace;
    };
    // A word needs four bytes inside the 1572: offset 1568 ends exactly at the limit, 1569 does
    // not fit. 18 fits but is no multiple of four. 1569 breaks both rules and gets the size
    // message, so the range is checked first.
    const ROW rows[] = {
        {1568, true, nullptr},
        {1569, false, "OSKEL_HPS: set_register: buffer_size 1572, offset 1569"},
        {1572, false, "OSKEL_HPS: set_register: buffer_size 1572, offset 1572"},
        {18, false, "OSKEL_HPS: set_register 18"},
        {0, true, nullptr},
    };
    for (const ROW &row : rows)
    {
        SCOPED_TRACE(row.offset);
        // The check below compares the whole list of debug lines, so those of earlier rows have to
        // go.
        msg_clear_recorded();
        ASM_HPS_REGISTER_MAP map;
        EXPECT_EQ(map.set_register(row.offset, 0xA1B2C3D4), row.written);
        if (row.written)
        {
            EXPECT_EQ(map.word_at(row.offset), 0xA1B2C3D4u);
            // The most significant byte comes first in the buffer, whatever the byte order of the
            // host.
            EXPECT_EQ(map.get_buffer()[row.offset], 0xA1);
        }
        else
        {
            // A refused write must leave no partial word, so the entire buffer is compared with
            // zeros.
            EXPECT_EQ(map.get_buffer(), std::vector<uint8_t>(1572, 0));
            EXPECT_EQ(kvtest::debug_lines("ASM"), std::vector<std::string>{row.trace});
        }
    }
}

// The two register sets differ in names as well as in offsets, so a name is valid for a map only
// if its own set lists it.
TEST(AsmHpsRegisterMap, TableSetsAndNamesTheyLack)
{
    ASM_HPS_REGISTER_MAP plain;
    const ASM_HPS_REGISTER_MAP srn = ASM_HPS_REGISTER_MAP::make_srn_map();
    EXPECT_EQ(plain.get_register_offsets().size(), 32u);
    EXPECT_EQ(srn.get_register_offsets().size(), 29u);
    EXPECT_EQ(plain.get_usefpga_indexes().size(), 21u);
    EXPECT_EQ(srn.get_usefpga_indexes().size(), 20u);
    EXPECT_EQ(srn.get_register_offsets().at("fpga_clk_hz"), 1536u);

    // A name of the other set is refused, never placed over the BOOT tag.
    msg_clear_recorded();
    ASM_HPS_REGISTER_MAP map = ASM_HPS_REGISTER_MAP::make_srn_map();
    map.write_section_headers();
    EXPECT_FALSE(map.set_register_by_name("m_cntr2", 7));
    // The word spells "BOOT" in ASCII, 42 4F 4F 54. It sits at offset 0, the place a lookup that
    // defaulted to zero would have overwritten.
    EXPECT_EQ(map.word_at(0), 0x424F4F54u);
    // The failed lookup must not add the name to the table either, as a map's index operator
    // would.
    EXPECT_EQ(map.get_register_offsets().count("m_cntr2"), 0u);
    EXPECT_FALSE(map.set_fpga_register("hps_osc_clk", 1));
    EXPECT_EQ(kvtest::debug_lines("ASM"), (std::vector<std::string>{"OSKEL_HPS: set_register_by_name not found: m_cntr2",
                                                                     "OSKEL_HPS: set_fpga_register not found: "
                                                                     "usefpga->hps_osc_clk "}));
    // The same kind of call works where the set has the name: "unused1" belongs to the default
    // set, at offset 1484.
    EXPECT_TRUE(plain.set_register_by_name("unused1", 3));
    EXPECT_EQ(plain.word_at(1484), 3u);
}

// The buffer after the whole step, word by word: headers, entries of the
// text's lines, IO delays and the family's register words.
TEST(AsmHpsHandoff, BufferWordsAfterTheStep)
{
    struct ROW
    {
        const char *family;
        std::string text;
        std::vector<std::pair<uint32_t, uint32_t>> words; // (offset, word)
    };
    // In the PMUX, IOCT, FPGA and DLAY sections a head of 16 bytes is followed by entries of 8, an
    // address and then a value. Entry n thus starts at section + 16 + 8n: "sel 40 7" lands at 16 +
    // 16 + 320 = 352, with the 7 at 356. Its address is 4 * 40 + 96 = 256.
    const std::vector<ROW> rows = {
        {"Pellish",
         "",
         {{0, 0x424F4F54}, {4, 0x00010001}, {16, 0x504D5558}, {20, 0x190}, {416, 0x494F4354}, {816, 0x46504741},
          {820, 192}, {1008, 0x444C4159}, {1408, 0x434C4B53}, {1552, 0x4D495343}, {1556, 0x90},
          // No register word without text; no PMUX entry without "sel".
          {1468, 0}, {32, 0}, {36, 0}}},
        // PMUX entry 40 lies after the address gap.
        {"Pellish", "sel 40 7", {{352, 256}, {356, 7}, {32, 0}}},
        {"Sarndel", "sel 0 3", {{32, 0}, {36, 3}}},
        // FPGA entry 20 and the "jtag" entry every "use" line clears.
        {"Pellish", "use hps_osc_clk 5", {{992, 88}, {996, 5}, {976, 80}, {980, 0}}},
        {"Pellish", "use uart0 1", {{936, 56}, {940, 1}}},
        {"Pellish", "use jtag 1", {{976, 80}, {980, 0}}},
        {"Pellish", "use pll_clock_out 1", {{976, 80}, {980, 0}, {832, 0}}},
        {"Pellish", "raw hps_osc_clk 9", {{992, 88}, {996, 9}}},
        {"Pellish", "raw other_clk 9", {{992, 0}, {996, 0}}},
        {"Sarndel", "raw hps_osc_clk 9", {{992, 0}, {996, 0}}},
        // DLAY entry 47's address: gap 96 in the default set, none in SRN's.
        {"Pellish", " ", {{1400, 284}, {1024, 0}, {1028, 0}}},
        {"Sarndel", " ", {{1400, 188}}},
        {"Pellish", "din 5 5 dou 5 7", {{1064, 20}, {1068, 0x00000507}}},
        // Register words without "pll" lines: their fixed bits only.
        {"Sarndel",
         "clk a 1",
         {{1436, 0x00000001}, {1472, 0x00000001}, {1444, 0x08000000}, {1448, 0x08000000}, {1452, 0x08000000},
          {1456, 0x08000000}, {1480, 0x08000000}, {1484, 0x08000000}, {1488, 0x08000000}, {1492, 0x08000000},
          {1424, 0}, {1432, 0}, {1540, 0}, {1544, 0}, {1548, 0}}},
        {"Pellish",
         "clk a 1",
         {{1468, 0x10000000}, {1528, 0x10000000}, {1476, 0x08000000}, {1536, 0x08000000}, {1480, 0x01000000},
          {1540, 0x01000000}, {1484, 0}, {1424, 0}}},
        {"Sarndel", "pll m.nocdiv.l4mpclk 1 pll m.nocdiv.cspdbgclk 1", {{1432, 0x10000100}}},
        {"Pellish", "pll m.vco0.psrc 1 pll m.vco1.denom 2", {{1468, 0x10010200}}},
        {"Pellish", "pll m.c2clk.cnt 3 pll m.c2clk.cnt 4", {{1432, 4}}},
        {"Pellish",
         "pll clk7.src 1 pll m.c7clk.cnt 2 pll p.c7clk.cnt 5 pll emac1sel 1 pll hps_osc_hz 25000000",
         {{1452, 0x00010002}, {1508, 5}, {1520, 0x08000000}, {1544, 25000000}}},
        {"Sarndel",
         "pll a.sdmmcctr.cnt 3 pll a.sdmmcctr.src 2 pll m.pllm.mdiv 40 pll p.pllc2.div 6",
         {{1516, 0x00020003}, {1460, 40}, {1488, 0x08000006}}},
        // A key the family does not read reaches no word.
        {"Sarndel", "pll m.c2clk.cnt 3", {{1432, 0}}},
    };
    // Delay words hold the input above the output: "din 5 5 dou 5 7" gives 5 << 8 | 7 = 0x0507 at
    // 1008 + 16 + 40 + 4 = 1068. Register words join the text's fields with fixed bits, as in
    // 0x10000000 | 1 << 16 | 2 << 8 = 0x10010200. For a key given twice the later value counts.
    for (const ROW &row : rows)
    {
        SCOPED_TRACE(std::string(row.family) + " \"" + row.text + "\"");
        HPS_FIXTURE f(row.family);
        f.set_text(row.text);
        f.run();
        for (const auto &[offset, word] : row.words)
            EXPECT_EQ(f.map.word_at(offset), word) << "at " << offset;
        // Covers the bytes the row does not list: the section must hold exactly the buffer the
        // step built.
        EXPECT_EQ(f.stored().device().handoff_binary(),
                  std::string(f.map.get_buffer().begin(), f.map.get_buffer().end()));
    }
}

TEST(AsmHpsHandoff, FileAndStoredRecord)
{
    for (const char *family : {"Pellish", "Sarndel"})
    {
        SCOPED_TRACE(family);
        HPS_FIXTURE f(family);
        // Mixes the kinds of line in no special order, with one key given twice, to show that each
        // line is read on its own.
        f.set_text("clk mpu 1200 aix emac0 1 per uart1 0 sel 3 5 pll m.noc 2 pll m.noc 3 SDM DDR 1 pwr x y din 2 4");
        f.run();
        const std::string file = read_bytes(f.output("hps_bootloader_handoff.bin"));
        // The 1572 bytes of the buffer and one newline, which the stored record does not have.
        ASSERT_EQ(file.size(), 1573u);
        EXPECT_EQ(file.back(), '\n');
        const PB::HANDOFF_HPS record = f.stored();
        EXPECT_TRUE(pb_handoff_equal(record, f.record));
        EXPECT_EQ(record.device().handoff_binary(), file.substr(0, 1572));
        ASSERT_EQ(record.io_delay_size(), 48);
        ASSERT_EQ(record.pinmux_select_size(), 48);
        for (int n = 0; n < 48; ++n)
        {
            // Selects and delays are filled up to 48 entries whatever the text names: 9 stands for
            // a select that was not given, 0 for a delay. Entry 3 comes from "sel 3 5" and entry 2
            // from "din 2 4".
            EXPECT_EQ(record.pinmux_select(n).value(), n == 3 ? 5u : 9u) << n;
            EXPECT_EQ(record.io_delay(n).input_val(), n == 2 ? 4u : 0u) << n;
            EXPECT_EQ(record.io_delay(n).output_val(), 0u) << n;
        }
        ASSERT_EQ(record.clocks_size(), 1);
        EXPECT_EQ(record.clocks(0).clcok_name(), "mpu");
        EXPECT_EQ(record.clocks(0).clock_hz(), 1200u);
        // Both "aix" and "per" lines add a peripheral, in the order of the text, and the number
        // after the name becomes the used flag.
        ASSERT_EQ(record.peripherals_size(), 2);
        EXPECT_EQ(record.peripherals(0).peri_name(), "emac0");
        EXPECT_TRUE(record.peripherals(0).used());
        EXPECT_FALSE(record.peripherals(1).used());
        // The record keeps both "m.noc" lines in order, although a register word takes the later
        // one.
        ASSERT_EQ(record.reg_size(), 2);
        EXPECT_EQ(record.reg(1).reg_name(), "m.noc");
        EXPECT_EQ(record.reg(1).reg_value(), 3u);
        EXPECT_EQ(record.pinmux_control_size(), 0);
        // Stored apart from the option record, though both are number 10.
        EXPECT_EQ(f.stored_section()->number, 10);
    }
}

// Pin controls have no line in these texts, so they are loaded from a stored record. The step has
// to read that record first, add the text's entries to it, and write both to the buffer.
TEST(AsmHpsHandoff, LoadedControlsAndDelaysReachTheBuffer)
{
    struct ROW
    {
        const char *family;
        int entry;
        void (*set)(PB::HANDOFF_HPS_PINMUX_CONTROL &);
        uint32_t offset;
        uint32_t address;
        uint32_t word;
    };
    // The offset follows from the entry: 416 + 16 + 8 * 28 = 656 for entry 28. Its address is 4 *
    // 28 + 96 = 208, while entry 1 lies before the gap and has address 4. Fields marked as not
    // read are set to 0xFF so that a stray use would show in the word.
    const ROW rows[] = {
        {"Sarndel", 28,
         [](PB::HANDOFF_HPS_PINMUX_CONTROL &c) {
             c.set_ctl_value_5(1);
             c.set_ctl_flag_3(true);
             c.set_ctl_value_6(1);
             c.set_ctl_value_1(0xFF); // not read by this family
         },
         656, 208, 25},
        {"Pellish", 28,
         [](PB::HANDOFF_HPS_PINMUX_CONTROL &c) {
             c.set_ctl_value_1(3);
             c.set_ctl_value_2(2);
             c.set_ctl_flag_2(true);
             c.set_ctl_value_5(0xFF); // not read by this family
         },
         656, 208, 0x00020203},
        {"Pellish", 0,
         [](PB::HANDOFF_HPS_PINMUX_CONTROL &c) {
             c.set_ctl_flag_1(true);
             c.set_ctl_flag_3(true);
             c.set_ctl_value_3(1);
             c.set_ctl_value_4(1);
         },
         432, 0, 0x002D0000},
        {"Sarndel", 1,
         [](PB::HANDOFF_HPS_PINMUX_CONTROL &c) {
             c.set_ctl_flag_4(true);
             c.set_ctl_value_7(1);
         },
         440, 4, 0x24},
    };
    for (const ROW &row : rows)
    {
        SCOPED_TRACE(std::string(row.family) + " " + std::to_string(row.entry));
        HPS_FIXTURE f(row.family);
        PB::HANDOFF_HPS loaded;
        row.set(*control_at(loaded, row.entry));
        // A loaded record needs all 48 delays once it has one, or the step stops with an internal
        // error. Entry 7 alone is not zero, to show that the index is kept.
        for (int n = 0; n < 48; ++n)
        {
            PB::HANDOFF_HPS_IO_DELAY *delay = loaded.add_io_delay();
            delay->set_input_val(n == 7 ? 1 : 0);
            delay->set_output_val(n == 7 ? 2 : 0);
        }
        loaded.add_clocks()->set_clcok_name("loaded");
        f.preload(loaded);
        f.set_text("clk added 1");
        f.run();
        EXPECT_EQ(f.map.word_at(row.offset), row.address);
        EXPECT_EQ(f.map.word_at(row.offset + 4), row.word);
        // Entry 7 of the DLAY section, value half: input 1 in the higher byte and output 2 in the
        // lower give 0x0102.
        EXPECT_EQ(f.map.word_at(1024 + 8 * 7 + 4), 0x0102u);
        // Loaded entries stay; the record gets the 48 selects it lacked.
        ASSERT_EQ(f.record.clocks_size(), 2);
        EXPECT_EQ(f.record.clocks(0).clcok_name(), "loaded");
        EXPECT_EQ(f.record.clocks(1).clcok_name(), "added");
        EXPECT_EQ(f.record.pinmux_select_size(), 48);
        EXPECT_EQ(f.record.pinmux_control_size(), row.entry + 1);
    }
}

TEST(AsmHpsHandoff, ControlsBeyondTheDedicatedIosStayOffTheFpgaSection)
{
    HPS_FIXTURE f("Pellish");
    PB::HANDOFF_HPS loaded;
    // Index 48 is the first one past the dedicated IOs, which run from 0 to 47; the entries before
    // it are blank.
    control_at(loaded, 48)->set_ctl_value_1(0x55);
    f.preload(loaded);
    f.run();
    // Entry 48 would start at 432 + 8 * 48 = 816, exactly on the tag of the FPGA section, and its
    // value would replace the length at 820.
    EXPECT_EQ(f.map.word_at(816), 0x46504741u);
    EXPECT_EQ(f.map.word_at(820), 192u);
    EXPECT_TRUE(kvtest::has_debug_line(
        "ASM", "OSKEL_HPS: pinmux_control entry 48 lies beyond the dedicated IOs; not written"));
    // The stored record keeps what it was given.
    EXPECT_EQ(f.stored().pinmux_control_size(), 49);
}

TEST(AsmHpsHandoff, WhereTheTextComesFrom)
{
    struct ROW
    {
        const char *name;
        std::vector<std::string> partition_texts; // top first; empty: not set
        const char *flat;                         // null: not set
        size_t clocks;
        bool file;
    };
    // Texts are not merged: the second partition's two clocks replace the first one's. Values of
    // one character do not count as text, and the flat state is asked when no partition has any.
    // The file depends on the text not being empty, not on a line being found, so white space
    // alone still writes it.
    const std::vector<ROW> rows = {
        {"the later partition wins", {"clk a 1", "clk b 2 clk c 3"}, nullptr, 2, true},
        {"a one-character value is skipped", {"clk a 1", "x"}, nullptr, 1, true},
        {"flat fallback", {"x"}, "clk a 1 clk b 2 clk c 3", 3, true},
        {"flat fallback even when empty", {"x"}, "", 0, false},
        {"no text anywhere", {}, nullptr, 0, false},
        {"white space only", {" \t\n"}, nullptr, 0, true},
        {"last line without white space", {"clk a 1"}, nullptr, 1, true},
    };
    for (const ROW &row : rows)
    {
        SCOPED_TRACE(row.name);
        HPS_FIXTURE f("Pellish", 2);
        size_t index = 0;
        for (KHD_PARTITION &partition : f.design->get_partitions())
        {
            // An empty entry in the row leaves the option unset, which is a different case from
            // setting it to an empty text.
            if (index < row.partition_texts.size() && !row.partition_texts[index].empty())
                partition.get_hdb().get_root()->set_string_option(180, row.partition_texts[index]);
            ++index;
        }
        // Null means the option is not set at all; the row with an empty flat value does set it.
        if (row.flat != nullptr)
            f.design->get_flat_state().get_hdb().set_string_option(180, row.flat);
        f.run();
        EXPECT_EQ(static_cast<size_t>(f.record.clocks_size()), row.clocks);
        EXPECT_EQ(std::filesystem::exists(f.output("hps_bootloader_handoff.bin")), row.file);
        // "HANDOFF" is stored with or without text.
        EXPECT_NE(f.stored_section(), nullptr);
        // The buffer always has its full size, as the section headers are written even without
        // text.
        EXPECT_EQ(f.stored().device().handoff_binary().size(), 1572u);
    }
}

TEST(AsmHpsHandoff, AnEmptyTextIsTracedAndWritesNoRegisterWord)
{
    HPS_FIXTURE f("Sarndel");
    f.run();
    EXPECT_TRUE(kvtest::has_debug_line("ASM", "OSKEL_HPS: Warning Handoff String is Empty!!!!"));
    // Any text that is not empty sets this word to at least 1 for Sarndel, so zero shows that the
    // register words were skipped.
    EXPECT_EQ(f.map.word_at(1436), 0u);
    EXPECT_FALSE(std::filesystem::exists(f.output("hps_bootloader_handoff.bin")));
}

TEST(AsmHpsHandoff, CorruptedDataIsAnInternalError)
{
    struct ROW
    {
        std::string text;
        std::string preload; // stored "HANDOFF" bytes; empty: none
        int delays;          // loaded io_delay entries; 0: none
        const char *error;
    };
    // Line names are matched by case, and entry numbers must lie between 0 and 47. The last two
    // rows fail on the loaded record although their text is good: one does not parse, the other
    // has 47 delays instead of 48.
    const std::vector<ROW> rows = {
        {"CLK a 1", "", 0, k_corrupted},
        {"clk a 1 bogus b 2", "", 0, k_corrupted},
        {"sel 48 1", "", 0, k_corrupted},
        {"sel -1 1", "", 0, k_corrupted},
        {"din 99 1", "", 0, k_corrupted},
        {"dou 48 1", "", 0, k_corrupted},
        {"clk a 1", std::string("\xff\xff\xff", 3), 0, k_corrupted},
        {"clk a 1", "", 47, "delay_size == M_HPS_DEDICATED_IO"},
    };
    for (const ROW &row : rows)
    {
        SCOPED_TRACE(row.text);
        HPS_FIXTURE f("Pellish");
        if (!row.preload.empty())
            f.preload_bytes(row.preload);
        // A row uses raw bytes or a delay count, not both, since each is stored as the same
        // section.
        if (row.delays > 0)
        {
            PB::HANDOFF_HPS loaded;
            for (int n = 0; n < row.delays; ++n)
                loaded.add_io_delay();
            f.preload(loaded);
        }
        f.set_text(row.text);
        EXPECT_INTERNAL_ERROR(f.run(), row.error);
        // The error has to come before the file is written, so that no boot loader picks up a
        // partly checked hand-off.
        EXPECT_FALSE(std::filesystem::exists(f.output("hps_bootloader_handoff.bin")));
    }
}

TEST(AsmHpsHandoff, APartWithoutCoresDoesNothing)
{
    HPS_FIXTURE f("Pellish");
    // Overrides the catalogue for this part; the fixture's destructor takes the change back.
    dev_set_device_resource_count(f.chip()->get_part_enum(), DEV_RESOURCE_CPU_CORE, 0);
    // Dumps are switched on to show that the early return skips them too.
    cfg_set_on("hps_dump_handoff_data");
    f.set_text("clk a 1");
    f.run();
    // Compares the whole list, so a trace from any later part of the step would fail the test.
    EXPECT_EQ(kvtest::debug_lines("ASM"), std::vector<std::string>{"OSKEL_HPS DEV_RESOURCE_CPU_CORE: 0"});
    EXPECT_EQ(f.stored_section(), nullptr);
    for (const char *name : {"hps_bootloader_handoff.bin", "handoff_array.txt", "asm_hps_handoff_data_dump.txt"})
        EXPECT_FALSE(std::filesystem::exists(f.output(name))) << name;
}

TEST(AsmHpsHandoff, DumpFiles)
{
    HPS_FIXTURE f("Pellish");
    cfg_set_on("hps_dump_handoff_data");
    f.set_text("clk mpu 1 sel 0 2");
    f.run();
    const std::string words = kvtest::read_file(f.output("handoff_array.txt"));
    // rfind with position 0 can match at the very start alone, so this tests how the text begins.
    EXPECT_EQ(words.rfind("file debug\n", 0), 0u);
    // One line for each word of the buffer: 1572 / 4 = 393. The last one starts at 0x620, which is
    // 1568.
    EXPECT_EQ(count_of(words, "\t= 0x"), 393u);
    EXPECT_NE(words.find("\n0\t= 0x424f_4f54 (BOOT)\n 0x4\t= 0x0001_0001 ("), std::string::npos);
    EXPECT_NE(words.find("0x620\t= 0x0000_0000 ("), std::string::npos);

    const std::string text = kvtest::read_file(f.output("hps_handoff_array_formated.txt"));
    const char *const heads[] = {"--- Header ----\n",
                                 "--- Pinmux configuration - select  ----\n",
                                 "--- Pinmux configuration  io control ----\n",
                                 "--- Pinmux configuration  use fpga switch  ----\n",
                                 "--- Pinmux configuration  IO delay switch  ----\n",
                                 "--- Clocks configuration ----\n",
                                 "--- Misc configuration ----\n"};
    std::vector<std::string> parts;
    size_t from = text.find(heads[0]);
    ASSERT_EQ(text.rfind("HPS handoff binary structure\n", 0), 0u);
    // Cuts the text at the heads, each part running from its own head to the next one. A missing
    // head leaves npos for the next round, where the ASSERT names it; a head out of order counts
    // as missing, because the search goes forward.
    for (size_t i = 0; i < std::size(heads); ++i)
    {
        ASSERT_NE(from, std::string::npos) << heads[i];
        const size_t next = i + 1 < std::size(heads) ? text.find(heads[i + 1], from) : text.size();
        parts.push_back(text.substr(from, next - from));
        from = next;
    }
    EXPECT_EQ(parts[0], std::string(heads[0]) + "0\t= 0x424f_4f54 \n0x4\t= 0x0001_0001 \n0x8\t= 0x0000_0000 \n"
                                                "0xc\t= 0x0000_0000 \n");
    // Entry 0 shows address 0 and the value 2 from "sel 0 2". Entry 1 was not named in the text
    // and stays zero.
    EXPECT_NE(parts[1].find("Header\t= 0x504d_5558 (PMUX)\nLength\t= 0x0000_0190 \nUnused\t= 0x0000_0000 \n"
                            "Unused\t= 0x0000_0000 \n0\t= 0x0000_0000 \t0x0000_0002 \n1\t= 0x0000_0000 \t"),
              std::string::npos);
    // Numbered entries: PMUX, IOCT and DLAY 48 each, FPGA 22.
    const size_t entries[] = {48, 48, 22, 48};
    // Part 0 is the header, which has no numbered entries, so the counts start with part 1.
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(count_of(parts[i + 1], " \t0x"), entries[i]) << heads[i + 1];
    EXPECT_NE(parts[4].find("\n47\t= 0x0000_011c \t0x0000_0000 \n"), std::string::npos);
    // The clocks section spans 0x90 bytes from 1408 to 1552, its head included: 144 / 4 = 36
    // words.
    EXPECT_EQ(count_of(parts[5], "\t= 0x"), 36u);
    EXPECT_EQ(parts[6], std::string(heads[6]) +
                            "0x610\t= 0x4d49_5343 \n0x614\t= 0x0000_0090 \n0x618\t= 0x0000_0000 \n"
                            "0x61c\t= 0x0000_0000 \n0x620\t= 0x0000_0000 \n\n");

    EXPECT_EQ(kvtest::read_file(f.output("asm_hps_handoff_data_dump.txt")), pb_handoff_text(f.stored()));
    EXPECT_TRUE(kvtest::has_debug_line("ASM", "OSKEL_HPS: HPS_ISW_DATA : clk mpu 1"));
}

// Goes through the whole assembler instead of run(), to show that the compile calls the step
// itself and still succeeds when it is bypassed.
TEST(AsmHpsHandoff, TheCompileRunsTheStepUnlessBypassed)
{
    for (const bool bypass : {false, true})
    {
        SCOPED_TRACE(bypass);
        HPS_FIXTURE f("Pellish");
        if (bypass)
            cfg_set_on("hps_bypass_handoff");
        f.set_text("clk mpu 1");
        EXPECT_GE(f.assemble(), 0);
        EXPECT_EQ(f.stored_section() != nullptr, !bypass);
        EXPECT_EQ(std::filesystem::exists(f.output("hps_bootloader_handoff.bin")), !bypass);
    }
}

// A hand-off file that cannot be written is an error naming it, and the
// stage stops there: no programming file; an old file stays as it was.
TEST(AsmHpsHandoff, AFileThatCannotBeWrittenStopsTheStage)
{
    struct CASE
    {
        const char *name;
        const char *file;
        bool dumps;
        bool full_disk; // else a folder stands where the file should be
    };
    const std::vector<CASE> cases = {
        {"hand-off file, folder in its place", "hps_bootloader_handoff.bin", false, false},
        {"hand-off file, full disk", "hps_bootloader_handoff.bin", false, true},
        {"word dump", "handoff_array.txt", true, false},
        {"section dump", "hps_handoff_array_formated.txt", true, false},
        {"record dump", "asm_hps_handoff_data_dump.txt", true, false},
    };
    for (const CASE &c : cases)
    {
        SCOPED_TRACE(c.name);
        HPS_FIXTURE f("Pellish");
        f.set_text("clk mpu 1");
        if (c.dumps)
            cfg_set_on("hps_dump_handoff_data");
        const std::filesystem::path target = f.output(c.file);
        // Two ways to fail: an old file stands in place while the size limit stops the writing, or
        // a folder of the same name keeps the file from being opened.
        if (c.full_disk)
            kvtest::write_file(target, "old");
        else
            std::filesystem::create_directory(target);
        int result = 0;
        {
            // Held in a pointer so that the limit exists for the full-disk case alone, and in a
            // block of its own so that it ends before the checks. The file needs 1573 bytes, more
            // than the 1024 allowed.
            std::unique_ptr<kvtest::SCOPED_FILE_SIZE_LIMIT> limit;
            if (c.full_disk)
                limit = std::make_unique<kvtest::SCOPED_FILE_SIZE_LIMIT>(1024);
            result = f.assemble();
        }
        EXPECT_EQ(result, -1);
        // The whole list is compared, so the failure must be reported once and nothing else may be
        // posted as an error.
        EXPECT_EQ(kvtest::posted_error_lines(),
                  std::vector<std::string>{"Error (115041): Cannot write the file \"" + target.string() +
                                           "\": " + (c.full_disk ? "File too large" : "Is a directory")});
        EXPECT_FALSE(std::filesystem::exists(f.output(f.dir.revision() + ".sof")));
        if (c.full_disk)
        {
            // The failed attempt must not have cut or partly overwritten the earlier file.
            EXPECT_EQ(kvtest::read_file(target), "old");
        }
        else
        {
            EXPECT_TRUE(std::filesystem::is_directory(target));
        }
    }
}
