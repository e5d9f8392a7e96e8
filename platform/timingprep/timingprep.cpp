/*
 * Simulates timing preparation with switches and counters that all roots share. A start is
 * refused, or succeeds with or without a posted error, as the switches say, and each success
 * raises the counters. The destructor of a started root lowers the live count again.
 */
#include "timingprep/timingprep.h"

#include "noticeboard/noticeboard.h"

namespace
{
struct MPP_STATE
{
    bool fail = false;
    bool post_error = false;
    int starts = 0;
    int live = 0;
    int reloads = 0;
};

MPP_STATE &state()
{
    static MPP_STATE s;
    return s;
}

void post_failure(const char *reason)
{
    auto *msg = new MSG_E();
    msg->set_id(332000);
    msg->fill_args("Timing preparation failed: %1!s!/EMPP_TIMING_PREPARATION_FAILED", reason);
    msg->post();
    delete msg;
}
} // namespace

MPP_ROOT::~MPP_ROOT()
{
    // A root that never started was not counted, so it must not lower the count.
    if (m_started)
        --state().live;
}

bool MPP_ROOT::start(CMP_FACADE *facade, bool)
{
    if (facade == nullptr)
        return false;
    MPP_STATE &s = state();
    // Failure is checked first: with both switches set, only this error is posted and nothing is
    // counted.
    if (s.fail)
    {
        post_failure("operating conditions are not available");
        return false;
    }
    if (s.post_error)
        post_failure("timing models are incomplete");
    ++s.starts;
    ++s.live;
    m_started = true;
    return true;
}

void MPP_ROOT::set_next_start_fails(bool fail)
{
    state().fail = fail;
}

void MPP_ROOT::set_next_start_posts_error(bool post)
{
    state().post_error = post;
}

int MPP_ROOT::get_start_count()
{
    return state().starts;
}

int MPP_ROOT::get_live_count()
{
    return state().live;
}

void MPP_ROOT::reset()
{
    // Clears switches and counters together. Call it when no started root is alive, as its
    // destructor would then take the live count to -1.
    state() = MPP_STATE{};
}

bool mpp_set_operating_conditions_and_load_timing_info(CMP_FACADE *facade, CDB_CHIP_DB_ENTRY *chip, bool)
{
    if (facade == nullptr || chip == nullptr)
        return false;
    ++state().reloads;
    return true;
}

int mpp_get_reload_count()
{
    return state().reloads;
}
