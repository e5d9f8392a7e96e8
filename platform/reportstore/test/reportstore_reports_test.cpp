/*
 * Follows reports from first request to release: the same name and type give the same pointer, and
 * a different type gives a different one.
 */
#include <gtest/gtest.h>

#include "reportstore/reportstore.h"

namespace
{
TEST(ReportstoreReports, ReportsByNameAndTypeUntilFreed)
{
    RDB_REPORT *tool = RDB_REPORT::get_report("top", "fit");
    EXPECT_EQ(RDB_REPORT::get_report("top", "fit"), tool);
    EXPECT_NE(RDB_REPORT::get_report("top", "asm"), tool);
    RDB_REPORT_TYPE flow_type;
    flow_type.label = 1;
    RDB_REPORT *flow = RDB_REPORT::get_report("top", flow_type);
    EXPECT_NE(flow, tool);
    EXPECT_EQ(RDB_REPORT::get_report("top", flow_type), flow);
    EXPECT_EQ(tool->get_current_folder(), nullptr);
    RDB_FOLDER_OBJECT *folder = rdb_get_folder_by_name(tool->get_main_folder(), "Summary", true);
    tool->set_current_folder(folder);
    EXPECT_EQ(tool->get_current_folder()->get_name(), "Summary");
    // The count is static, so only its change is compared; writing all of top's reports adds just
    // one.
    const int writes = RDB_REPORT::get_write_count();
    EXPECT_TRUE(RDB_REPORT::write_all_reports("top"));
    EXPECT_EQ(RDB_REPORT::get_write_count(), writes + 1);
    RDB_REPORT::free_all_reports();
    // Asking again after the release yields a report without the folder set earlier.
    EXPECT_EQ(RDB_REPORT::get_report("top", "fit")->get_current_folder(), nullptr);
    EXPECT_TRUE(rdb_is_using_link_rpt());
    RDB_REPORT::free_all_reports();
}
} // namespace
