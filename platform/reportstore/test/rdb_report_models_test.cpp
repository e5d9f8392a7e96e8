// A revision's reports stored as models of the project database.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "kvfixtures.h"
#include "modelstore/modelstore.h"
#include "reportstore/rdb_table.h"
#include "reportstore/reportstore.h"

TEST(RdbReportModels, PathsByTypeAndTheStoredReport)
{
    // The path depends on the revision and the type alone, so it can be asked for before a report
    // exists. Labels 1 and 8 have model names of their own, and 14 falls to the numbered form
    // "report_14".
    const KDB_PATH flow_place = RDB_REPORT::get_kdb_path("rev", RDB_REPORT_TYPE{1, 0});
    EXPECT_EQ(flow_place.get(KDB_PATH::NAME), "rev_reports");
    EXPECT_EQ(flow_place.get_snapshot(), "none");
    EXPECT_EQ(flow_place.get_iteration(), "1");
    EXPECT_EQ(flow_place.get_model_name(), "flow_report");
    EXPECT_EQ(RDB_REPORT::get_kdb_path("rev", RDB_REPORT_TYPE{8, 0}).get_model_name(), "fitter_report");
    EXPECT_EQ(RDB_REPORT::get_kdb_path("rev", RDB_REPORT_TYPE{14, 0}).get_model_name(), "report_14");

    kvfixtures::TEMP_PROJECT_DB db("rev");
    db.service().register_model_handler(std::make_unique<RDB_MODEL_HANDLER>());
    const RDB_REPORT_TYPE flow{1, 0};
    // Storing does not make a report: it fails until new_report has registered one for the
    // revision and type.
    EXPECT_FALSE(RDB_REPORT::store_report_model(db.service(), "rev", flow));
    RDB_REPORT::new_report("rev", flow);
    ASSERT_TRUE(RDB_REPORT::store_report_model(db.service(), "rev", flow));
    // The developer report joins the same state.
    RDB_REPORT::new_report("rev", RDB_REPORT_TYPE{14, 0});
    ASSERT_TRUE(RDB_REPORT::store_report_model(db.service(), "rev", RDB_REPORT_TYPE{14, 0}));
    // The path leaves vendor, library and version open, so the service has to complete it before
    // the model can be looked up.
    const KDB_PATH flow_path = db.service().complete_path(RDB_REPORT::get_kdb_path("rev", flow), 3);
    EXPECT_TRUE(db.service().model_exists(flow_path));
    std::unique_ptr<KDB_MODEL> model(db.service().read_model(flow_path));
    // This check is what makes the static_cast below valid.
    ASSERT_NE(dynamic_cast<RDB_MODEL *>(model.get()), nullptr);
    EXPECT_NE(static_cast<RDB_MODEL *>(model.get())->get_bytes().find("Report for rev"), std::string::npos);
    EXPECT_TRUE(db.service().model_exists(
        db.service().complete_path(RDB_REPORT::get_kdb_path("rev", RDB_REPORT_TYPE{14, 0}), 3)));
    // The registry outlives the test, so its reports for "rev" must not stay behind.
    RDB_REPORT::free_all_reports();
}
