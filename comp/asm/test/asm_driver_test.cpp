// The driver, its project object, the PR region revisions and the report
// tables.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include <zlib.h>

#include "asm_assemble_asmm.h"
#include "asm_msg.h"
#include "asm_option2_fixture.h"
#include "asm_option2_pr.h"
#include "asm_util.h"
#include "bitgenerator/bitgenerator.h"
#include "blocksettings/dbcm_regions_state.h"
#include "instancetree/hdb_enable_pof.h"
#include "instancetree/instancetree.h"
#include "khd_partition_sys.h"
#include "kpr_utils.h"
#include "kvtest.h"
#include "partcatalog/partcatalog_jtag.h"
#include "reportstore/rdb_table.h"
#include "reportstore/reportstore.h"

namespace
{
namespace fs = std::filesystem;
using TABLE = std::vector<std::vector<std::string>>;

// The tables of the facade's report, by name.
std::vector<std::pair<std::string, TABLE>> report_tables(CMP_FACADE &cmp)
{
    std::vector<std::pair<std::string, TABLE>> tables;
    // The pairs keep the order of the report's main folder, so tests can index the result: the
    // file list comes first and the settings tables follow.
    for (const RDB_OBJECT *object : cmp.get_report()->get_main_folder()->get_objects())
        tables.emplace_back(object->get_name(), kvtest::table_texts(object));
    return tables;
}

std::string hex8(uint32_t value)
{
    // The text needs 11 bytes: "0x", eight digits and the terminator. Smaller values are padded,
    // so 0x1234 becomes 0x00001234, the same form the receipt line uses.
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", value);
    return text;
}

uint32_t crc_of_file(const fs::path &path)
{
    // The SOF's CRC-32, over its bytes before the trailing CRC field.
    const std::string bytes = kvtest::read_file(path);
    // The sum below covers size minus 4 bytes, so the file must be longer than the trailing field
    // for that length to make sense.
    EXPECT_GT(bytes.size(), 4u);
    return static_cast<uint32_t>(
        crc32(0L, reinterpret_cast<const Bytef *>(bytes.data()), static_cast<uInt>(bytes.size() - 4)));
}

// A compile whose design has PR partitions below the top and PR regions on
// chip 0 ("rev.<block>" masks, region 0 the static region).
struct PR_COMPILE : OPTION2_FIXTURE
{
    explicit PR_COMPILE(const std::string &family = "Drovenal") : OPTION2_FIXTURE(family) {}
    // The preserved regions and the remembered base SOF outlive a compile. Tests that build a new
    // PR_COMPILE for each row rely on this cleanup, or one row would see the state of the row
    // before.
    ~PR_COMPILE()
    {
        dbcm_regions_clear_preserved();
        asm_forget_global_pr_base_sof();
    }

    // Creates a child namespace under the parent's instance, puts the options on its root, and
    // makes the design partition from that same root. A null parent means the top partition. The
    // block name serves both as the namespace name and as the name part of the VLNV, and an empty
    // pof leaves option 1174 unset.
    KHD_PARTITION *partition(KHD_PARTITION *parent, const std::string &block, bool pr, const std::string &pof = {})
    {
        KHD_PARTITION &owner = parent != nullptr ? *parent : design->get_top_partition();
        HDB_INSTANCE_NAME *owner_instance = owner.get_instance_name();
        HDB_NAMESPACE *ns = owner_instance->get_namespace()->create_child_namespace(owner_instance, block);
        if (pr)
            ns->get_root()->set_bool_option(1821, true);
        if (!pof.empty())
            ns->get_root()->set_string_option(1174, pof);
        return design->create_partition(ns->get_root(), KDB_VLNV("", "", block, ""));
    }
    // Replaces chip 0's region masks. The position in the list is the region number, so callers
    // pass top_block() first: {top, "a", "b"} makes "a" region 1 and "b" region 2.
    DBCM_REGIONS &regions(const std::vector<std::string> &blocks)
    {
        DBCM_REGIONS *set = DBCM_DB_MANAGER::get_instance()->get_chip(0)->add_regions(0);
        set->regions.clear();
        for (const std::string &block : blocks)
            set->regions.push_back("rev." + block);
        return *set;
    }
    // Stores several values under one option id, using the position ("0", "1", ...) as the last
    // argument so that the entries stay distinct.
    void list(int id, const std::vector<std::string> &values)
    {
        for (size_t i = 0; i < values.size(); ++i)
            flat().set_string_option(id, values[i], HDB_ASSIGNMENT_ORIGIN::OTHER, std::to_string(i));
    }
    std::string top_block() { return design->get_top_partition().get_vlnv().get_name(); }
};
} // namespace

