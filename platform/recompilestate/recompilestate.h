#pragma once
// Stand-in of the suite's rapid-recompile state manager. A rapid recompile
// reuses the earlier compile's placement; the fitter report shows the logic
// utilization that compile stored. The state lives for the process: the
// enabled flag, and the utilization values of the last compile that stored
// them outside a rapid recompile.
class CUT_RPT_LOGIC_UTILIZATION;

class KTK_RR_STATE_MANAGER
{
public:
    static bool is_rapid_recompile_enabled();
    static void set_rapid_recompile_enabled(bool on);

    // Outside a rapid recompile: keeps a copy of the values. In a rapid
    // recompile nothing is stored (the earlier compile's values stay).
    static void store_logic_utilization_values_for_rapid_recompile(const CUT_RPT_LOGIC_UTILIZATION &values);
    // In a rapid recompile with stored values: replaces the values with them
    // and answers true. Otherwise leaves them alone and answers false.
    static bool load_logic_utilization_values_for_rapid_recompile(CUT_RPT_LOGIC_UTILIZATION &values);
    // Whether values are stored.
    static bool has_stored_logic_utilization_values();

    // Forgets the stored values and turns rapid recompile off (a new design).
    static void reset();
};
