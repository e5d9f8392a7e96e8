#pragma once
// Work shared out between this thread and oneTBB worker threads by our own
// atomics rather than by oneTBB's algorithms: every hand-over of work or of
// its result is then a release store and an acquire load the thread
// sanitizer sees, and only the start and end of the tasks need the
// hand-over marks of cpupool_handover.h. Include only from .cpp files (it
// brings in oneTBB).
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <utility>
#include <vector>

#include <oneapi/tbb/global_control.h>
#include <oneapi/tbb/task_arena.h>
#include <oneapi/tbb/task_group.h>

#include "cpupool/cpupool_handover.h"

// Runs helper() as oneTBB tasks on up to helpers worker threads while this
// thread runs caller(), and returns once all have returned. A task that
// throws has its first exception rethrown here, after the wait. caller()
// must not throw, and must leave the helpers nothing to wait for when it
// returns.
template <typename HELPER, typename CALLER>
void cpu_run_beside_helpers(size_t helpers, const HELPER &helper, CALLER &&caller)
{
    std::vector<std::exception_ptr> errors(helpers);
    tbb::task_group group;
    // The tasks are made before the release, so that their records are
    // written before it.
    std::vector<tbb::task_handle> tasks;
    tasks.reserve(helpers);
    for (size_t i = 0; i < helpers; ++i)
    {
        tasks.push_back(group.defer(cpu_handed_over([&helper, &errors, i] {
            try
            {
                helper();
            }
            catch (...)
            {
                errors[i] = std::current_exception();
            }
        })));
    }
    cpu_handover_release();
    for (tbb::task_handle &task : tasks)
        group.run(std::move(task));
    caller();
    group.wait();
    cpu_handover_acquire();
    for (const std::exception_ptr &error : errors)
    {
        if (error)
            std::rethrow_exception(error);
    }
}

// The threads work may run on at once, this one included: the arena's,
// within the process's limit (the processor setting), which the arena's
// own count does not show.
inline size_t cpu_thread_limit()
{
    const size_t arena = static_cast<size_t>(std::max(1, tbb::this_task_arena::max_concurrency()));
    return std::max<size_t>(
        1, std::min(arena, tbb::global_control::active_value(tbb::global_control::max_allowed_parallelism)));
}

// Worker threads that may help with work of the given number of pieces,
// besides this one.
inline size_t cpu_helper_threads(size_t pieces)
{
    const size_t threads = cpu_thread_limit();
    if (threads < 2 || pieces < 2)
        return 0;
    return std::min(pieces, threads) - 1;
}

// body(i) for every i in [0, count), side by side, each thread taking the
// next index not yet taken. The first exception is rethrown once every
// thread has stopped; after it no index is started.
template <typename BODY>
void cpu_for_each_index(size_t count, const BODY &body)
{
    std::atomic<size_t> next{0};
    auto run = [&] {
        try
        {
            for (size_t i = next.fetch_add(1, std::memory_order_relaxed); i < count;
                 i = next.fetch_add(1, std::memory_order_relaxed))
                body(i);
        }
        catch (...)
        {
            next.store(count, std::memory_order_relaxed);
            throw;
        }
    };
    std::exception_ptr error;
    cpu_run_beside_helpers(cpu_helper_threads(count), run, [&]() noexcept {
        try
        {
            run();
        }
        catch (...)
        {
            error = std::current_exception();
        }
    });
    if (error)
        std::rethrow_exception(error);
}

// Blocks held at once by CPU_ORDERED_BLOCKS.
constexpr uint32_t CPU_BLOCKS_IN_FLIGHT = 16;

// Blocks read in order by this thread, worked on side by side, and handed on
// in order by this thread. Block b uses the caller's slot b % IN_FLIGHT: it
// is read into that slot once block b - IN_FLIGHT has been handed on, so the
// slots' memory goes round and at most IN_FLIGHT blocks are held. While the
// next block to hand on is not done, this thread works on blocks itself.
//
// read(b) fills block b's slot and returns false (leaving the slot unused)
// when there is no block b; work(b) works on the block in its slot; put(b)
// hands it on. read and put run on this thread only, work on any.
template <typename WORK>
class CPU_ORDERED_BLOCKS
{
public:
    static constexpr uint32_t IN_FLIGHT = CPU_BLOCKS_IN_FLIGHT;

    explicit CPU_ORDERED_BLOCKS(const WORK &work) : m_work(work) {}

