#pragma once
// Stand-in of the processor pool: the process's limit on parallel threads and
// how many threads its task groups really kept busy.
//
// initialize sets the limit for every task group of the process (oneTBB's
// global parallelism control), so work started afterwards never runs on more
// threads than allowed; the counts of busy threads start afresh with it.

struct PUT_PROCESSOR_USAGE_STATS
{
    // Threads allowed by the last initialize.
    int max_procs_allowed = 0;
    // Most threads busy at one time: the calling thread and the workers that
    // joined the task groups' work.
    int max_procs_used = 0;
    // Threads that worked for a noticeable time (PUT_PROCESSOR_MANAGER::
    // SIGNIFICANT_MILLISECONDS), the calling thread included.
    int max_procs_significantly_used = 0;
    // Cores allowed by the last initialize.
    int max_cores_allowed = 0;
    // Worker threads that joined at least once.
    int workers_seen = 0;
};

class PUT_PROCESSOR_MANAGER
{
public:
    static constexpr int SIGNIFICANT_MILLISECONDS = 1;

    // Limits the process to threads threads (at least 1) on cores cores, and
    // starts counting anew. Called again, the new limit replaces the old.
    static void initialize(int cores, int threads);
    static bool is_initialized();
    // The counts since the last initialize; all zero before one.
    static void get_stats(PUT_PROCESSOR_USAGE_STATS &stats);
    // The arguments of the last initialize (0 before one).
    static int get_cores();
    static int get_threads();
    // Lifts the limit and forgets the counts: the explicit shutdown of the
    // pool, also used by tests between cases.
    static void shutdown();
    // Tests of callers: the figures get_stats answers until the next
    // initialize or shutdown (null stops pinning).
    static void set_stats_for_test(const PUT_PROCESSOR_USAGE_STATS *stats);
};