// Runs a whole compile and checks that three views of the SOF agree: the file on disk, the
// recorded receipt and the report tables.
TEST(AsmDriver, WritesTheSofAndItsReceiptIntoTheReport)
{
    ASM_COMPILE_FIXTURE f("Drovenal");
    const int index = f.assemble();
    ASSERT_GE(index, 0);
    const fs::path sof = fs::path(f.dir.str()) / (f.dir.revision() + ".sof");
    ASSERT_TRUE(fs::exists(sof));
    // The value assemble() returns is an index into the recorded SOFs. It is negative when there
    // is no SOF, which is why it is asserted before the cast to an unsigned type.
    const ASM2_SOF_RECORD &record = asm2_recorded_sofs().at(static_cast<size_t>(index));
    EXPECT_EQ(record.path, sof.string());
    // The checksum is worked out again from the bytes on disk, so a record that differs from the
    // written file fails here.
    EXPECT_EQ(record.checksum, crc_of_file(sof));
    EXPECT_FALSE(record.tag_data.empty()) << "the debug files went in";
    // Family 50 takes the flow's 16-byte hash.
    ASSERT_EQ(record.design_hash.size(), 16u);
    EXPECT_EQ(f.accessor->selected.size(), 1u);

    const std::string hash = asm_hex_upper(record.design_hash);
    const auto tables = report_tables(f.facade);
    ASSERT_EQ(tables.size(), 2u);
    EXPECT_EQ(tables[0].first, "Assembler Files");
    EXPECT_EQ(tables[0].second, (TABLE{{"Assembler Filename"}, {sof.string()}}));
    EXPECT_EQ(tables[1].first, "Assembler File Settings" + f.dir.revision() + ".sof");
    // The trailing blanks are part of the expected text. The receipt line reads "name = value" and
    // "hash ; path", and splitting it at "=" and ";" leaves the blank before the separator in
    // place.
    EXPECT_EQ(tables[1].second, (TABLE{{"Option", "Setting"},
                                       {"JTAG usercode ", "0xFFFFFFFF"},
                                       {"Checksum ", hex8(record.checksum)},
                                       {"Design hash ", hash + " "}}));
    EXPECT_EQ(ASM_COMPILE_FIXTURE::memory_labels(),
              (std::vector<std::string>{"ASM Begin", "beginning asm_bcm_device", "before assemble_dev_device clean up",
                                        "ASM End"}));
}

