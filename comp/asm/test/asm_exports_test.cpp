// The option record in chip 0, and the small exported entries: the version
// tags, the accessor holder, the chip-named output path, the console print.
#include <gtest/gtest.h>

#include "asm_compile_fixture.h"
#include "asm_msg.h"
#include "asm_option2.h"
#include "bitsettings/bitsettings.h"
#include "bitsettings/bitsettings.pb.h"
#include "blocksettings/blocksettings.h"
#include "chipstate/chipstate.h"
#include "instancetree/instancetree.h"
#include "partcatalog/dev_device.h"
#include "pathkit/pathkit.h"
#include "runtimeinfo/runtimeinfo.h"

namespace
{
// Returns a reference into the current database manager, so a caller needs chip 0 to exist
// already; the tests here build the fixture before they call it.
DBCM_CHIP &chip0()
{
    return *DBCM_DB_MANAGER::get_instance()->get_chip(0);
}

CDB_CHIP_DB_ENTRY *chip_entry(ASM_COMPILE_FIXTURE &f)
{
    return CDB_CMP_ENTRY::get_db_entries(f.facade.get_revision_section())->get_chip_db_entry();
}

// The record goes from a builder into chip 0 and back through a second object, so the comparison
// covers the stored bytes and not just the builder's memory.
TEST(AsmOption2, OptionsRecordRoundTripsThroughChip0AsSectionTen)
{
    ASM_COMPILE_FIXTURE f("Sarndel");
    kvtest::TEMP_DIR out;
    gen_set_project_output_directory(out.str());
    // Must be on before store_vsection, which then also writes asm_option_data_dump.txt into the
    // output directory set above.
    cfg_set_on("sdm_dump_option_data");
    // Another record of the same number is kept apart by its name.
    chip0().create_vsections()->add_or_overwrite("HANDOFF", 1, 10, "hand-off bytes", true);

    ASM_OPTION2 builder(&f.facade, chip_entry(f), 0, &DEV_PART_MANAGER::get());
    // A reference into the builder: the edits below change what store_vsection writes, and the
    // same object later serves as the expected value.
    PB::OPTIONS &options = builder.get_options();
    options.mutable_device()->set_jtag_user_code(0x1A2B);
    options.mutable_device()->mutable_sdm()->add_gpio()->set_usage("mailbox feature: abort;");
    PB::OPTIONS_REQUIRED_FEATURE *feature = options.add_features();
    feature->set_id(0);
    feature->set_name("SOF FEATURE TRACKING");
    builder.store_vsection();

    const std::vector<DBCM_VSECTION> &sections = chip0().get_vsections()->list();
    ASSERT_EQ(sections.size(), 2u);
    // Index 1, because HANDOFF was added first and keeps its place. Both sections carry number 10,
    // so a store keyed by number would have left one section here instead of two.
    EXPECT_EQ(sections[1].name, "OPTIONS");
    EXPECT_EQ(sections[1].version, 1);
    EXPECT_EQ(sections[1].number, 10);
    EXPECT_EQ(chip0().get_vsections()->get("HANDOFF")->bytes, "hand-off bytes");
    EXPECT_EQ(kvtest::read_file(out.path() / "asm_option_data_dump.txt"), pb_options_text(options));

    ASM_OPTION2 reader(&f.facade, chip_entry(f), 0, &DEV_PART_MANAGER::get());
    EXPECT_TRUE(reader.load_vsection());
    EXPECT_TRUE(pb_options_equal(reader.get_options(), options));

    // A section that does not parse leaves an empty record.
    chip0().get_vsections()->add_or_overwrite("OPTIONS", 1, 10, std::string("\xff\xff\xff", 3), true);
    // The return value tells that the section was found, not that it parsed. The three 0xff bytes
    // each announce a following byte, so they form an unfinished protobuf tag.
    EXPECT_TRUE(reader.load_vsection());
    EXPECT_TRUE(pb_options_equal(reader.get_options(), PB::OPTIONS()));
    // The output directory is set outside the fixture, so it is put back by hand to keep this
    // folder's path from later tests.
    gen_set_project_output_directory(std::string());
}

// Two builders share chip 0: the first creates the section store, the second has to take its
// record from there.
TEST(AsmOption2, BuildStartsFromTheStoredRecordAndCreatesTheStore)
{
    ASM_COMPILE_FIXTURE f("Pellish");
    ASM_OPTION2 first(&f.facade, chip_entry(f), 0, &DEV_PART_MANAGER::get());
    EXPECT_FALSE(first.load_vsection());
    EXPECT_TRUE(kvtest::has_debug_line("ASM", "OSKEL_SDM: chip 0 has no vsections to load OPTIONS from"));
    // Nothing is stored yet, so the build has no record to load over this value, and "key" is what
    // it stores.
    first.get_options().mutable_device()->set_design_kky("key");
    EXPECT_TRUE(first.build_sdm_option_data());
    // A chip without sections leaves the record as it was; the build stored
    // it, and a later build starts from what is stored.
    ASM_OPTION2 second(&f.facade, chip_entry(f), 0, &DEV_PART_MANAGER::get());
    // This edit is meant to be lost: the build loads the stored record over the one in memory, so
    // "key" replaces "other" before the section is written again.
    second.get_options().mutable_device()->set_design_kky("other");
    EXPECT_TRUE(second.build_sdm_option_data());
    EXPECT_EQ(second.get_options().device().design_kky(), "key");
    EXPECT_TRUE(kvtest::has_debug_line("ASM", "OSKEL_SDM: creating the vsections of chip 0"));
    EXPECT_TRUE(kvtest::has_debug_line("ASM", "OSKEL_SDM: the data of section OPTIONS will be overwritten"));
}

TEST(AsmOption2, ConstructorRequiresItsContext)
{
    ASM_COMPILE_FIXTURE f("Sarndel");
    CDB_CHIP_DB_ENTRY *chip = chip_entry(f);
    DEV_PART_MANAGER *parts = &DEV_PART_MANAGER::get();
    EXPECT_INTERNAL_ERROR(ASM_OPTION2(nullptr, chip, 0, parts), "m_cmp != NULL");
    EXPECT_INTERNAL_ERROR(ASM_OPTION2(&f.facade, nullptr, 0, parts), "m_chip != NULL");
    EXPECT_INTERNAL_ERROR(ASM_OPTION2(&f.facade, chip, 0, nullptr), "m_part_manager != NULL");

    // A manager without chips makes the lookup of chip 0 fail, while the three pointer arguments
    // are valid.
    auto empty = std::make_shared<DBCM_DB_MANAGER>("lib");
    DBCM_MODEL without_chips(empty);
    DBCM_DB_MANAGER::set_instance_for_khd(&without_chips);
    EXPECT_INTERNAL_ERROR(ASM_OPTION2(&f.facade, chip, 0, parts), "m_dbcm_chip != NULL");
    // Tests the case without a manager, and also takes the local model out of use before it goes
    // out of scope.
    DBCM_DB_MANAGER::set_instance_for_khd(nullptr);
    EXPECT_INTERNAL_ERROR(ASM_OPTION2(&f.facade, chip, 0, parts), "dbcm_db_manager != NULL");
}

TEST(AsmExports, VersionTagsOfTheCurrentDevice)
{
    {
        // Has to run before create_device, because the check needs a state in which no current
        // device exists.
        std::vector<std::string> tags;
        std::string unused, rba, bvp;
        EXPECT_INTERNAL_ERROR(asm_retrieve_rba_tag_data(tags, unused, rba, bvp), "device != NULL");
    }
    ASSERT_TRUE(DMGR_UTILITY::create_device(DEV_PART_DRV45F1152I5));
    // The starting values show how each argument is treated: the tags are appended after "earlier
    // entry", the second string is left alone, and the last two are filled in.
    std::vector<std::string> tags = {"earlier entry"};
    std::string unused = "kept", rba, bvp;
    asm_retrieve_rba_tag_data(tags, unused, rba, bvp);
    EXPECT_EQ(tags, (std::vector<std::string>{"earlier entry", "2.1 la_lab", "NONE pm_iopll", "NONE hssi_tile"}));
    EXPECT_EQ(unused, "kept");
    EXPECT_EQ(rba, "RBA_DRV_3.2");
    EXPECT_EQ(bvp, "BVP_DRV_1.7");

    // The device stays current but its assembler data now counts as not loaded, which leads to a
    // different error from the one without a device.
    DMGR_UTILITY::get_current_device()->get_asm_info()->set_load_failure(true);
    EXPECT_INTERNAL_ERROR(asm_retrieve_rba_tag_data(tags, unused, rba, bvp), "Missing Assembler data");
    // The current device is shared state; one left behind would break the "device != NULL" check
    // above if the test ran again.
    DMGR_UTILITY::destroy_device();
}

// Counts its own deletions in an integer of the test, which makes the holder's ownership visible.
// That integer has to outlive the proxies, as the destructor writes to it.
class COUNTED_PROXY final : public KASM_ACCESSOR_PROXY
{
public:
    explicit COUNTED_PROXY(int &deleted) : m_deleted(deleted) {}
    ~COUNTED_PROXY() override { ++m_deleted; }
    void select_device(DEV_DEVICE_ENUM, DEV_PART_ENUM) override {}

private:
    int &m_deleted;
};

// The flag decides between storing the given pointer and just asking for the stored one. Storing
// hands over ownership: the holder deletes the proxy it replaces.
TEST(AsmExports, AccessorHolderOwnsTheLastProxySet)
{
    EXPECT_EQ(set_and_get_asm_kasm_accessor(nullptr, false), nullptr);
    int deleted = 0;
    auto *first = new COUNTED_PROXY(deleted);
    auto *second = new COUNTED_PROXY(deleted);
    EXPECT_EQ(set_and_get_asm_kasm_accessor(first, true), first);
    // With false the argument is ignored, so second still belongs to the test and first stays
    // stored.
    EXPECT_EQ(set_and_get_asm_kasm_accessor(second, false), first);
    EXPECT_EQ(set_and_get_asm_kasm_accessor(second, true), second);
    EXPECT_EQ(deleted, 1);
    // Given the stored proxy again, the holder keeps it alive.
    EXPECT_EQ(set_and_get_asm_kasm_accessor(second, true), second);
    EXPECT_EQ(deleted, 1);
    // Storing null deletes second and empties the holder, so no proxy is left that refers to the
    // local counter.
    EXPECT_EQ(set_and_get_asm_kasm_accessor(nullptr, true), nullptr);
    EXPECT_EQ(deleted, 2);
}

TEST(AsmExports, OutputPathIsNamedAfterTheChip)
{
    ASM_COMPILE_FIXTURE f("Drovenal");
    CDB_CHIP_DB_ENTRY chip;
    // The entry has no HDB chip yet, and the name can come from nowhere else, so the call fails
    // before it gives a path.
    EXPECT_INTERNAL_ERROR(
        {
            FIO_PATH path;
            asm_pof_output_path(&f.facade, &chip, path, true);
        },
        "hdb_chip != NULL");
    HDB_CHIP hdb_chip;
    chip.set_chip(&hdb_chip);
    hdb_chip.set_name_and_type("die0", 1);
    gen_set_project_output_directory("/out/put");
    // Starts with a value to show that the call replaces the path instead of appending to it.
    FIO_PATH path("old");
    // The flag picks the folder: true gives the project folder, false the output directory set
    // above.
    asm_pof_output_path(&f.facade, &chip, path, true);
    EXPECT_EQ(path.fullpath(), (f.dir.path() / "die0").string());
    asm_pof_output_path(&f.facade, &chip, path, false);
    EXPECT_EQ(path.fullpath(), "/out/put/die0");
    // Names with a separator, the two dot names and the empty name are refused, since each would
    // lead to another folder or to no file name.
    for (const char *name : {"../die", "a/b", "..", ".", ""})
    {
        hdb_chip.set_name_and_type(name, 1);
        EXPECT_INTERNAL_ERROR(asm_pof_output_path(&f.facade, &chip, path, false),
                              "Chip name \"" + std::string(name) + "\" cannot name a file");
    }
    gen_set_project_output_directory(std::string());
}

TEST(AsmExports, ConsolePrintWritesWithoutANewline)
{
    testing::internal::CaptureStdout();
    // The result is the number of characters written: "hops" is 4, the space 1 and "12" 2, which
    // makes 7, with no newline counted.
    const int written = asm_console_print("%s %d", "hops", 12);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "hops 12");
    EXPECT_EQ(written, 7);
}
} // namespace
