#include <list>
#include <string>

#include <gtest/gtest.h>

#include "khd_concurrent_analysis.h"
#include "khd_root_fixture.h"
#include "kvtest.h"
#include "modelstore/kdb_read_only.h"
#include "modelstore/modelstore.h"
#include "noticeboard/noticeboard.h"
#include "switchreader/switchreader.h"

namespace
{
// Three stored states of the open project's database at one snapshot.
std::list<KDB_PATH> stored_states(KDB_SERVICE &service, const std::string &snapshot)
{
    std::list<KDB_PATH> paths;
    for (const char *block : {"top", "a", "b"})
    {
        const KDB_PATH path = service.complete_path(KDB_PATH("/user/top/" + std::string(block) + "/1.0/" + snapshot), 5);
        KDB_BASIC_STATE state;
        EXPECT_TRUE(state.save(&service, path)) << state.get_last_error().message();
        paths.push_back(path);
    }
    return paths;
}

int marked(const KDB_SERVICE &service, const std::list<KDB_PATH> &paths)
{
    int count = 0;
    for (const KDB_PATH &path : paths)
        count += kdb_is_read_only(service, path) ? 1 : 0;
    return count;
}

// Runs a notice in inter-process mode and answers what it wrote.
template <class F> std::string ipc_output(F notice)
{
    msg_set_ipc_mode(true);
    testing::internal::CaptureStdout();
    notice();
    const std::string out = testing::internal::GetCapturedStdout();
    msg_set_ipc_mode(false);
    return out;
}

using namespace KHD_CONCURRENT_ANALYSIS;

TEST(KhdConcurrentAnalysis, ValidNoticeMarksEveryPathAndWritesOneLine)
{
    KHD_OPEN_PROJECT project;
    project.notify_open();
    KDB_SERVICE &service = *KHD_ROOT::get().get_kdb_service();

    // Outside inter-process mode the paths are still marked.
    const std::list<KDB_PATH> placed = stored_states(service, "placed");
    testing::internal::CaptureStdout();
    tell_gui_that_a_snapshot_is_valid(placed, KHD_SNAPSHOT::PLACED);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(marked(service, placed), 3);

    const std::list<KDB_PATH> routed = stored_states(service, "routed");
    EXPECT_EQ(ipc_output([&] { tell_gui_that_a_snapshot_is_valid(routed, KHD_SNAPSHOT::ROUTED); }),
              "snapshot_is_valid -snapshot \"routed\"\n");
    EXPECT_EQ(marked(service, routed), 3);

    // The partitioned snapshot is announced but never marked.
    const std::list<KDB_PATH> partitioned = stored_states(service, "partitioned");
    EXPECT_EQ(ipc_output([&] { tell_gui_that_a_snapshot_is_valid(partitioned, KHD_SNAPSHOT::PARTITIONED); }),
              "snapshot_is_valid -snapshot \"partitioned\"\n");
    EXPECT_EQ(marked(service, partitioned), 0);

    // The source snapshot does nothing at all, whatever the switches say.
    const std::list<KDB_PATH> source = stored_states(service, "source");
    cfg_set_value("dbmui_snapshot_notify_extra_consistency_checks", "on");
    EXPECT_EQ(ipc_output([&] { tell_gui_that_a_snapshot_is_valid(source, KHD_SNAPSHOT::SOURCE); }), "");
    EXPECT_EQ(marked(service, source), 0);
    // With the check on, a snapshot that no compile finished is refused.
    EXPECT_INTERNAL_ERROR(tell_gui_that_a_snapshot_is_valid(source, KHD_SNAPSHOT::SYNTHESIZED),
                          "KHD_DATABASE_UTILS::is_successful_compiled_snapshot( stage_snapshot )");
    cfg_clear_all_values();

    // A path without a snapshot ends the marking.
    KDB_PATH no_snapshot = routed.front();
    no_snapshot.set_snapshot("");
    EXPECT_INTERNAL_ERROR(tell_gui_that_a_snapshot_is_valid(no_snapshot, KHD_SNAPSHOT::ROUTED),
                          "!path.get_snapshot().empty()");

    // Withdrawal writes its line and unmarks the one path.
    EXPECT_EQ(ipc_output([&] { tell_gui_that_a_snapshot_is_no_longer_valid(routed.back(), KHD_SNAPSHOT::ROUTED); }),
              "snapshot_is_no_longer_valid -snapshot \"routed\"\n");
    EXPECT_EQ(marked(service, routed), 2);
    EXPECT_FALSE(kdb_is_read_only(service, routed.back()));
}

TEST(KhdConcurrentAnalysis, NoticesNeedTheRootsService)
{
    const KDB_PATH path("/user/top/top/1.0/final/1");
    ASSERT_EQ(KHD_ROOT::get().get_kdb_service(), nullptr);
    EXPECT_INTERNAL_ERROR(tell_gui_that_a_snapshot_is_valid(path, KHD_SNAPSHOT::FINALIZED), "kdb_service");
    // The withdrawal has written its line before it looks for the service.
    std::string out;
    msg_set_ipc_mode(true);
    testing::internal::CaptureStdout();
    EXPECT_INTERNAL_ERROR(tell_gui_that_a_snapshot_is_no_longer_valid(path, KHD_SNAPSHOT::FINALIZED), "kdb_service");
    out = testing::internal::GetCapturedStdout();
    msg_set_ipc_mode(false);
    EXPECT_EQ(out, "snapshot_is_no_longer_valid -snapshot \"final\"\n");
}
} // namespace
