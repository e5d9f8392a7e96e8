/*
 * Holds one process-wide record of the rapid-recompile flag and the last stored utilization
 * values. The flag decides which way values move: while it is off they can be stored, while it is
 * on they can only be loaded. Each call takes the record's mutex, which is not recursive, so no
 * call may use another while holding it.
 */
#include "recompilestate/recompilestate.h"

#include <mutex>
#include <optional>

#include "atomutils/cut_rpt_logic_utilization.h"

namespace
{
struct RR_STATE
{
    std::mutex mutex;
    bool enabled = false;
    // Empty means nothing was stored, which stays distinct from stored values that are all zero.
    std::optional<CUT_RPT_LOGIC_UTILIZATION> stored;
};

RR_STATE &rr_state()
{
    static RR_STATE state;
    return state;
}
} // namespace

bool KTK_RR_STATE_MANAGER::is_rapid_recompile_enabled()
{
    RR_STATE &s = rr_state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.enabled;
}

void KTK_RR_STATE_MANAGER::set_rapid_recompile_enabled(bool on)
{
    RR_STATE &s = rr_state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.enabled = on;
}

void KTK_RR_STATE_MANAGER::store_logic_utilization_values_for_rapid_recompile(const CUT_RPT_LOGIC_UTILIZATION &values)
{
    RR_STATE &s = rr_state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Storing now would overwrite the very values that a later load has to give back.
    if (!s.enabled)
        s.stored = values;
}

bool KTK_RR_STATE_MANAGER::load_logic_utilization_values_for_rapid_recompile(CUT_RPT_LOGIC_UTILIZATION &values)
{
    RR_STATE &s = rr_state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.enabled || !s.stored)
        return false;
    values = *s.stored;
    return true;
}

bool KTK_RR_STATE_MANAGER::has_stored_logic_utilization_values()
{
    RR_STATE &s = rr_state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.stored.has_value();
}

void KTK_RR_STATE_MANAGER::reset()
{
    RR_STATE &s = rr_state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.enabled = false;
    s.stored.reset();
}