// Each row drives asm_bcm_device directly under one blocking condition. The first two must stop
// before a SOF is recorded, while the third asks for an empty SOF, which gets past the check
// without a message.
TEST(AsmDriver, SupportCheckDecidesWhetherASofIsWritten)
{
    struct ROW
    {
        const char *name;
        bool advance;
        bool pof_disabled;
        bool write_empty;
        bool sof_expected;
        std::vector<std::string> posted;
    };
    // The advance-part warning as the catalogue words it for the sample part.
    const std::unique_ptr<MSG_POST> advance(asm_msg_WASM_ASM_ADVANCE_INFO("DRV45F1152I5"));
    // Built with the same formatter that produces message lines, so the comparison covers
    // severity, number and wording together.
    const std::string advance_text = msg_format_line(MSG_POST_TYPE_WARNING, 18636, advance->get_text());
    const std::string benchmark_text =
        "Error (115018): Design was synthesized in a benchmarking mode. No programming file will be generated.";
    const std::vector<ROW> rows = {
        {"advance part", true, false, false, false, {advance_text}},
        {"pof disabled", false, true, false, false, {benchmark_text, advance_text}},
        {"advance part, empty sof", true, false, true, false, {}},
    };
    for (const ROW &row : rows)
    {
        SCOPED_TRACE(row.name);
        PR_COMPILE f;
        const DEV_PART_ENUM part = f.chip()->get_part_enum();
        if (row.advance)
            dev_set_part_trait(part, 4, true);
        if (row.pof_disabled)
            hdb_set_enable_pof(*f.facade.get_revision_section(), false);
        if (row.write_empty)
            cfg_set_on("write_empty_sof");
        // The list of recorded SOFs is not emptied between rows, so the test compares its size
        // before and after instead of expecting zero.
        const size_t before = asm2_recorded_sofs().size();
        const int index = asm_bcm_device(&f.facade, f.chip(), nullptr, 0, &DEV_PART_MANAGER::get());
        EXPECT_EQ(kvtest::posted_lines(), row.posted);
        if (!row.write_empty)
        {
            EXPECT_EQ(index, -1);
            EXPECT_EQ(asm2_recorded_sofs().size(), before) << "nothing ran";
            continue;
        }
        // An empty SOF: created but not assembled; tables from no receipts.
        ASSERT_GE(index, 0);
        EXPECT_FALSE(asm2_recorded_sofs().at(static_cast<size_t>(index)).assembled);
        const auto tables = report_tables(f.facade);
        ASSERT_EQ(tables.size(), 1u);
        // Only the header row is there: without receipts there are no file names to list and no
        // settings table to add.
        EXPECT_EQ(tables[0].second, (TABLE{{"Assembler Filename"}}));
    }
}

TEST(AsmDriver, LegacySettingsAndPrRawBinaryChecks)
{
    struct ROW
    {
        const char *name;
        // Option ids switched on in the revision section before the collector runs.
        std::vector<int> on;
        bool key_file;
        unsigned flags;
        std::vector<std::string> names;
        // Message numbers in the order they must be posted; the vectors are compared element by
        // element.
        std::vector<uint32_t> posted;
    };
    const std::vector<ROW> rows = {
        {"none", {}, false, 0, {}, {}},
        {"restart flag", {1304}, false, 1, {}, {}},
        {"pr rbf", {1367}, false, 2, {}, {}},
        {"pr rbf, encrypted, key file", {1367, 1435}, true, 0, {}, {22085, 22083}},
        {"ignored, in order",
         {1533, 1534, 1536, 1535, 1321, 1368, 1366, 1365},
         false,
         0,
         {"WRITE_TABULAR_TEXT_FILE", "WRITE_RAW_BINARY_FILE", "WRITE_HEXADECIMAL_OUTPUT_FILE",
          "WRITE_PLAYER_SCRIPT_FILE", "WRITE_SERIAL_VECTOR_FILE", "WRITE_BYTE_CODE_FILE", "WRITE_BOUNDARY_SCAN_FILE",
          "WRITE_IN_SYSTEM_PROGRAMMING_FILE"},
         {}},
    };
    for (const ROW &row : rows)
    {
        SCOPED_TRACE(row.name);
        PR_COMPILE f;
        for (const int id : row.on)
            f.facade.get_revision_section()->set_bool_option(id, true);
        if (row.key_file)
            f.key_file(16);
        // Both are filled by reference, so they start out empty for each row and show only what
        // this call added.
        unsigned flags = 0;
        std::vector<std::string> names;
        asm_collect_programming_file_options(f.chip(), &f.facade, flags, names);
        EXPECT_EQ(flags, row.flags);
        EXPECT_EQ(names, row.names);
        EXPECT_EQ(OPTION2_FIXTURE::posted(), row.posted);
    }
    // A value of device option 757 that the collector does not recognise must end in an internal
    // error, not in a silently chosen default.
    PR_COMPILE f;
    f.chip()->set_device_option(757, 7);
    unsigned flags = 0;
    std::vector<std::string> names;
    EXPECT_INTERNAL_ERROR(asm_collect_programming_file_options(f.chip(), &f.facade, flags, names),
                          "Unrecognized Programming mode");
}

