#pragma once
// The fitter's view of the rapid-recompile library: the argument a stage is
// created with and the flows it and the recompile settings choose.
#include <string>

#include "fastrerun/fastrerun.h"
#include "fastrerun/fastrerun_args.h"

class HDB_NAMESPACE;

namespace FIT2_RAPID_RECOMPILE
{
inline bool parse_recompile_argument(const std::string &list_text)
{
    return rrc_parse_recompile_argument(list_text);
}
// The hold fix-up flow of the recompile settings, or one the stage's
// argument asked for.
inline bool is_recompile_hold_fixup_flow()
{
    return RAPID_RECOMPILE_OP::is_recompile_hold_fixup_flow() || rrc_is_recompile_hold_fixup_flow();
}
inline bool is_recompile_place_fixup_flow()
{
    return rrc_is_recompile_place_fixup_flow();
}
inline bool is_recompile_place_fixup_bsyn()
{
    return rrc_is_recompile_place_fixup_bsyn();
}
inline bool is_recompile_conditional_commit()
{
    return rrc_is_recompile_conditional_commit();
}
inline bool can_skip_current_fitter_stage_for_all_partitions()
{
    return RAPID_RECOMPILE_OP::can_skip_current_fitter_stage_for_all_partitions();
}
inline void delete_all_fib_assignments(HDB_NAMESPACE &ns)
{
    rrc_delete_all_fib_assignments(ns);
}
} // namespace FIT2_RAPID_RECOMPILE
