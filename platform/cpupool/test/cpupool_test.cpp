#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <oneapi/tbb/task_group.h>

#include "cpupool/cpupool.h"
#include "cpupool/cpupool_handover.h"
#include "cpupool/cpupool_ordered.h"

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
    // Work cut into pieces asks for helpers within the limit too (and
    // within the threads the process may run on, one where it is held to
    // one processor).
    const size_t threads = std::min<size_t>(2, std::max(1, tbb::this_task_arena::max_concurrency()));
    EXPECT_EQ(cpu_thread_limit(), threads);
    EXPECT_EQ(cpu_helper_threads(64), threads - 1);
    PUT_PROCESSOR_MANAGER::get_stats(stats);
    EXPECT_EQ(stats.max_procs_allowed, 2);
    EXPECT_GE(stats.max_procs_used, 1);
    EXPECT_LE(stats.max_procs_used, 2);
    EXPECT_LE(stats.max_procs_significantly_used, stats.max_procs_used);

    // A second initialize replaces the limit: one thread runs everything.
    PUT_PROCESSOR_MANAGER::initialize(1, 1);
    EXPECT_EQ(peak_concurrency(16), 1);
    EXPECT_EQ(cpu_thread_limit(), 1u);
    EXPECT_EQ(cpu_helper_threads(64), 0u);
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

// Blocks are read and handed on in order on the calling thread, each read
// into its slot before it is worked on and handed on after; the slots'
// plain (not atomic) data is what the thread sanitizer checks here.
TEST(Cpupool, OrderedBlocksAreReadWorkedOnAndHandedOnInOrder)
{
    // With helpers, and on the calling thread alone.
    for (const size_t helpers : {size_t{0}, size_t{3}})
    {
        for (const uint32_t blocks : {0u, 1u, 5u, CPU_BLOCKS_IN_FLIGHT + 1, 10 * CPU_BLOCKS_IN_FLIGHT + 3})
        {
            SCOPED_TRACE(testing::Message() << helpers << " helpers, " << blocks << " blocks");
            struct SLOT
            {
                uint32_t read = 0;
                uint64_t worked = 0;
            };
            SLOT slots[CPU_BLOCKS_IN_FLIGHT];
            std::vector<uint32_t> reads;
            std::vector<uint64_t> put;
            cpu_run_ordered_blocks(
                helpers,
                [&](uint32_t b) {
                    reads.push_back(b);
                    if (b >= blocks)
                        return false;
                    slots[b % CPU_BLOCKS_IN_FLIGHT] = SLOT{b, 0};
                    return true;
                },
                [&](uint32_t b) {
                    SLOT &slot = slots[b % CPU_BLOCKS_IN_FLIGHT];
                    slot.worked = uint64_t(slot.read) * slot.read + 1;
                },
                [&](uint32_t b) {
                    // Never more than the slots ahead of what is handed on.
                    EXPECT_LE(reads.size(), put.size() + CPU_BLOCKS_IN_FLIGHT + 1);
                    put.push_back(slots[b % CPU_BLOCKS_IN_FLIGHT].worked);
                });
            ASSERT_EQ(put.size(), blocks);
            for (uint32_t b = 0; b < blocks; ++b)
                EXPECT_EQ(put[b], uint64_t(b) * b + 1);
            // Reading stops at the first missing block.
            ASSERT_EQ(reads.size(), blocks + 1);
            for (uint32_t b = 0; b <= blocks; ++b)
                EXPECT_EQ(reads[b], b);
        }
    }
}

// Helpers with nothing to work on go to sleep, and each block read must wake
// them. Each read waits until a helper has worked on the block before it
// (this thread is busy reading, so only a helper can), then pauses long
// enough for the helpers to fall asleep before the block is stored.
TEST(Cpupool, SleepingHelpersAreWokenByEachBlockRead)
{
    if (cpu_thread_limit() < 2)
        GTEST_SKIP() << "no worker thread to help";
    constexpr uint32_t blocks = 6;
    std::atomic<uint32_t> worked{0};
    std::vector<uint32_t> late;
    cpu_run_ordered_blocks(
        2,
        [&](uint32_t b) {
            const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (worked.load() < b && std::chrono::steady_clock::now() < give_up)
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            if (worked.load() < b)
            {
                late.push_back(b - 1);
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            return b < blocks;
        },
        [&](uint32_t) { worked.fetch_add(1); }, [](uint32_t) {});
    EXPECT_TRUE(late.empty()) << "block " << late.front() << " was not worked on by a helper";
    EXPECT_EQ(worked.load(), blocks);
}

TEST(Cpupool, AFailedBlockOrHandOnStopsTheRunAndItsErrorIsRethrown)
{
    constexpr uint32_t blocks = 200;
    for (const bool in_work : {true, false})
    {
        SCOPED_TRACE(in_work);
        std::vector<uint32_t> put;
        try
        {
            cpu_run_ordered_blocks(
                3, [&](uint32_t b) { return b < blocks; },
                [&](uint32_t b) {
                    if (in_work && b == 37)
                        throw std::runtime_error("block 37");
                },
                [&](uint32_t b) {
                    if (!in_work && b == 37)
                        throw std::runtime_error("block 37");
                    put.push_back(b);
                });
            ADD_FAILURE() << "no exception";
        }
        catch (const std::runtime_error &e)
        {
            EXPECT_EQ(std::string(e.what()), "block 37");
        }
        // Blocks before the failed one were handed on, none after it.
        ASSERT_EQ(put.size(), 37u);
        EXPECT_EQ(put.back(), 36u);
    }

    std::vector<int> cells(1000, 0);
    cpu_for_each_index(cells.size(), [&](size_t i) { cells[i] = static_cast<int>(i) + 1; });
    for (size_t i = 0; i < cells.size(); ++i)
        ASSERT_EQ(cells[i], static_cast<int>(i) + 1);
    EXPECT_THROW(cpu_for_each_index(cells.size(),
                                    [&](size_t i) {
                                        if (i == 500)
                                            throw std::runtime_error("index 500");
                                    }),
                 std::runtime_error);
}