TEST(AsmDriver, PmsfNamesOfReceiptsAndTheReceiptLine)
{
    // Only two of the five lines qualify. The extension is matched by case and must end the line,
    // and a line without ";" is ignored. The path starts two characters after the ";", which
    // assumes a blank there: "y;d/f.pmsf" therefore loses its "d" and gives "/f.pmsf".
    EXPECT_EQ(asm_pmsf_files_of_receipts({"a ; d/a.pmsf", "b ; d/b.PMSF", "no separator d/c.pmsf", "x ; d/e.pmsf.bak",
                                          "y;d/f.pmsf"}),
              (std::vector<std::string>{"d/a.pmsf", "/f.pmsf"}));
    // At 3005 characters, the path shows that the line is not cut to a fixed buffer size.
    const std::string long_path = "/" + std::string(3000, 'p') + ".sof";
    // The hash is passed as raw bytes and printed as two upper-case digits per byte. The byte 0xFF
    // must come out as "FF", without sign extension.
    EXPECT_EQ(asm_sof_receipt_line(0xABCDu, 0x1234u, "\x0a\xff", long_path),
              "JTAG usercode = 0x0000ABCD,Checksum = 0x00001234,Design hash = 0AFF ; " + long_path);
}

// The result is true only when everything lines up: a matching tile, an output that is on and fed
// from the IO register, and a register set to GPIO_SEL. The false rows each break one of these.
TEST(AsmDriver, LvdsOutputDrivenAsGeneralPurposeOutput)
{
    struct ROW
    {
        const char *name;
        const char *tile;
        bool on;
        const char *jtag_value; // null: attribute on gpio_reg instead
        bool expected;
    };
    const ROW rows[] = {
        {"jtag GPIO_SEL", "io_48_lvds_tile", true, "GPIO_SEL", true},
        {"jtag DDR", "io_48_lvds_tile_hps", true, "DDR_SEL", false},
        {"gpio_reg", "io_48_lvds_tile_edge", true, nullptr, true},
        {"output off", "io_48_lvds_tile", false, "GPIO_SEL", false},
        {"other tile", "io_24_tile", true, "GPIO_SEL", false},
    };
    for (const ROW &row : rows)
    {
        SCOPED_TRACE(row.name);
        DBCM_CHIP chip(DEV_PART_DRV45F1152I5);
        // The number in the buffer's name recurs in the register's: xio_lvdsio_buf_x2_5 goes with
        // ioereg_top_5_, both under the same lane wrapper. LvdsOutputTurnsPofIdFourIntoEight pairs
        // them the same way with 0.
        DBCM_INSTANCE *wrapper = chip.add_instance(row.tile)->add_child_instance("xio_lane_lvds_wrapper_2");
        DBCM_INSTANCE *buf = wrapper->add_child_instance("xio_lvdsio_buf_x2_5")->add_child_instance("xio_lvds_buf");
        buf->set_attribute("a_iob_lvdsout_source", "A_IOB_LVDSOUT_SOURCE_IOREG");
        buf->add_child_instance("xlvdsout")->set_attribute("a_iob_lvdsout", row.on ? "A_IOB_LVDSOUT_ON" : "OFF");
        DBCM_INSTANCE *reg = wrapper->add_child_instance("xio_12_lane")
                                 ->add_child_instance("ioereg_top_5_")
                                 ->add_child_instance("gpio_wrapper_1")
                                 ->add_child_instance("gpio_reg");
        // The selection can sit on the xio_jtag child or on gpio_reg itself, and both places have
        // to be read.
        if (row.jtag_value != nullptr)
            reg->add_child_instance("xio_jtag")->set_attribute("a_rb_gpio_or_ddr_sel", row.jtag_value);
        else
            reg->set_attribute("a_rb_gpio_or_ddr_sel", "GPIO_SEL");
        EXPECT_EQ(asm_has_lvds_gpio_output(&chip), row.expected);
    }
}

