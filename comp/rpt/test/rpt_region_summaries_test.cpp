// The region, partition and PR summaries and the region constraints: which
// regions and partitions the collector hands the report utility, with which
// names, marks and rectangles.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "areamanager/areamanager.h"
#include "atomutils/atomutils_report.h"
#include "instancetree/hdb_region_numbers.h"
#include "khd_database.h"
#include "kvtest.h"
#include "netlistcore/netlistcore_report.h"
#include "reportstore/rdb_table.h"
#include "rpt_design_fixture.h"
#include "rpt_partition_summaries.h"

namespace
{
using STRINGS = std::vector<std::string>;

// Clears the utility's recorded calls and the process's regions around a test.
struct REGIONS_RESET
{
    // Clears before the test as well as after it, because both the recorded calls and the region
    // manager are shared by the whole process and an earlier test may have left entries in them.
    REGIONS_RESET()
    {
        cut_rpt_clear_region_table_calls();
        LREGION::MANAGER::get().reset();
    }
    ~REGIONS_RESET()
    {
        cut_rpt_clear_region_table_calls();
        LREGION::MANAGER::get().reset();
    }
};

// Folds each argument's name and its two marks into one string, so that names, marks and order can
// be compared in one step. An argument with the count mark reads "top|c +count"; one with neither
// mark is the bare name.
STRINGS names_of(const CUT_RPT_REGION_TABLE_CALL &call)
{
    STRINGS names;
    for (const REGION_UTILIZATION_ARGS &arg : call.args)
        names.push_back(arg.name + (arg.count ? " +count" : "") + (arg.exclude ? " +exclude" : ""));
    return names;
}

// Runs one panel method, given as a member pointer, on a fresh collector and takes ownership of
// the returned table. The collector is gone on return, so the tests look only at the table and at
// the calls the utility recorded. A null result stays a null pointer.
std::unique_ptr<RDB_OBJECT> collect(DESIGN_FIXTURE &f, RDB_OBJECT *(RPT_COLLECTOR::*panel)(bool))
{
    RPT_COLLECTOR collector(&f.facade, &f.info, CUT_RPT_REPORT_MODE::DEFAULT);
    return std::unique_ptr<RDB_OBJECT>((collector.*panel)(true));
}

// Three partitions: part_b lies inside part_a, and part_c stands beside them. Only part_a and
// part_b carry 1821, and only these two join the top in the PR summary.
const char *const s_pr_tree = R"(
top|a ns 1810=part_a from=ksf 1821
top|a|b ns 1810=part_b from=ksf 1821
top|c ns 1810=part_c from=ksf
)";
} // namespace

// With no partition besides the top, both methods return null and do not call the utility at all.
TEST(RptRegionSummaries, TheTopAloneGivesNeitherSummary)
{
    REGIONS_RESET reset;
    DESIGN_FIXTURE f("top|x\n");
    EXPECT_EQ(collect(f, &RPT_COLLECTOR::collect_partition_summary), nullptr);
    EXPECT_EQ(collect(f, &RPT_COLLECTOR::collect_pr_summary), nullptr);
    EXPECT_TRUE(cut_rpt_region_table_calls().empty());
}

// The partition summary names its entries by path, the PR summary by partition name. The two marks
// are independent of each other and appear only in the partition summary.
TEST(RptRegionSummaries, PartitionSummaryByPathWithCountAndExcludeMarks)
{
    REGIONS_RESET reset;
    DESIGN_FIXTURE f(s_pr_tree);
    for (const char *name : {"root_partition", "part_a", "part_b", "part_c"})
        f.give_models(name, false, {});
    // A "final" top of a PR design is counted and its children are visited;
    // the partition below the first recompilable one is not excluded.
    f.design->get_db_utils().set_partition_preservation_level("root_partition", "final");
    f.design->get_db_utils().set_partition_preservation_level("part_c", "final");
    // A level other than final, so part_b gets no count mark. As it also lies below part_a, which
    // takes the exclude mark, it ends up with neither.
    f.design->get_db_utils().set_partition_preservation_level("part_b", "synthesized");
    // Makes sure the debug lines checked further down come from the collection that follows.
    msg_clear_recorded();
    std::unique_ptr<RDB_OBJECT> table = collect(f, &RPT_COLLECTOR::collect_partition_summary);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->get_name(), "Fitter Partition Stats");
    ASSERT_EQ(cut_rpt_region_table_calls().size(), 1u);
    const CUT_RPT_REGION_TABLE_CALL &call = cut_rpt_region_table_calls()[0];
    // The top is shown as a single bar. It is final and counted, yet the walk goes on and also
    // counts part_c, because this is a PR design. The exclude mark goes to part_a, the first
    // recompilable partition on its branch. The positions matter: index 1, used below, is part_a.
    EXPECT_EQ(names_of(call), (STRINGS{"| +count", "top|a +exclude", "top|a|b", "top|c +count"}));
    EXPECT_FALSE(call.second_flag);
    EXPECT_FALSE(call.routing); // no chip entry: no routing
    EXPECT_EQ(call.args[1].hpaths, STRINGS{"top|a"});
    EXPECT_EQ(call.args[1].atom_netlist, &f.netlist_of("part_a"));
    EXPECT_TRUE(kvtest::has_debug_line("RPT", "Partition name part_a is marked to be exclude"));
    EXPECT_TRUE(kvtest::has_debug_line("RPT", "Partition name part_c is marked to be count"));

    // The PR summary: the top and every recompilable partition, by name.
    cut_rpt_clear_region_table_calls();
    // The recorded calls were emptied just before, so entry 0 is now the call made for the PR
    // summary and not the earlier one.
    std::unique_ptr<RDB_OBJECT> pr = collect(f, &RPT_COLLECTOR::collect_pr_summary);
    ASSERT_NE(pr, nullptr);
    EXPECT_EQ(pr->get_name(), "Partial Reconfiguration and Periphery Reuse Statistics");
    ASSERT_EQ(cut_rpt_region_table_calls().size(), 1u);
    EXPECT_TRUE(cut_rpt_region_table_calls()[0].pr);
    EXPECT_TRUE(cut_rpt_region_table_calls()[0].second_flag);
    // part_c is missing because it is not recompilable, although it was counted in the partition
    // summary. Nested part_b is listed beside part_a.
    EXPECT_EQ(names_of(cut_rpt_region_table_calls()[0]), (STRINGS{"root_partition", "part_a", "part_b"}));
}

