/*
 * Answers questions about the rapid-recompile flow from one process-wide state. Each query builds
 * its answer through flow(), which uses a flow put in by set_flow or, without one, reads the
 * settings afresh. The same state records the snapshots that were run and the placer hints, and
 * clear_flow empties all of it.
 */
#include "fastrerun/fastrerun.h"

#include <map>

#include "netlistcore/netlistcore.h"
#include "settingsbook/settingsbook.h"

namespace
{
struct RR_STATE
{
    // Empty means that the settings decide.
    std::optional<RAPID_RECOMPILE_FLOW> set;
    std::string runs;
    // Keyed by the atom's address, so a hint is found for that same node object, not for another
    // atom with an equal name.
    std::map<const CDB_ATOM_NODE *, RAPID_RECOMPILE_PLACER_HINT> hints;
};

RR_STATE &state()
{
    static RR_STATE s;
    return s;
}

bool settings_ask_for_recompile()
{
    const ACF_VARIABLE_TYPE_ENUM variable = acf_user_name_to_variable_type("RAPID_RECOMPILE_MODE");
    ACF_MANAGER *acf = ACF_MANAGER::get_acf_manager();
    // Without a known variable or a settings manager the answer is no recompile.
    if (variable == 0 || acf == nullptr)
        return false;
    std::string value = acf->get_global_value(variable);
    // Raises ASCII letters so that "On", "on" and "ON" all match; other values, such as "1", count
    // as off.
    for (char &c : value)
    {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return value == "ON";
}

RAPID_RECOMPILE_FLOW flow()
{
    if (state().set)
        return *state().set;
    RAPID_RECOMPILE_FLOW f;
    // The settings drive just these two fields. The others keep their defaults: no stage can be
    // skipped, and run_result and assignments_ok are true.
    f.requested = f.user_flow = settings_ask_for_recompile();
    return f;
}
} // namespace

bool RAPID_RECOMPILE_OP::is_recompile_requested_for_any_partition()
{
    return flow().requested;
}

bool RAPID_RECOMPILE_OP::is_user_rapid_recompile_flow()
{
    return flow().user_flow;
}

bool RAPID_RECOMPILE_OP::can_skip_fitter_stage_for_all_partitions(KHD_SNAPSHOT snapshot)
{
    return flow().skippable.count(snapshot.to_int()) != 0;
}

bool RAPID_RECOMPILE_OP::can_skip_current_fitter_stage_for_all_partitions()
{
    return flow().current_stage_skippable;
}

bool RAPID_RECOMPILE_OP::is_recompile_hold_fixup_flow()
{
    return flow().hold_fixup;
}

bool RAPID_RECOMPILE_OP::is_recompile_place_fixup_bsyn_use_tdb_netlist()
{
    return flow().place_fixup_bsyn_use_tdb;
}

bool RAPID_RECOMPILE_OP::run_rapid_recompile(KHD_SNAPSHOT snapshot)
{
    std::string &runs = state().runs;
    // Separates the entries with one blank and puts none before the first.
    runs += (runs.empty() ? "" : " ") + snapshot.to_string();
    return flow().run_result;
}

void RAPID_RECOMPILE_OP::build_placer_hint_id_lookup(const CDB_ATOM_NETLIST &netlist, const std::string &)
{
    for (const CDB_ATOM_NODE *atom : netlist.raw_nodes())
    {
        // rfind with position 0 can match at the start alone, which makes this a prefix test.
        // Building again overwrites an atom's hint instead of adding a second one.
        if (atom->get_name().rfind("pfit_", 0) == 0)
            state().hints.insert_or_assign(atom, RAPID_RECOMPILE_PLACER_HINT(true));
    }
}

const RAPID_RECOMPILE_PLACER_HINT *RAPID_RECOMPILE_OP::get_placer_hint(const CDB_ATOM_NODE *atom)
{
    auto it = state().hints.find(atom);
    // The pointer refers into the map and stays valid while other hints are added, until
    // clear_flow drops them.
    return it == state().hints.end() ? nullptr : &it->second;
}

void RAPID_RECOMPILE_OP::set_flow(const RAPID_RECOMPILE_FLOW &f)
{
    state().set = f;
}

void RAPID_RECOMPILE_OP::clear_flow()
{
    // Replaces the whole state, so the recorded runs and the hints go along with the flow.
    state() = RR_STATE{};
}

RAPID_RECOMPILE_FLOW RAPID_RECOMPILE_OP::get_flow()
{
    return flow();
}

std::string RAPID_RECOMPILE_OP::get_runs()
{
    return state().runs;
}

bool RAPID_RECOMPILE_ASSIGNMENT_MANAGER::check_assignments_for_rapid_recompile(CMP_FACADE *)
{
    return flow().assignments_ok;
}