TEST(AsmDriver, ReportTablesSplitReceiptLines)
{
    ASM_COMPILE_FIXTURE f("Drovenal");
    CDB_CHIP_DB_ENTRY *chip = CDB_CMP_ENTRY::get_db_entries(f.facade.get_revision_section())->get_chip_db_entry();
    // Four receipts give three tables: the file list, plus settings tables for the first and third
    // only, as "plain" and "x" hold no "=". Those two still add a row to the file list, and "x;"
    // adds an empty name because nothing follows the separator.
    asm_create_report_tables(&f.facade,
                             {"JTAG usercode = 0x1,Checksum = 0x2,Design hash = AB ; C:\\out\\top.sof", "plain ; a.rbf",
                              "a=,x,b = v ; dir/b.pmsf", "x;"},
                             nullptr, chip);
    const auto tables = report_tables(f.facade);
    ASSERT_EQ(tables.size(), 3u);
    EXPECT_EQ(tables[0].second,
              (TABLE{{"Assembler Filename"}, {"C:\\out\\top.sof"}, {"a.rbf"}, {"dir/b.pmsf"}, {""}}));
    // The title takes the part of the path after the last separator, whether backslash or slash,
    // and is joined to the prefix without a blank.
    EXPECT_EQ(tables[1].first, "Assembler File Settingstop.sof");
    EXPECT_EQ(tables[1].second, (TABLE{{"Option", "Setting"},
                                       {"JTAG usercode ", "0x1"},
                                       {"Checksum ", "0x2"},
                                       {"Design hash ", "AB "}}));
    EXPECT_EQ(tables[2].first, "Assembler File Settingsb.pmsf");
    // Shows the edge cases of "a=,x,b = v ": nothing after "=" gives an empty value, a field
    // without "=" gets a single blank, and one blank after "=" is dropped while the one before the
    // ";" stays.
    EXPECT_EQ(tables[2].second, (TABLE{{"Option", "Setting"}, {"a", ""}, {"x", " "}, {"b ", "v "}}));
    for (const RDB_OBJECT *object : f.facade.get_report()->get_main_folder()->get_objects())
        EXPECT_EQ(object->get_creator_module(), "ASM");
    // A receipt must contain ";"; without it the call raises an internal error.
    EXPECT_INTERNAL_ERROR(asm_create_report_tables(&f.facade, {"no separator"}, nullptr, chip), "Unhandled report data");
}

// The id must be exactly eight hex digits in either case, with an optional 0x or 0X. Absent and
// malformed text both return 0xFFFFFFFF, so only message 20865 tells them apart: "1234567" is a
// digit short, and "0x1234567g" has the right length but a bad digit.
TEST(AsmPrRevisions, PrPofIdOfTheTopPartition)
{
    struct ROW
    {
        const char *text; // null: absent
        uint32_t value;
        bool error;
    };
    const ROW rows[] = {
        {nullptr, 0xFFFFFFFFu, false},   {"0X12ab34CD", 0x12AB34CDu, false}, {"0xdeadBEEF", 0xDEADBEEFu, false},
        {"12345678", 0x12345678u, false}, {"1234567", 0xFFFFFFFFu, true},    {"0x", 0xFFFFFFFFu, true},
        {"0x1234567g", 0xFFFFFFFFu, true},
    };
    for (const ROW &row : rows)
    {
        SCOPED_TRACE(row.text != nullptr ? row.text : "absent");
        PR_COMPILE f;
        if (row.text != nullptr)
            f.design->get_top_partition().get_instance_name()->set_string_option(1174, row.text);
        EXPECT_EQ(asm_read_pr_pof_id(), row.value);
        EXPECT_EQ(OPTION2_FIXTURE::posted(), row.error ? std::vector<uint32_t>{20865} : std::vector<uint32_t>{});
    }
}