    // A helper's part: works on blocks while there are any, waiting for
    // blocks to be read.
    void help()
    {
        for (;;)
        {
            const uint32_t read = m_read.load(std::memory_order_acquire);
            uint32_t block = 0;
            if (claim(read & k_count, block))
                work(block);
            else if ((read & k_ended) != 0)
                return;
            else
                m_read.wait(read, std::memory_order_acquire);
        }
    }

    // This thread's part. On an exception (of read, put, or of a block's
    // work) the helpers are stopped and the exception is kept for rethrow().
    template <typename READ, typename PUT>
    void hand_on(READ &&read_block, PUT &&put) noexcept
    {
        uint32_t read = 0;
        bool ended = false;
        try
        {
            for (uint32_t block = 0;; ++block)
            {
                while (!ended && read < block + IN_FLIGHT)
                {
                    if (read_block(read))
                        publish_read(++read);
                    else
                    {
                        ended = true;
                        publish_read(read | k_ended);
                    }
                }
                if (block == read)
                    return;
                SLOT &slot = m_slots[block % IN_FLIGHT];
                for (;;)
                {
                    const uint32_t done = slot.done.load(std::memory_order_acquire);
                    if (done == block + 1)
                        break;
                    uint32_t mine = 0;
                    if (claim(read, mine))
                        work(mine);
                    else
                        slot.done.wait(done, std::memory_order_acquire);
                }
                if (slot.error)
                    std::rethrow_exception(slot.error);
                put(block);
            }
        }
        catch (...)
        {
            m_error = std::current_exception();
            // No block is claimed after this; the helpers see the end.
            m_next.store(k_count, std::memory_order_relaxed);
            publish_read(read | k_ended);
        }
    }

    void rethrow() const
    {
        if (m_error)
            std::rethrow_exception(m_error);
    }

private:
    static constexpr uint32_t k_ended = uint32_t(1) << 31;
    static constexpr uint32_t k_count = k_ended - 1;

    struct alignas(64) SLOT
    {
        std::exception_ptr error;
        // The number of the block worked on, plus one; 0 before the first.
        std::atomic<uint32_t> done{0};
    };

    // Stores the blocks read and wakes every helper waiting for them. The
    // wake is unconditional: a flag saying whether a helper may be asleep
    // cannot be cleared without losing the wake of a helper that set it
    // again just before the clear.
    void publish_read(uint32_t value)
    {
        m_read.store(value, std::memory_order_release);
        m_read.notify_all();
    }

    // Takes the next block if it is below limit.
    bool claim(uint32_t limit, uint32_t &block)
    {
        uint32_t next = m_next.load(std::memory_order_relaxed);
        while (next < limit)
        {
            if (m_next.compare_exchange_weak(next, next + 1, std::memory_order_relaxed))
            {
                block = next;
                return true;
            }
        }
        return false;
    }

    void work(uint32_t block)
    {
        SLOT &slot = m_slots[block % IN_FLIGHT];
        slot.error = nullptr;
        try
        {
            m_work(block);
        }
        catch (...)
        {
            slot.error = std::current_exception();
        }
        slot.done.store(block + 1, std::memory_order_release);
        slot.done.notify_all();
    }

    const WORK &m_work;
    SLOT m_slots[IN_FLIGHT];
    // Blocks read so far, with k_ended once there are no more.
    alignas(64) std::atomic<uint32_t> m_read{0};
    alignas(64) std::atomic<uint32_t> m_next{0};
    std::exception_ptr m_error;
};

// Reads, works on and hands on blocks as CPU_ORDERED_BLOCKS does, with up to
// helpers worker threads, and rethrows the first exception once every
// thread has stopped. Without helpers each block is read, worked on and
// handed on in turn on this thread: no slots to go round, no task group.
template <typename READ, typename WORK, typename PUT>
void cpu_run_ordered_blocks(size_t helpers, READ &&read, const WORK &work, PUT &&put)
{
    if (helpers == 0)
    {
        for (uint32_t block = 0; read(block); ++block)
        {
            work(block);
            put(block);
        }
        return;
    }
    CPU_ORDERED_BLOCKS<WORK> ordered(work);
    cpu_run_beside_helpers(helpers, [&ordered] { ordered.help(); },
                           [&]() noexcept { ordered.hand_on(read, put); });
    ordered.rethrow();
}
