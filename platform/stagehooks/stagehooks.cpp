/*
 * Implements the stage objects as a shared event log with an initialized flag. Each stage is a
 * single object created on first use, and its calls append to its own list in the order they come.
 * No locking is done here, and the order of initialize and finalize is not checked.
 */
#include "stagehooks/stagehooks.h"

namespace FITTER::FFV
{
void STAGE_BASE::initialize()
{
    m_initialized = true;
    record("initialize");
}

// The flag drops whether or not the stage succeeded; only the recorded text tells the two apart.
void STAGE_BASE::finalize(bool success)
{
    m_initialized = false;
    record(success ? "finalize 1" : "finalize 0");
}

bool STAGE_BASE::is_initialized() const
{
    return m_initialized;
}

std::vector<std::string> STAGE_BASE::events() const
{
    return m_events;
}

// Also drops the initialized flag, so the object looks as if it had not been entered.
void STAGE_BASE::clear_events()
{
    m_events.clear();
    m_initialized = false;
}

void STAGE_BASE::record(const std::string &event)
{
    m_events.push_back(event);
}

void PLAN_PERIPH_PLACE_STAGE::collect_post_periph_plan_hints(bool periphery_placed)
{
    record(periphery_placed ? "hints 1" : "hints 0");
}

PLAN_PERIPH_PLACE_STAGE &PLAN_PERIPH_PLACE_STAGE::get_instance()
{
    static PLAN_PERIPH_PLACE_STAGE s_stage;
    return s_stage;
}

PLACE_STAGE &PLACE_STAGE::get_instance()
{
    static PLACE_STAGE s_stage;
    return s_stage;
}

ROUTE_STAGE &ROUTE_STAGE::get_instance()
{
    static ROUTE_STAGE s_stage;
    return s_stage;
}

FINALIZE_STAGE &FINALIZE_STAGE::get_instance()
{
    static FINALIZE_STAGE s_stage;
    return s_stage;
}

void reset_stage_objects_for_test()
{
    PLAN_PERIPH_PLACE_STAGE::get_instance().clear_events();
    PLACE_STAGE::get_instance().clear_events();
    ROUTE_STAGE::get_instance().clear_events();
    FINALIZE_STAGE::get_instance().clear_events();
}
} // namespace FITTER::FFV