TEST(AsmPrRevisions, BaseFileLookups)
{
    PR_COMPILE f;
    KHD_PARTITION *p = f.partition(nullptr, "p", true);
    // "blk" sits below "p" and gets no entry in setting 1395, which sets up the inherited lookup
    // further down.
    f.partition(p, "blk", true);
    f.partition(nullptr, "solo", true);
    f.list(1395, {"p=dir/base.p.msf", "novalue", "solo=s.msf"});
    f.list(1396, {"skipme=1"});
    EXPECT_EQ(asm_find_pr_base_msf("p", true), "dir/base.p.msf");
    EXPECT_EQ(asm_find_pr_base_msf("solo", true), "s.msf");
    EXPECT_TRUE(kvtest::has_debug_line("ASM", "Skipping value \"novalue\" of setting 1395: it has no \"=\""));
    // A miss returns an empty string either way; the second argument decides whether error 18542
    // is posted as well.
    EXPECT_EQ(asm_find_pr_base_msf("other", false), "");
    EXPECT_TRUE(OPTION2_FIXTURE::posted().empty());
    EXPECT_EQ(asm_find_pr_base_msf("other", true), "");
    EXPECT_EQ(OPTION2_FIXTURE::posted(), std::vector<uint32_t>{18542});
    // Clears the recorded messages so that the next check sees only those of the skip lookup,
    // which posts 18573 for the listed block and nothing for "p".
    msg_clear_recorded();
    EXPECT_TRUE(asm_is_region_check_skipped("skipme"));
    EXPECT_FALSE(asm_is_region_check_skipped("p"));
    EXPECT_EQ(OPTION2_FIXTURE::posted(), std::vector<uint32_t>{18573});
    EXPECT_EQ(asm_pr_bitstream_extension(), "msf");
    f.set_bool(1397, true);
    EXPECT_EQ(asm_pr_bitstream_extension(), "pmsf");
    EXPECT_EQ(asm_block_name_of_mask("rev.x.blk"), "blk");
    EXPECT_INTERNAL_ERROR(asm_block_name_of_mask("nodot"), "Invalid partial reconfiguration mask name nodot");

    // A recompiled region without its own base MSF takes its parent's, under
    // its own name.
    ASM_REGION_REVISION record;
    msg_clear_recorded();
    // The mask "m.blk" gives block "blk", which has no entry of its own. Its parent's
    // "dir/base.p.msf" is taken with "p" replaced, giving "dir/base.blk.msf".
    asm_find_region_base_files("m.blk", record, false);
    EXPECT_EQ(record.base_msf, "dir/base.blk.msf");
    EXPECT_EQ(record.base_sof, "");
    EXPECT_TRUE(OPTION2_FIXTURE::posted().empty());
    // A preserved region without a base MSF posts the error and still looks
    // up its SOF.
    ASM_REGION_REVISION preserved;
    asm_find_region_base_files("rev.blk", preserved, true);
    EXPECT_EQ(preserved.base_msf, "");
    EXPECT_EQ(OPTION2_FIXTURE::posted(), (std::vector<uint32_t>{18542, 18543}));
    EXPECT_INTERNAL_ERROR(asm_is_output_suppressed("nowhere"), "Couldn't find partition with block name \"nowhere\".");
}

TEST(AsmPrRevisions, GlobalBaseSofIsReadOncePerRun)
{
    PR_COMPILE f;
    cfg_set_on("asm_use_global_pr_base_sof");
    EXPECT_EQ(asm_find_pr_base_sof("a"), "");
    EXPECT_EQ(asm_find_pr_base_sof("b"), "");
    // Two lookups but one error: a missing base SOF is remembered too, so the second block does
    // not repeat the message.
    EXPECT_EQ(OPTION2_FIXTURE::posted(), std::vector<uint32_t>{18543});
    asm_forget_global_pr_base_sof();
    f.set({{1394, "base.sof"}});
    EXPECT_EQ(asm_find_pr_base_sof("a"), "base.sof");
    // Changing the setting without calling asm_forget_global_pr_base_sof must have no effect,
    // because the first answer is kept.
    f.set({{1394, "changed.sof"}});
    EXPECT_EQ(asm_find_pr_base_sof("b"), "base.sof") << "read once per run";
}

