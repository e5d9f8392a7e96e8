// The compile entry: registration, settings object, the family branches with
// their chip checks, the hand-off and option-record steps and the driver.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "asm_compile_fixture.h"
#include "asm_option2.h"
#include "blocksettings/blocksettings.h"
#include "pathkit/pathkit.h"
#include "poolalloc/poolalloc.h"

namespace
{
using NAMES = std::vector<std::string>;

// Equality is memberwise and the lists compare in order, so the same names in another order count
// as a mismatch. The chip of a call is left out here and has to be compared separately.
struct CHECKER_CALL
{
    NAMES blocks;
    NAMES waived;
    bool operator==(const CHECKER_CALL &) const = default;
};

std::vector<CHECKER_CALL> checker_calls()
{
    std::vector<CHECKER_CALL> calls;
    for (const CHK_RECORDED_CALL &call : chk_recorded_calls())
        calls.push_back({call.blocks, call.waived});
    return calls;
}

// Returns one block list per recorded run and also checks on the way that each run was posted.
// That check is non-fatal, so the list is still complete when it fails.
std::vector<NAMES> coverage_runs()
{
    std::vector<NAMES> runs;
    for (const U2B2_COVERAGE_RUN &run : u2b2_recorded_coverage_runs())
    {
        EXPECT_TRUE(run.posted);
        runs.push_back(run.blocks);
    }
    return runs;
}

// The names of chip 0's device blocks, sorted, with the extra names.
NAMES device_blocks_and(const NAMES &extra)
{
    // The set both sorts and removes duplicates: an extra name that the block table already holds,
    // such as iopll_top, appears once in the result, not twice.
    std::set<std::string> names(extra.begin(), extra.end());
    for (const DBCM_BLOCK_INFO &block : DBCM_DB_MANAGER::get_instance()->get_chip(0)->get_device()->get_block_table())
        names.insert(block.name.name());
    return NAMES(names.begin(), names.end());
}

bool has_line(const std::string &text)
{
    return kvtest::has_debug_line("ASM", text);
}

const NAMES k_pellish_waived = {"ufi_esramt", "an_cc_rowclkmux_ln"};
// The names stand in string order, not number order, so _10, _11 and _12 come between _1 and _2.
// This matches what std::sort gives in with().
const NAMES k_io48 = {"io48tilelvds_0",  "io48tilelvds_1",  "io48tilelvds_10", "io48tilelvds_11", "io48tilelvds_12",
                      "io48tilelvds_2",  "io48tilelvds_3",  "io48tilelvds_4",  "io48tilelvds_5",  "io48tilelvds_6",
                      "io48tilelvds_7",  "io48tilelvds_8",  "io48tilelvds_9"};

// Takes the first list by value, so the shared constants stay unchanged. Unlike device_blocks_and,
// it keeps a name twice if both lists hold it.
NAMES with(NAMES names, const NAMES &more)
{
    names.insert(names.end(), more.begin(), more.end());
    std::sort(names.begin(), names.end());
    return names;
}

// One compile per row: the family of the fitted design (and the base family
// its chip entry gives, when another), the switches turned on or off, and
// what the checker, the coverage check and the driver saw.
TEST(AsmAssemble, EachFamilyRunsItsChecksAndReachesTheDriver)
{
    struct ROW
    {
        const char *name;
        const char *family;
        // Written into the chip entry before the compile. It equals the fitted family in every row
        // but "drovenal E defaults".
        DEV_FAMILY_ENUM base_family;
        NAMES on;
        NAMES off;
        // An empty vector means the checker must not be called at all. One entry with an empty
        // block list means one call that names no blocks, as in "pellish iopll off", where the
        // waived names are still passed.
        std::vector<CHECKER_CALL> checker;
        // The first call's list is every block of the device plus those given.
        bool checker_all_blocks;
        // One inner list per expected coverage run; an empty vector means no run.
        std::vector<NAMES> coverage;
        // Drives three checks at once: the SDM_OPTION line, the OSKEL_HPS line and the "OPTIONS"
        // section must all be there, or all be missing.
        bool option_records;
    };
    // The rows with rbc_checker_asm_all show how the switches combine. Alone, it gives every
    // device block; with rbc_checker_specific_asm_la_rlab also on, the list shrinks to iopll_top
    // and la_rlab. For Sarndel, adding the hssi switch does not extend the first list but makes a
    // second call with the four transceiver tiles.
    const std::vector<ROW> rows = {
        {"drovenal defaults", "Drovenal", DEV_FAMILY_DROVENAL, {}, {},
         {{{"hssi_tile", "pm_iopll"}, {}}}, false, {{"la_lab", "pm_iopll"}}, false},
        {"drovenal E defaults", "Drovenal", DEV_FAMILY_DROVENAL_E, {}, {},
         {{{"hssi_tile", "pm_iopll"}, {}}}, false, {{"la_lab", "pm_iopll"}}, false},
        {"drovenal checks off", "Drovenal", DEV_FAMILY_DROVENAL, {}, {"rbc_checker_asm", "attribute_coverage_check_asm"},
         {}, false, {}, false},
        {"pellish defaults", "Pellish", DEV_FAMILY_PELLISH, {}, {},
         {{{"iopll_top"}, k_pellish_waived}}, false, {}, true},
        {"pellish iopll off", "Pellish", DEV_FAMILY_PELLISH, {}, {"rbc_checker_asm_iopll"},
         {{{}, k_pellish_waived}}, false, {}, true},
        {"pellish groups", "Pellish", DEV_FAMILY_PELLISH, {"rbc_checker_asm_hssi", "rbc_checker_asm_ioss", "rbc_checker_asm_lab"},
         {}, {{with(k_io48, {"iopll_top", "la_lab", "la_rlab", "plh_xcvr_tile_0", "plh_xcvr_tile_1",
                             "plh_xcvr_tile_2", "plh_xcvr_tile_3"}),
               k_pellish_waived}},
         false, {}, true},
        {"pellish all, one specific", "Pellish", DEV_FAMILY_PELLISH,
         {"rbc_checker_asm_all", "rbc_checker_specific_asm_la_rlab"}, {},
         {{{"iopll_top", "la_rlab"}, k_pellish_waived}}, false, {}, true},
        {"pellish all, none specific", "Pellish", DEV_FAMILY_PELLISH, {"rbc_checker_asm_all"}, {},
         {{{"iopll_top"}, k_pellish_waived}}, true, {}, true},
        {"sarndel defaults", "Sarndel", DEV_FAMILY_SARNDEL, {}, {}, {}, false, {}, true},
        {"sarndel all and hssi", "Sarndel", DEV_FAMILY_SARNDEL, {"rbc_checker_asm_all", "rbc_checker_asm_hssi"}, {},
         {{{}, {}}, {{"srn_xcvr_tile_0", "srn_xcvr_tile_1", "srn_xcvr_tile_2", "srn_xcvr_tile_3"}, {}}}, true, {},
         true},
    };
    for (const ROW &row : rows)
    {
        SCOPED_TRACE(row.name);
        ASM_COMPILE_FIXTURE f(row.family);
        for (const std::string &name : row.on)
            cfg_set_on(name);
        for (const std::string &name : row.off)
            cfg_set_off(name);
        // A null here would be dereferenced further down, so the checks are fatal. They leave the
        // whole test, and the rows after this one do not run.
        ASSERT_NE(DBCM_DB_MANAGER::get_instance(), nullptr);
        ASSERT_NE(DBCM_DB_MANAGER::get_instance()->get_chip(0), nullptr);
        CDB_CMP_ENTRY::get_db_entries(f.facade.get_revision_section())->get_chip_db_entry()->set_base_family_enum(
            row.base_family);
        std::vector<CHECKER_CALL> expected = row.checker;
        // Needs at least one expected call, since front() on an empty vector is undefined. A row
        // that sets checker_all_blocks must therefore list a first call, even if its block list is
        // empty.
        if (row.checker_all_blocks)
            expected.front().blocks = device_blocks_and(expected.front().blocks);

        // Zero or more is success; the failing compiles in the tests below return -1.
        EXPECT_GE(f.assemble(), 0);
        EXPECT_FALSE(f.out_flag);
        // A list made from the device's block table is compared in name order.
        std::vector<CHECKER_CALL> calls = checker_calls();
        if (row.checker_all_blocks)
        {
            // Sorts every recorded call, though only the first comes from the block table. The
            // expected lists of later calls must thus be in name order too, as the Sarndel tile
            // list is.
            for (CHECKER_CALL &call : calls)
                std::sort(call.blocks.begin(), call.blocks.end());
        }
        EXPECT_EQ(calls, expected);
        for (const CHK_RECORDED_CALL &call : chk_recorded_calls())
            EXPECT_EQ(call.chip, DBCM_DB_MANAGER::get_instance()->get_chip(0));
        EXPECT_EQ(coverage_runs(), row.coverage);
        EXPECT_EQ(has_line("SDM_OPTION create object in ASM"), row.option_records);
        EXPECT_EQ(has_line("OSKEL_HPS: create the HPS hand-off object in ASM"), row.option_records);
        // The option records were built: chip 0 holds its "OPTIONS" section.
        const DBCM_VSECTIONS *sections = DBCM_DB_MANAGER::get_instance()->get_chip(0)->get_vsections();
        // A chip without any sections counts as having no option records, so a null pointer is a
        // valid outcome for the Drovenal rows.
        EXPECT_EQ(sections != nullptr && sections->get("OPTIONS") != nullptr, row.option_records);
        // The two middle labels appear only when the driver is reached; a skipped or failed
        // compile reports just the first and last. The parentheses keep the commas of the braced
        // list from splitting the macro's arguments.
        EXPECT_EQ(f.memory_labels(), (NAMES{"ASM Begin", "beginning asm_bcm_device", "before assemble_dev_device clean up", "ASM End"}));
    }
}

TEST(AsmAssemble, AnUnsupportedBaseFamilyIsAnInternalError)
{
    ASM_COMPILE_FIXTURE f("Drovenal");
    CDB_CMP_ENTRY::get_db_entries(f.facade.get_revision_section())->get_chip_db_entry()->set_base_family_enum(
        DEV_FAMILY_TAVISH);
    EXPECT_INTERNAL_ERROR(f.assemble(), "Unsupported family");
    // The compile's netlist description was withdrawn all the same.
    EXPECT_EQ(ASM_MODEL::get_netlist_faq(), nullptr);
}

TEST(AsmAssemble, RegistersTheCompileInOrderAndWithdrawsOnlyTheNetlistDescription)
{
    ASM_COMPILE_FIXTURE f("Drovenal");
    EXPECT_GE(f.assemble(), 0);
    const NAMES log = ASM_MODEL::get_registration_log();
    // The whole log is compared, so an added, missing or reordered step fails the test. The single
    // unregister entry at the end shows that nothing else is withdrawn.
    EXPECT_EQ(log, (NAMES{"register_cmp", "register_project_path " + f.dir.str(), "register_cap", "register_chip",
                          "register_base_family 50", "register_user_family 50", "register_dev_family_manager",
                          "register_dev_part_manager", "register_asm_options",
                          "register_netlist_faq source 2 prewired 1 processing ex [] transform ex [] parameters in []",
                          "unregister_netlist_faq"}));
    EXPECT_EQ(ASM_MODEL::get_cmp(), &f.facade);
    EXPECT_EQ(ASM_MODEL::get_cap(), f.facade.get_revision_section());
    EXPECT_EQ(ASM_MODEL::get_dev_part_manager(), &DEV_PART_MANAGER::get());
    EXPECT_EQ(ASM_MODEL::get_netlist_faq(), nullptr);
    // The settings object stays registered until the next compile brings its own.
    ASM_OPTIONS *first = ASM_MODEL::get_asm_options();
    ASSERT_NE(first, nullptr);
    // No assignments file was set for this compile, so the object is registered but not
    // initialized. The next test shows the opposite case.
    EXPECT_FALSE(first->is_initialized());
    EXPECT_GE(f.assemble(), 0);
    EXPECT_NE(ASM_MODEL::get_asm_options(), nullptr);
}

TEST(AsmAssemble, ProjectAssignmentsFileGivesTheRegisteredNetlistDescription)
{
    ASM_COMPILE_FIXTURE f("Sarndel");
    // Each part of the file shows up in the log entry expected below: post_map gives source 0,
    // prewired_periphery off gives prewired 0, and the inclusive set gives "processing in [io]".
    // The two sets not mentioned read "transform ex []" and "parameters in []", as they do without
    // a file.
    kvtest::write_file(f.dir.path() / "opts.asm",
                       "<assembler_assignments><asm_assignments cmp='top'>"
                       "<netlist_spec source_netlist='post_map' prewired_periphery='off'>"
                       "<assembler_block_processing_set list_type='inclusive'><block_name>io</block_name>"
                       "</assembler_block_processing_set></netlist_spec></asm_assignments></assembler_assignments>");
    // The bare file name is enough although the file lies in the project folder. The option must
    // be set before the compile, which reads it.
    f.facade.get_revision_section()->set_string_option(1372, "opts.asm");
    EXPECT_GE(f.assemble(), 0);
    const NAMES log = ASM_MODEL::get_registration_log();
    EXPECT_NE(std::find(log.begin(), log.end(),
                        "register_netlist_faq source 0 prewired 0 processing in [io] transform ex [] parameters in []"),
              log.end());
    ASSERT_NE(ASM_MODEL::get_asm_options(), nullptr);
    EXPECT_TRUE(ASM_MODEL::get_asm_options()->is_initialized());
}

TEST(AsmAssemble, SkipAsmRegistersNothingAndStillReportsBeginAndEnd)
{
    ASM_COMPILE_FIXTURE f("Drovenal");
    cfg_set_on("skip_asm");
    EXPECT_EQ(f.assemble(), 0);
    EXPECT_FALSE(f.out_flag);
    // An empty log means the skip is decided before the first registration step, not after some of
    // them.
    EXPECT_TRUE(ASM_MODEL::get_registration_log().empty());
    EXPECT_TRUE(chk_recorded_calls().empty());
    EXPECT_EQ(kvtest::debug_lines("ASM").front(), "ASM Begin");
    EXPECT_TRUE(has_line("Skipping ASM because skip_asm = ON was found in your korvane.ini file."));
    EXPECT_EQ(f.memory_labels(), (NAMES{"ASM Begin", "ASM End"}));
}

TEST(AsmAssemble, MemoryReportGivesTheManagersTotalsInBytes)
{
    ASM_COMPILE_FIXTURE f("Drovenal");
    // Holding 4096 bytes during the report gives the current total a known lower bound, which the
    // last check uses.
    ASSERT_TRUE(mem_pool_take("ASM", 4096));
    // Both totals are read while the block is held and before it is given back, so they are the
    // figures the report has to print.
    const int64_t current = MEM_MANAGER::current_total_memory();
    const int64_t peak = MEM_MANAGER::peak_total_memory();
    asm_memory_report("label");
    EXPECT_TRUE(mem_pool_give_back("ASM", 4096));
    EXPECT_EQ(kvtest::debug_lines("ASM"),
              NAMES{"[label] ASM memory system current " + std::to_string(current) + ", system peak " +
                    std::to_string(peak)});
    EXPECT_GE(current, 4096);
}

// An option error counted before (by any builder of this process) fails the
// build: the hand-off has been built (its files held back), the driver does
// not run, the stage fails.
TEST(AsmAssemble, CountedOptionErrorsSkipTheDriver)
{
    for (const char *family : {"Sarndel", "Pellish"})
    {
        SCOPED_TRACE(family);
        ASM_COMPILE_FIXTURE f(family);
        // The count is shared by the whole process and returned by reference. It is saved here and
        // put back after each compile so that this test does not make later compiles fail.
        const int saved = ASM_OPTION2::sdm_option_error_count();
        // One counted option error: a configuration pin beyond the SDM IOs.
        f.design->get_flat_state().get_hdb().set_string_option(731, "SDM_IO17");
        EXPECT_EQ(f.assemble(), -1);
        EXPECT_EQ(ASM_OPTION2::sdm_option_error_count(), 1);
        // Without this the bad pin would still be in the design for the second compile below.
        f.design->get_flat_state().get_hdb().remove_option(731);
        ASM_OPTION2::sdm_option_error_count() = saved;
        EXPECT_TRUE(has_line("OSKEL_HPS: create the HPS hand-off object in ASM"));
        EXPECT_TRUE(has_line("SDM option processing failed"));
        EXPECT_EQ(f.memory_labels(), (NAMES{"ASM Begin", "ASM End"}));

        // Bypassed, the build is not attempted and the driver runs.
        msg_clear_recorded();
        cfg_set_on("sdm_option_data_bypass");
        cfg_set_on("hps_bypass_handoff");
        // Set by hand to a failing value: the driver running anyway shows that the bypass ignores
        // the count.
        ASM_OPTION2::sdm_option_error_count() = 1;
        EXPECT_GE(f.assemble(), 0);
        ASM_OPTION2::sdm_option_error_count() = saved;
        EXPECT_FALSE(has_line("SDM option processing failed"));
        EXPECT_FALSE(has_line("OSKEL_HPS: create the HPS hand-off object in ASM"));
        EXPECT_EQ(f.memory_labels(), (NAMES{"ASM Begin", "beginning asm_bcm_device", "before assemble_dev_device clean up", "ASM End"}));
    }
}

TEST(AsmAssemble, DrovenalBannerOncePerProcess)
{
    ASM_COMPILE_FIXTURE f("Drovenal");
    // Read before compiling, because an earlier test in the same process may already have used up
    // the one banner. Two compiles then print it once if it was still due, and not at all
    // otherwise.
    const bool printed_before = asm_drovenal_banner_printed();
    EXPECT_GE(f.assemble(), 0);
    EXPECT_GE(f.assemble(), 0);
    const NAMES hack = kvtest::debug_lines("HACK");
    EXPECT_EQ(std::count(hack.begin(), hack.end(), "Temporarily putting RBC checker inside Assember."),
              printed_before ? 0 : 1);
    EXPECT_TRUE(asm_drovenal_banner_printed());
}

TEST(AsmAssemble, MissingCompileContextIsAnInternalError)
{
    ASM_COMPILE_FIXTURE f("Drovenal");
    // Starts as true so that the false seen after the call proves the flag is cleared even when
    // the compile stops at its first check.
    bool out = true;
    EXPECT_INTERNAL_ERROR(asm_assemble(nullptr, 0, out, FIO_PATH()), "cmp != NULL");
    EXPECT_FALSE(out);

    // From here each step supplies one more piece of the context, so the next check in line is the
    // one that fails: first a facade without a section, then a section without entries, then
    // entries without a chip.
    ASM_TEST_FACADE no_section;
    EXPECT_INTERNAL_ERROR(asm_assemble(&no_section, 0, out, FIO_PATH()), "cap_inst != NULL");

    kvfixtures::INSTANCE_TREE tree = kvfixtures::build_instance_tree("top\n");
    ASM_TEST_FACADE no_entries;
    no_entries.open_revision_section(&tree.top_ns(), 0);
    EXPECT_INTERNAL_ERROR(asm_assemble(&no_entries, 0, out, FIO_PATH()), "db_entries != NULL");
    CDB_CMP_ENTRY::attach_db_entries(&tree.top_ns());
    EXPECT_INTERNAL_ERROR(asm_assemble(&no_entries, 0, out, FIO_PATH()), "chip != NULL");
    // The entries were attached to the tree's top by hand, so they are taken off before the tree
    // goes out of scope.
    CDB_CMP_ENTRY::detach_db_entries(&tree.top_ns());
}

// The pre-assembly dump lands in the current (project) folder under the
// revision's name; a revision name that would leave the folder is refused
// with an error, and the stage writes nothing.
TEST(AsmAssemble, PreAssemblyNetlistDumpStaysInItsFolder)
{
    ASM_COMPILE_FIXTURE f("Drovenal");
    // The current folder belongs to the whole process, so it is remembered here and restored at
    // the end for the tests that follow.
    const FIO_PATH home = FIO_FILE_SYSTEM::get_current_directory();
    ASSERT_TRUE(FIO_FILE_SYSTEM::change_current_directory(FIO_PATH(f.dir.str())));
    cfg_set_on("asm_dump_pre_asm_netlist");
    EXPECT_GE(f.assemble(), 0);
    EXPECT_TRUE(std::filesystem::exists(f.dir.path() / (f.dir.revision() + ".pre_asm_netlist")));
    // Taken after the successful compile, so its output files are part of the list and only files
    // written by a refused compile would change it.
    const std::vector<std::string> before = kvtest::folder_entries(f.dir.path());
    // The first two names hold a path separator, the next two are the special folder names, and
    // the last is empty.
    for (const char *revision : {"../escape", "a/b", "..", ".", ""})
    {
        SCOPED_TRACE(revision);
        // Cleared for each name, since the posted lines are compared as a whole and must hold
        // exactly this one error.
        msg_clear_recorded();
        f.facade.set_names(f.dir.str(), revision);
        EXPECT_EQ(f.assemble(), -1);
        EXPECT_EQ(kvtest::posted_lines(),
                  std::vector<std::string>{"Error (115043): The name \"" + std::string(revision) +
                                           "\" cannot name the output files of the revision: it is empty, \".\" or "
                                           "\"..\", or holds a path separator. No programming file will be generated."});
    }
    EXPECT_EQ(kvtest::folder_entries(f.dir.path()), before);
    // "../escape" would land one level above the project folder, which the folder listing does not
    // cover, so that place is checked on its own.
    EXPECT_FALSE(std::filesystem::exists(f.dir.path().parent_path() / "escape.pre_asm_netlist"));
    FIO_FILE_SYSTEM::change_current_directory(home);
}
} // namespace
