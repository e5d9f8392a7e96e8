#pragma once
// The processor counts of a tool run: what the command line asked for, what
// the project's NUM_PARALLEL_PROCESSORS assignment says and what the machine
// offers, capped by KCU_MAX_DEFAULT_PROCESSORS.
#include "korvane_export.h"

class CMP_FACADE;
class RDB_FOLDER_OBJECT;

class KCU_API KCU_THREAD_RESOURCE_MANAGER
{
public:
    // Decides the counts; false (with the debug line "Parallel init: failed
    // to load settings") when the project's assignment is refused.
    static bool initialize(const CMP_FACADE *facade, bool on_by_default);
    // 0 none given, -1 all processors, n > 0 that many.
    static void set_command_param_value(int value);
    static int get_command_param_value();
    // The processors the run may use; 1 before initialize.
    static int get_num_processors();
    // The parallel-compilation panel of the folder. The processor manager is
    // not started by this frame yet: only the debug line is printed.
    static void create_report_panel(RDB_FOLDER_OBJECT &folder);
    // Back to the state at load (tests).
    static void reset();
};