TEST(AsmPrRevisions, RegionRecordsOfAPrCompile)
{
    struct ROW
    {
        const char *name;
        const char *top_pof;
        bool pmsf;
        // Outside hierarchical PR the upper 32 bits are all ones and the lower 32 hold the top
        // partition's id, so 0xDEADBEEF becomes 0xFFFFFFFFDEADBEEF.
        std::vector<uint64_t> ids; // of region 1; none when the id is refused
        std::vector<uint32_t> posted;
    };
    const std::vector<ROW> rows = {
        {"top id", "0xdeadBEEF", false, {0xFFFFFFFFDEADBEEFull}, {}},
        {"top id, pmsf", "0X12ab34CD", true, {0xFFFFFFFF12AB34CDull}, {}},
        {"seven digits", "1234567", true, {}, {20865}},
    };
    for (const ROW &row : rows)
    {
        SCOPED_TRACE(row.name);
        PR_COMPILE f;
        f.partition(nullptr, "a", true);
        f.partition(nullptr, "b", true);
        // Region 0 belongs to the top block and gets no file of its own here, so the three masks
        // lead to two region files.
        f.regions({f.top_block(), "a", "b"});
        f.design->get_top_partition().get_instance_name()->set_string_option(1174, row.top_pof);
        f.set_bool(1397, row.pmsf);
        f.set_bool(1367, true);
        f.facade.get_revision_section()->set_bool_option(1367, true);
        const int index = asm_bcm_device(&f.facade, f.chip(), nullptr, 0, &DEV_PART_MANAGER::get());
        EXPECT_EQ(OPTION2_FIXTURE::posted(), row.posted);
        const std::string ext = row.pmsf ? "pmsf" : "msf";
        const std::string a = f.dir.str() + "/" + f.dir.revision() + ".a." + ext;
        if (row.ids.empty())
        {
            // A refused id fails the stage before any file is written.
            EXPECT_EQ(index, -1);
            EXPECT_FALSE(fs::exists(a));
            EXPECT_FALSE(fs::exists(f.dir.str() + "/" + f.dir.revision() + ".sof"));
            // The failed stage leaves no tables at all, not even a file list with only its header.
            EXPECT_TRUE(report_tables(f.facade).empty());
            continue;
        }
        ASSERT_GE(index, 0);
        ASSERT_TRUE(fs::exists(a));
        EXPECT_NE(kvtest::read_file(a).find("pof_ids 0x" + [&] {
                      char text[24];
                      std::snprintf(text, sizeof text, "%016llX", static_cast<unsigned long long>(row.ids[0]));
                      return std::string(text);
                  }()),
                  std::string::npos);
        const auto tables = report_tables(f.facade);
        ASSERT_GE(tables.size(), 1u);
        // Four rows are the header, the SOF and the files of regions "a" and "b".
        EXPECT_EQ(tables[0].second.size(), 4u) << "the SOF and two regions";
        // The raw binaries of .pmsf files only.
        EXPECT_EQ(fs::exists(f.dir.str() + "/" + f.dir.revision() + ".a.rbf"), row.pmsf);
    }
}

TEST(AsmDriver, LvdsOutputTurnsPofIdFourIntoEight)
{
    for (const bool lvds : {false, true})
    {
        SCOPED_TRACE(lvds);
        PR_COMPILE f("Pellish");
        // The change to 8 starts from id 4, so the sample part must have that id or neither row
        // would prove anything.
        ASSERT_EQ(dev_part_get_pof_id_of(DEV_PART_MANAGER::get(), f.chip()->get_part_enum()), 4);
        if (lvds)
        {
            // The tile is added to chip 0 of the database before asm_bcm_device runs, since the
            // stage looks for the LVDS output in the instances it finds there.
            DBCM_INSTANCE *wrapper = DBCM_DB_MANAGER::get_instance()->get_chip(0)->add_instance("io_48_lvds_tile")->add_child_instance(
                "xio_lane_lvds_wrapper_0");
            DBCM_INSTANCE *buf = wrapper->add_child_instance("xio_lvdsio_buf_x2_0")->add_child_instance("xio_lvds_buf");
            buf->set_attribute("a_iob_lvdsout_source", "A_IOB_LVDSOUT_SOURCE_IOREG");
            buf->add_child_instance("xlvdsout")->set_attribute("a_iob_lvdsout", "A_IOB_LVDSOUT_ON");
            wrapper->add_child_instance("xio_12_lane")
                ->add_child_instance("ioereg_top_0_")
                ->add_child_instance("gpio_wrapper_0")
                ->add_child_instance("gpio_reg")
                ->set_attribute("a_rb_gpio_or_ddr_sel", "GPIO_SEL");
        }
        const int index = asm_bcm_device(&f.facade, f.chip(), nullptr, 0, &DEV_PART_MANAGER::get());
        ASSERT_GE(index, 0);
        EXPECT_EQ(asm2_recorded_sofs().at(static_cast<size_t>(index)).pof_id, lvds ? 8 : 4);
    }
}

