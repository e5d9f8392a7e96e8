#pragma once
// Stand-in of the suite's rapid-recompile library: which rapid-recompile flow
// the run is in, which fitter stages it may skip for all partitions, and the
// placer hints of the preserved atoms. The flow comes from the settings
// (global assignment RAPID_RECOMPILE_MODE "On": the user's rapid recompile
// with every partition requested) unless a test sets it.
#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include "khd_enum_sys.h"

class CDB_ATOM_NETLIST;
class CDB_ATOM_NODE;
class CMP_FACADE;

// What the rapid-recompile flow of a run is.
struct RAPID_RECOMPILE_FLOW
{
    bool requested = false;   // some partition asks for a rapid recompile
    bool user_flow = false;   // the user's rapid-recompile flow
    bool hold_fixup = false;  // the hold fix-up flow
    bool place_fixup_bsyn_use_tdb = false;
    // Snapshots whose fitter stage every partition can skip.
    std::set<int> skippable;
    // The stage being run can be skipped for all partitions.
    bool current_stage_skippable = false;
    bool run_result = true;
    bool assignments_ok = true;
};

class RAPID_RECOMPILE_PLACER_HINT
{
public:
    explicit RAPID_RECOMPILE_PLACER_HINT(bool from_pfit) : m_from_pfit(from_pfit) {}
    // The atom's location comes from the previous fitter netlist.
    bool from_pfit_netlist() const { return m_from_pfit; }

private:
    bool m_from_pfit;
};

class RAPID_RECOMPILE_OP
{
public:
    static bool is_recompile_requested_for_any_partition();
    static bool is_user_rapid_recompile_flow();
    static bool can_skip_fitter_stage_for_all_partitions(KHD_SNAPSHOT snapshot);
    static bool can_skip_current_fitter_stage_for_all_partitions();
    static bool is_recompile_hold_fixup_flow();
    static bool is_recompile_place_fixup_bsyn_use_tdb_netlist();
    // Runs the recompile from the snapshot; records the snapshot.
    static bool run_rapid_recompile(KHD_SNAPSHOT snapshot);
    // Records the placer hints of the netlist's atoms by the name
    // "<hpath>:<atom name>": atoms named with the prefix "pfit_" are hinted
    // from the previous fitter netlist.
    static void build_placer_hint_id_lookup(const CDB_ATOM_NETLIST &netlist, const std::string &hpath);
    // Null when the atom has no hint.
    static const RAPID_RECOMPILE_PLACER_HINT *get_placer_hint(const CDB_ATOM_NODE *atom);

    // Tests set the flow; clear goes back to the settings.
    static void set_flow(const RAPID_RECOMPILE_FLOW &flow);
    static void clear_flow();
    static RAPID_RECOMPILE_FLOW get_flow();
    // The snapshots run_rapid_recompile was called with, in order.
    static std::string get_runs();
};

class RAPID_RECOMPILE_ASSIGNMENT_MANAGER
{
public:
    static bool check_assignments_for_rapid_recompile(CMP_FACADE *facade);
};
