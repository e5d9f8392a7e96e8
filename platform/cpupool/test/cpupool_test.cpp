#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <oneapi/tbb/task_group.h>

#include "cpupool/cpupool.h"
#include "cpupool/cpupool_handover.h"

namespace
{
// Runs tasks that each hold their thread for a while and answers how many
// ran at the same time.
int peak_concurrency(int tasks)
{
    std::atomic<int> running{0};
    std::atomic<int> peak{0};
    tbb::task_group group;
    std::vector<tbb::task_handle> handles;
    for (int i = 0; i < tasks; ++i)
    {
        // Made before the release below, so the tasks' own records are ordered too.
        handles.push_back(group.defer(cpu_handed_over([&] {
            const int now = ++running;
            int seen = peak.load();
            while (now > seen && !peak.compare_exchange_weak(seen, now))
            {
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            --running;
        })));
    }
    cpu_handover_release();
    for (tbb::task_handle &handle : handles)
        group.run(std::move(handle));
    group.wait();
    cpu_handover_acquire();
    return peak.load();
}
} // namespace

TEST(Cpupool, TaskGroupsKeepToTheLimitAndTheBusyThreadsAreCounted)
{
    PUT_PROCESSOR_USAGE_STATS stats;
    PUT_PROCESSOR_MANAGER::shutdown();
    EXPECT_FALSE(PUT_PROCESSOR_MANAGER::is_initialized());
    PUT_PROCESSOR_MANAGER::get_stats(stats);
    EXPECT_EQ(stats.max_procs_allowed, 0);

    PUT_PROCESSOR_MANAGER::initialize(1, 2);
    EXPECT_TRUE(PUT_PROCESSOR_MANAGER::is_initialized());
    EXPECT_EQ(PUT_PROCESSOR_MANAGER::get_cores(), 1);
    EXPECT_EQ(PUT_PROCESSOR_MANAGER::get_threads(), 2);
    // Nothing ran yet: the calling thread alone.
    PUT_PROCESSOR_MANAGER::get_stats(stats);
    EXPECT_EQ(stats.max_procs_allowed, 2);
    EXPECT_EQ(stats.max_cores_allowed, 1);
    EXPECT_EQ(stats.max_procs_used, 1);
    EXPECT_EQ(stats.max_procs_significantly_used, 1);

    EXPECT_LE(peak_concurrency(64), 2);
    PUT_PROCESSOR_MANAGER::get_stats(stats);
    EXPECT_EQ(stats.max_procs_allowed, 2);
    EXPECT_GE(stats.max_procs_used, 1);
    EXPECT_LE(stats.max_procs_used, 2);
    EXPECT_LE(stats.max_procs_significantly_used, stats.max_procs_used);

    // A second initialize replaces the limit: one thread runs everything.
    PUT_PROCESSOR_MANAGER::initialize(1, 1);
    EXPECT_EQ(peak_concurrency(16), 1);
    PUT_PROCESSOR_MANAGER::get_stats(stats);
    EXPECT_EQ(stats.max_procs_used, 1);

    PUT_PROCESSOR_USAGE_STATS pinned;
    pinned.max_procs_allowed = 8;
    pinned.max_procs_used = 3;
    pinned.max_procs_significantly_used = 2;
    PUT_PROCESSOR_MANAGER::set_stats_for_test(&pinned);
    PUT_PROCESSOR_MANAGER::get_stats(stats);
    EXPECT_EQ(stats.max_procs_allowed, 8);
    EXPECT_EQ(stats.max_procs_used, 3);

    PUT_PROCESSOR_MANAGER::shutdown();
    EXPECT_FALSE(PUT_PROCESSOR_MANAGER::is_initialized());
    EXPECT_EQ(PUT_PROCESSOR_MANAGER::get_threads(), 0);
    // Without a limit the machine's threads may all take part again.
    EXPECT_GE(peak_concurrency(4), 1);
}
