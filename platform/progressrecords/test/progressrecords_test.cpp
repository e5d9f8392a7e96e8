#include <memory>

#include <gtest/gtest.h>

#include "kvtest.h"
#include "progressrecords/progressrecords.h"

namespace
{
TEST(Progressrecords, RecordsAreKeptInTheProjectDatabaseFolder)
{
    kvtest::TEMP_DIR dir;
    std::unique_ptr<FLOW_STATUS_DB> db(flow_status_db_init(dir.str(), "top", "run1"));
    ASSERT_NE(db, nullptr);
    EXPECT_EQ(db->get_file(), (dir.path() / "db" / "top.flow_status").string());
    FLOW_STATUS_RECORD *fit = db->add_record("Fitter", "run1", 0);
    EXPECT_TRUE(db->write_record(fit));
    EXPECT_EQ(kvtest::read_file(db->get_file()), "Fitter\trun1\t0\trunning\t0\n");
    db->set_record_percent(fit, 40);
    db->mark_record(fit, "done", true);
    EXPECT_EQ(db->find_record("Fitter", "run1"), fit);
    EXPECT_EQ(db->find_record("Fitter", "run2"), nullptr);
    db->release();
    EXPECT_EQ(kvtest::read_file(db->get_file()), "Fitter\trun1\t40\tdone\t1\n");
    EXPECT_TRUE(db->get_records().empty());
}

TEST(Progressrecords, RevisionNamesThatLeaveTheFolderAreRefused)
{
    kvtest::TEMP_DIR dir;
    for (const char *revision : {"", "../x", "a/b", ".."})
    {
        SCOPED_TRACE(revision);
        EXPECT_EQ(flow_status_db_init(dir.str(), revision, "run1"), nullptr);
    }
}
} // namespace