// Without a PR partition, a final partition ends the walk on its branch: it is counted itself and
// nothing below it is visited.
TEST(RptRegionSummaries, CountListStopsBelowAFinalPartitionWithoutPr)
{
    REGIONS_RESET reset;
    DESIGN_FIXTURE f("top|c ns 1810=part_c from=ksf\ntop|c|d ns 1810=part_d from=ksf\n");
    // Both the top and part_d are final, but the top is met first and hides part_d from the list.
    f.design->get_db_utils().set_partition_preservation_level("root_partition", "final");
    f.design->get_db_utils().set_partition_preservation_level("part_d", "final");
    STRINGS counted;
    rpt_list_partitions_to_count(*f.design, f.design->get_top_partition(), counted);
    EXPECT_EQ(counted, STRINGS{"root_partition"});
    // Without the top's mark the walk reaches part_d below part_c.
    f.design->get_db_utils().set_partition_preservation_level("root_partition", "placed");
    // The list is an output argument used for both walks, so it is emptied to let the second
    // result stand alone.
    counted.clear();
    rpt_list_partitions_to_count(*f.design, f.design->get_top_partition(), counted);
    // The top is now only placed and part_c has been given no level. Neither is listed, but both
    // are walked through until part_d is reached.
    EXPECT_EQ(counted, STRINGS{"part_d"});
    EXPECT_EQ(collect(f, &RPT_COLLECTOR::collect_pr_summary), nullptr); // no PR partition
}

