/*
 * Builds a small report tree in memory, writes it as a text report and compares the result with a
 * stored golden file. The tree mixes ordinary usage rows, a transposed table and a table that has
 * only a footer, so one file covers these layouts. The test keeps the tree alive while the
 * generator, which is given a plain pointer to it, adds contents entries and writes. The golden
 * file is looked up in a directory named by an environment variable, and the test fails if that is
 * not set.
 */
#include <cstdlib>

#include "kvtest.h"
#include "reportstore/rdb_report_gen.h"
#include "rpt_table_utility.h"

namespace
{
// Fitter / Resource Section / {Resource Usage Summary, PLL Summary (transposed)}
// Fitter / Unsupported Panel (emptied and footed)
std::unique_ptr<RDB_FOLDER_OBJECT> build_small_report()
{
    auto fitter = std::make_unique<RDB_FOLDER_OBJECT>("Fitter");
    fitter->set_creator_module("FIT");
    // The folder is new and has no such section yet, so the last argument has to have it created.
    RDB_FOLDER_OBJECT *section = rdb_get_folder_by_name(fitter.get(), "Resource Section", true);

    RDB_TABLE_OBJECT *usage = rpt_new_table_object("Resource Usage Summary");
    usage->add_row(rpt_make_string_row({"Resource", "Usage"}));
    // Chosen for their formatting: large numbers, a share just below one percent (1 of 101), 0 of
    // 0, a count with nothing available, and one record with its flag set.
    const RPT_USAGE_RECORD records[] = {
        {"Logic cells", 12345, 100000, false}, {"I/O pins", 1, 101, false}, {"Memory blocks", 0, 0, false},
        {"Global clocks", 7, 0, false},       {"PLLs", 1, 8, true},
    };
    for (const RPT_USAGE_RECORD &r : records)
        usage->add_row(rpt_make_usage_row_from_record(r));
    usage->add_row(rpt_make_usage_row("Spare", 0, 0, false, true));
    usage->add_row(rpt_make_name_count_row("Total fan-out", 1234567, 10));
    section->add_object_to_list(usage);

    // A local table that only serves as the source. Its three columns become three rows in the
    // transposed table, the first reading Name, pll_main, pll_aux, and only that table enters the
    // section.
    RDB_TABLE_OBJECT pll_by_row("PLL Summary");
    pll_by_row.add_row(rpt_make_string_row({"Name", "Mode", "Output"}));
    pll_by_row.add_row(rpt_make_string_row({"pll_main", "normal", "c0"}));
    pll_by_row.add_row(rpt_make_string_row({"pll_aux", "zero delay", "c1"}));
    section->add_object_to_list(rpt_transpose_table(&pll_by_row));

    RDB_TABLE_OBJECT *unsupported = rpt_new_table_object("Unsupported Panel");
    unsupported->add_row(rpt_make_string_row({"Column"}));
    // Takes the heading row out again, which leaves a table whose only content is the footer set
    // below.
    unsupported->clear_rows();
    unsupported->set_to_output_ascii_footer(true);
    unsupported->set_footer(RDB_BBIC_REPORT_NOT_SHOWN);
    fitter->add_object_to_list(unsupported);
    return fitter;
}
} // namespace

TEST(RptReportFile, SmallReportMatchesTheGoldenFile)
{
    std::unique_ptr<RDB_FOLDER_OBJECT> fitter = build_small_report();
    RDB_REPORT_GEN gen(fitter.get(), "Fitter Report for top");
    // The path is relative to the root folder, so it does not start with Fitter.
    gen.add_toc_entry(fitter->find_object_by_path("Resource Section/Resource Usage Summary"));
    gen.add_toc_entry(fitter.get());

    kvtest::TEMP_DIR dir;
    const std::filesystem::path path = dir.path() / "top.fit.rpt";
    ASSERT_TRUE(gen.write_report_files(path.string(), true));
    const char *data = std::getenv("KORVANE_TEST_DATA");
    // The lookup gives a null pointer when the variable is unset, and a path must not be built
    // from that, so the test stops here.
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(kvtest::read_file(path), kvtest::read_file(std::filesystem::path(data) / "small_report.rpt"));
}