// RegionRecordsOfAPrCompile shows that a .pmsf compile with option 1367 writes a .rbf. Here PR
// security is on as well, and the stage must post 20376 and leave that file out while still
// writing the .pmsf.
TEST(AsmDriver, PrBitstreamVerificationLeavesTheRawBinariesToTheProgrammer)
{
    PR_COMPILE f("Pellish");
    f.partition(nullptr, "a", true, "0x12345678");
    f.regions({f.top_block(), "a"});
    f.set_bool(1397, true);
    f.set_bool(1182, true);
    f.facade.get_revision_section()->set_bool_option(1367, true);
    // Built after the options are set, so the assertions below can confirm that PR security was
    // picked up before the object is handed to the device stage.
    ASM_OPTION2 option2(&f.facade, f.chip(), 0, &DEV_PART_MANAGER::get());
    ASSERT_NE(option2.get_pr_options(), nullptr);
    ASSERT_TRUE(option2.get_pr_options()->get_pr_security());
    msg_clear_recorded();
    ASSERT_GE(asm_bcm_device(&f.facade, f.chip(), &option2, 0, &DEV_PART_MANAGER::get()), 0);
    const std::vector<uint32_t> posted = OPTION2_FIXTURE::posted();
    // Searches for the message instead of comparing the whole list, so other messages from the
    // stage do not matter.
    EXPECT_NE(std::find(posted.begin(), posted.end(), 20376u), posted.end());
    EXPECT_TRUE(fs::exists(f.dir.str() + "/" + f.dir.revision() + ".a.pmsf"));
    EXPECT_FALSE(fs::exists(f.dir.str() + "/" + f.dir.revision() + ".a.rbf"));
}

TEST(AsmPrRevisions, HierarchicalPrGivesEachRegionItsIndexAndValue)
{
    PR_COMPILE f;
    // The value comes from the region enclosing a, the top.
    KHD_PARTITION *a = f.partition(nullptr, "a", true);
    f.design->get_top_partition().get_instance_name()->get_namespace()->get_root()->set_string_option(1174,
                                                                                                   "0x000000AA");
    f.regions({f.top_block(), "a"});
    // Option 603 on the root of the top partition's database turns hierarchical PR on, which the
    // next line confirms before the stage runs.
    f.design->get_top_partition().get_hdb().get_root()->set_bool_option(603, true);
    ASSERT_TRUE(asm_is_hierarchical_pr());
    ASSERT_GE(asm_bcm_device(&f.facade, f.chip(), nullptr, 0, &DEV_PART_MANAGER::get()), 0);
    const std::string text = kvtest::read_file(fs::path(f.dir.str()) / (f.dir.revision() + ".a.msf"));
    const size_t at = text.find("pof_ids 0x");
    ASSERT_NE(at, std::string::npos);
    // "pof_ids 0x" is 10 characters long, and the 16 hex digits after it make up one 64-bit id.
    const uint64_t id = std::stoull(text.substr(at + 10, 16), nullptr, 16);
    EXPECT_EQ(id & 0xFFFFFFFFull, 0xAAu);
    // The upper half holds the region's own index in place of the all-ones value used without
    // hierarchy. An index of 1, for example, would give 0x00000001000000AA.
    EXPECT_EQ(id >> 32, KPR::UTILS::get_pr_pof_index(*a->get_instance_name()->get_namespace()));
    EXPECT_NE(id >> 32, 0xFFFFFFFFull);
}
