#pragma once
// The processor counts of a tool run. The counts come from the machine (its
// hardware threads and physical cores), then the user preference, the
// environment variable KORVANE_NUM_PARALLEL_PROCESSORS, the project's
// NUM_PARALLEL_PROCESSORS assignment and the INI value "kcu_num_procs" (the
// last that holds a usable value wins), then the command line; the result is
// capped by KCU_MAX_DEFAULT_PROCESSORS, announced once per change and handed
// to the processor pool, which limits every task group of the process.
//
// Static members only; called from the tool's driver thread.
#include <string>

#include "korvane_export.h"

class CMP_FACADE;
class RDB_FOLDER_OBJECT;
class RDB_REPORT;

class KCU_API KCU_THREAD_RESOURCE_MANAGER
{
public:
    // The request being decided: a count n, or all processors; value_given
    // records that some source or the command line named a value.
    struct REQUEST
    {
        int count = 1;
        bool all = true;
        bool value_given = false;
    };

    // Decides the counts and hands them to the processor pool; false (with
    // 20026 posted) when the project's assignment is refused, and then the
    // pool keeps what it had.
    static bool initialize(const CMP_FACADE *facade, bool on_by_default);
    // 0 none given, -1 all processors, n > 0 that many.
    static void set_command_param_value(int value);
    static int get_command_param_value();
    // The parallel-compilation statistics table at the top of the folder
    // (refilled in place when it is there already); nothing before the pool
    // was initialised or when one processor was all there was to use.
    static void create_report_panel(RDB_FOLDER_OBJECT &folder);
    static void create_report_panel(RDB_REPORT *report);
    static int get_max_num_procs_supported();
    static bool max_procs_limited_by_user();
    // The thread count of the last decision; 1 before one.
    static int get_num_processors();

    // The machine's physical cores and hardware threads, reconciled so that
    // threads >= cores; 0 and 0 when neither could be found.
    static void detect_processors(int &cores, int &threads);
    // The four sources; each leaves the request alone when it has no usable
    // value. Only the assignment can fail.
    static void read_user_ini_setting(REQUEST &request);
    static void read_environment_setting(REQUEST &request);
    static bool read_assignment_setting(const CMP_FACADE *facade, REQUEST &request);
    static void read_ini_setting(REQUEST &request);
    // Posts the count messages of a decision.
    static void report_processor_change(int num_procs, int cores, int threads, bool use_all);

    // Back to the state at load (tests).
    static void reset();
};

// A source's number: its leading decimal number (blanks, an optional sign,
// digits; anything after them is ignored). False without digits or beyond
// the range of int.
KCU_API bool kcu_read_leading_number(const std::string &text, int &value);