// Follows three regions, one plain, one reserved and one soft, through the usage summary, the
// partition summary and the constraints table, which each treat them differently.
TEST(RptRegionSummaries, RegionsAndCompilerPlacedRectangles)
{
    REGIONS_RESET reset;
    // Adds an instance inside part_c, so that the soft region can have a member that is not itself
    // the root of a partition.
    DESIGN_FIXTURE f(s_pr_tree + std::string("top|c|x\n"));
    for (const char *name : {"root_partition", "part_a", "part_b", "part_c"})
        f.give_models(name, false, {});
    LREGION::MANAGER &manager = LREGION::MANAGER::get();
    LREGION::REGION *plain = manager.create_region("plain", false);
    // The box is given by two corners, x before y, and comes back in the constraints table as
    // X0_Y0 X3_Y3.
    plain->add_box(LREGION::POLYGON_TYPE_PLACE, KTL::BBOX(0, 0, 3, 3));
    // The member is the root of part_a, which is why part_a takes over this box in the partition
    // summary below.
    plain->add_member(&f.tree.instance("top|a"));
    // A reserved region is neither listed nor lends its rectangles.
    LREGION::REGION *reserved = manager.create_region("reserved", false);
    reserved->set_reserved(true);
    reserved->add_box(LREGION::POLYGON_TYPE_PLACE, KTL::BBOX(4, 4, 5, 5));
    reserved->add_member(&f.tree.instance("top|c"));
    // A soft region takes its rectangle from the compiler-placed regions of
    // its first member's partition; the first of two equal keys wins.
    LREGION::REGION *soft = manager.create_region("soft", false);
    soft->set_soft(true);
    // The soft region is reserved too and is still listed in the usage summary, so the reserved
    // mark keeps out only a region that is not soft.
    soft->set_reserved(true);
    soft->add_member(&f.tree.instance("top|c|x"));
    // This number ties the member to the compiler-placed regions below, which carry 7 in their
    // second field.
    hdb_set_region_number(&f.tree.instance("top|c|x"), 7);
    CDB_ATOM_NETLIST &c = f.netlist_of("part_c");
    // All three entries carry number 7, and they are added out of order on purpose. The entry with
    // first field 1 comes first but loses to the two with 0. Of those, the earlier one supplies
    // the rectangle 1, 1 to 2, 2.
    cdb_add_compiler_placed_region(c, {1, 7, KTL::BBOX(9, 9, 9, 9)});
    cdb_add_compiler_placed_region(c, {0, 7, KTL::BBOX(1, 1, 2, 2)});
    cdb_add_compiler_placed_region(c, {0, 7, KTL::BBOX(6, 6, 7, 7)});

    std::unique_ptr<RDB_OBJECT> usage = collect(f, &RPT_COLLECTOR::collect_placebound_region_summary);
    ASSERT_NE(usage, nullptr);
    EXPECT_EQ(usage->get_name(), "Placebound Region Usage Summary");
    ASSERT_EQ(cut_rpt_region_table_calls().size(), 1u);
    const CUT_RPT_REGION_TABLE_CALL &call = cut_rpt_region_table_calls()[0];
    // Two of the three regions remain, which fixes the positions used below: index 0 is the plain
    // region and index 1 the soft one.
    EXPECT_EQ(names_of(call), (STRINGS{"plain", "soft"}));
    EXPECT_EQ(call.args[0].rectangles, std::vector<KTL::BBOX>{KTL::BBOX(0, 0, 3, 3)});
    EXPECT_EQ(call.args[0].hpaths, STRINGS{"top|a"});
    EXPECT_EQ(call.args[1].rectangles, std::vector<KTL::BBOX>{KTL::BBOX(1, 1, 2, 2)});
    EXPECT_TRUE(call.second_flag);

    // Partitions take the rectangles of their region unless it is reserved.
    cut_rpt_clear_region_table_calls();
    // The returned table is dropped at once, since only the arguments recorded by the utility are
    // of interest here.
    collect(f, &RPT_COLLECTOR::collect_partition_summary);
    ASSERT_EQ(cut_rpt_region_table_calls().size(), 1u);
    // Refers into the recorded calls and is therefore read before they are cleared or added to
    // again.
    const std::vector<REGION_UTILIZATION_ARGS> &args = cut_rpt_region_table_calls()[0].args;
    // The order is the one of the partition test: top, part_a, part_b, part_c. Index 1 thus takes
    // the plain box, while part_c at index 3 has only the reserved region on its root and stays
    // without a rectangle.
    EXPECT_EQ(args[1].rectangles, std::vector<KTL::BBOX>{KTL::BBOX(0, 0, 3, 3)});
    EXPECT_TRUE(args[3].rectangles.empty());

    // The constraints table lists the three regions.
    std::unique_ptr<RDB_OBJECT> constraints(
        RPT_COLLECTOR(&f.facade, &f.info, CUT_RPT_REPORT_MODE::DEFAULT).collect_region_constraints());
    ASSERT_NE(constraints, nullptr);
    EXPECT_EQ(constraints->get_name(), "Placebound Region Constraints");
    // Here the reserved region does have a row. The soft region shows no place region, because the
    // table gives only a region's own boxes and not the compiler-placed rectangle that the usage
    // summary found for it.
    EXPECT_EQ(kvtest::table_texts(constraints.get()),
              (std::vector<STRINGS>{
                  {"Name", "Parent", "Reserved", "Soft", "PR", "Members", "Place Region", "Route Region"},
                  {"plain", "root", "No", "No", "No", "top|a", "X0_Y0 X3_Y3", "--"},
                  {"reserved", "root", "Yes", "No", "No", "top|c", "X4_Y4 X5_Y5", "--"},
                  {"soft", "root", "Yes", "Yes", "No", "top|c|x", "--", "--"}}));
}

// An empty region manager must give null from both methods, not a table with a heading alone.
TEST(RptRegionSummaries, NoRegionsNoPanels)
{
    REGIONS_RESET reset;
    DESIGN_FIXTURE f("top|x\n");
    // The constraints method takes no flag and so does not fit the helper above. The results are
    // expected to be null, so there is nothing to own.
    RPT_COLLECTOR collector(&f.facade, &f.info, CUT_RPT_REPORT_MODE::DEFAULT);
    EXPECT_EQ(collector.collect_region_constraints(), nullptr);
    EXPECT_EQ(collector.collect_placebound_region_summary(true), nullptr);
    EXPECT_TRUE(cut_rpt_region_table_calls().empty());
}
