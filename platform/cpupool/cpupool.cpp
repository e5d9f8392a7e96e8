#include "cpupool/cpupool.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>

#include "cpupool/cpupool_handover.h"
#include <oneapi/tbb/global_control.h>
#include <oneapi/tbb/task_scheduler_observer.h>

namespace
{
using CLOCK = std::chrono::steady_clock;

// Counts the worker threads that join the work of the process's task groups:
// how many are in at once, and for how long each stayed.
class BUSY_OBSERVER final : public tbb::task_scheduler_observer
{
public:
    // Workers reach the callbacks through the library's own registration,
    // which the thread sanitizer cannot see: this release and the callbacks'
    // acquire order the members' construction before them.
    BUSY_OBSERVER()
    {
        cpu_handover_release();
        observe(true);
    }
    // observe(false) waits for callbacks still running, inside the library
    // where the thread sanitizer cannot see it: their release and this
    // acquire order them before the members go.
    ~BUSY_OBSERVER() override
    {
        observe(false);
        cpu_handover_acquire();
    }

    // Each callback ends with a release, as observe(false) may be waiting
    // for it: a worker that entered and is still in when the observer goes
    // makes no exit callback.
    void on_scheduler_entry(bool is_worker) override
    {
        cpu_handover_acquire();
        if (!is_worker)
            return;
        t_entered = CLOCK::now();
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            ++m_busy;
            m_peak = std::max(m_peak, m_busy);
        }
        cpu_handover_release();
    }

    void on_scheduler_exit(bool is_worker) override
    {
        if (!is_worker)
            return;
        const auto stayed = CLOCK::now() - t_entered;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            --m_busy;
            ++m_workers_seen;
            if (stayed >= std::chrono::milliseconds(PUT_PROCESSOR_MANAGER::SIGNIFICANT_MILLISECONDS))
                ++m_significant;
        }
        cpu_handover_release();
    }

    // Workers still in count as significant when they have been in long
    // enough; those are not known by name here, so they count by the peak.
    void fill(PUT_PROCESSOR_USAGE_STATS &stats) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        stats.max_procs_used = 1 + m_peak;
        stats.max_procs_significantly_used = 1 + std::min(m_significant + m_busy, m_peak);
        stats.workers_seen = m_workers_seen + m_busy;
    }

private:
    // When the worker running the callback entered: each worker's own.
    static thread_local CLOCK::time_point t_entered;
    mutable std::mutex m_mutex;
    int m_busy = 0;
    int m_peak = 0;
    int m_significant = 0;
    int m_workers_seen = 0;
};

thread_local CLOCK::time_point BUSY_OBSERVER::t_entered;

struct POOL_STATE
{
    std::mutex mutex;
    int cores = 0;
    int threads = 0;
    std::unique_ptr<tbb::global_control> limit;
    std::unique_ptr<BUSY_OBSERVER> observer;
    std::optional<PUT_PROCESSOR_USAGE_STATS> pinned;
};

// Never destroyed: the limit and the observer belong to the scheduler, which
// may be gone when statics are torn down; shutdown releases them explicitly.
POOL_STATE &pool()
{
    static POOL_STATE *state = new POOL_STATE;
    return *state;
}
} // namespace

void PUT_PROCESSOR_MANAGER::initialize(int cores, int threads)
{
    POOL_STATE &p = pool();
    std::lock_guard<std::mutex> lock(p.mutex);
    p.cores = cores;
    p.threads = threads;
    p.pinned.reset();
    p.observer.reset();
    p.limit.reset();
    p.limit = std::make_unique<tbb::global_control>(tbb::global_control::max_allowed_parallelism,
                                                    static_cast<size_t>(std::max(threads, 1)));
    p.observer = std::make_unique<BUSY_OBSERVER>();
}

bool PUT_PROCESSOR_MANAGER::is_initialized()
{
    POOL_STATE &p = pool();
    std::lock_guard<std::mutex> lock(p.mutex);
    return p.limit != nullptr;
}

void PUT_PROCESSOR_MANAGER::get_stats(PUT_PROCESSOR_USAGE_STATS &stats)
{
    POOL_STATE &p = pool();
    std::lock_guard<std::mutex> lock(p.mutex);
    if (p.pinned)
    {
        stats = *p.pinned;
        return;
    }
    stats = PUT_PROCESSOR_USAGE_STATS();
    if (p.observer == nullptr)
        return;
    stats.max_procs_allowed = std::max(p.threads, 1);
    stats.max_cores_allowed = p.cores;
    p.observer->fill(stats);
}

int PUT_PROCESSOR_MANAGER::get_cores()
{
    POOL_STATE &p = pool();
    std::lock_guard<std::mutex> lock(p.mutex);
    return p.cores;
}

int PUT_PROCESSOR_MANAGER::get_threads()
{
    POOL_STATE &p = pool();
    std::lock_guard<std::mutex> lock(p.mutex);
    return p.threads;
}

void PUT_PROCESSOR_MANAGER::shutdown()
{
    POOL_STATE &p = pool();
    std::lock_guard<std::mutex> lock(p.mutex);
    p.observer.reset();
    p.limit.reset();
    p.pinned.reset();
    p.cores = 0;
    p.threads = 0;
}

void PUT_PROCESSOR_MANAGER::set_stats_for_test(const PUT_PROCESSOR_USAGE_STATS *stats)
{
    POOL_STATE &p = pool();
    std::lock_guard<std::mutex> lock(p.mutex);
    if (stats != nullptr)
        p.pinned = *stats;
    else
        p.pinned.reset();
}
