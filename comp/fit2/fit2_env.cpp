/*
 * Keeps the single fitter environment and decides from a table which stage may follow the current
 * one. Control enters through set_stage, which checks both stages, goes to the setter of the
 * wanted stage and ends in transition, where the first matching refusal row leaves the stage as it
 * was. Two further tables turn stage names and snapshot names into stages and back no state into
 * the instance. FIT2_ENV::create has to run before get can return an environment, and the instance
 * owns its database expert from construction to destroy.
 */
#include "fit2_env.h"

#include <array>
#include <atomic>

#include "fit2_database_expert.h"
#include "fit2_expert_factory.h"
#include "fit2_msg.h"
#include "khd_enum_sys.h"
#include "kcu_utility_sys.h"
#include "scriptbind/scriptbind.h"

// Non-null only between create and destroy; exists and get answer from this pointer alone.
FIT2_ENV *FIT2_ENV::s_instance = nullptr;
// Static, not part of the instance, so destroying and recreating the environment keeps its value.
bool FIT2_ENV::s_full_fit = false;

namespace
{
using fit2::k_module;
// Shared by exists and get, so both report a lacking environment in the same words.
constexpr const char *k_not_exists =
    "ERROR: The fitter netlist does not exist. Run \"create_fitter_netlist\" to create the fitter netlist.";

// Indexed by the STAGE value, so the order has to follow the enumeration: entry 5 is
// "global_route" because GLOBAL_ROUTE is 5. A new stage needs its name at the matching place.
constexpr const char *k_stage_names[] = {"none",         "plan",  "early_place", "late_place",  "place",
                                         "global_route", "route", "retime",      "fastforward", "finalize"};

// Why a refusal prints its developer banner.
constexpr const char *k_reentry = "Better error messages for PNR reentry";
constexpr const char *k_backwards = "Better error messages for backwards transitions";
constexpr const char *k_finalize_reentry = "Need to implement finalize reentry";

// Gives each stage one bit, so a refusal row can name several current stages in one mask: PLACE is
// 4, which gives 1u << 4 = 16.
constexpr uint32_t at(FIT2_ENV::STAGE s)
{
    return 1u << s;
}
// Both ends are included: from_to(ROUTE, FINALIZE) sets bits 6 to 9, which is 64 + 128 + 256 + 512
// = 960.
constexpr uint32_t from_to(FIT2_ENV::STAGE lo, FIT2_ENV::STAGE hi)
{
    uint32_t mask = 0;
    for (int s = lo; s <= hi; ++s)
        mask |= 1u << s;
    return mask;
}

// The current stages from which a stage may not be entered, with the reason.
// A next stage is entered from every current stage that no row refuses.
struct REFUSAL
{
    FIT2_ENV::STAGE next;
    // One bit per current stage, built with at and from_to; a set bit means refusal.
    uint32_t current;
    const char *text;
    const char *banner; // null: no banner
};

using S = FIT2_ENV;
// NONE is in no mask, so a fresh environment may enter any stage directly. Rows for the same next
// stage have no current stage in common, so their order does not change which text is shown. For
// example, ROUTE is refused from GLOBAL_ROUTE but entered from PLACE.
constexpr REFUSAL k_refusals[] = {
    {S::PLAN, at(S::PLAN), "ERROR: The fitter is already in interactive mode of the periphery placer.", nullptr},
    {S::PLAN, from_to(S::EARLY_PLACE, S::FINALIZE), "ERROR: cannot plan after placement or routing", k_backwards},
    {S::EARLY_PLACE, at(S::EARLY_PLACE), "ERROR: already early placing", k_reentry},
    {S::EARLY_PLACE, at(S::LATE_PLACE) | at(S::PLACE), "ERROR: already placing", k_reentry},
    {S::EARLY_PLACE, from_to(S::GLOBAL_ROUTE, S::FINALIZE), "ERROR: cannot place and route after commit", k_backwards},
    {S::LATE_PLACE, at(S::LATE_PLACE) | at(S::PLACE), "ERROR: already placing", k_reentry},
    {S::LATE_PLACE, from_to(S::GLOBAL_ROUTE, S::FINALIZE), "ERROR: cannot place and route after commit", k_backwards},
    {S::PLACE, at(S::LATE_PLACE) | at(S::PLACE), "ERROR: already placing", k_reentry},
    {S::PLACE, from_to(S::GLOBAL_ROUTE, S::FINALIZE), "ERROR: cannot place and route after commit", k_backwards},
    {S::GLOBAL_ROUTE, at(S::GLOBAL_ROUTE), "ERROR: already global routing", nullptr},
    {S::GLOBAL_ROUTE, from_to(S::ROUTE, S::FINALIZE), "ERROR: cannot global_route after commit", nullptr},
    {S::ROUTE, at(S::ROUTE), "ERROR: already routing", k_reentry},
    {S::ROUTE, at(S::GLOBAL_ROUTE) | from_to(S::RETIME, S::FINALIZE), "ERROR: cannot place and route after commit",
     k_backwards},
    {S::RETIME, at(S::RETIME), "ERROR: already in RETIME stage", k_reentry},
    {S::RETIME, at(S::FASTFORWARD) | at(S::FINALIZE), "ERROR: cannot RETIME after finalize", k_backwards},
    {S::FASTFORWARD, at(S::FASTFORWARD), "ERROR: already in FASTFORWARD stage", k_reentry},
    {S::FASTFORWARD, at(S::FINALIZE), "ERROR: cannot FASTFORWARD after finalize", k_backwards},
    {S::FINALIZE, at(S::FINALIZE), "ERROR: already finalized", k_finalize_reentry},
    {S::FINALIZE, at(S::FASTFORWARD), "ERROR: cannot place and route after commit", k_backwards},
};
constexpr size_t k_refusal_count = std::size(k_refusals);

// Each refusal site prints its banner the first time it refuses.
std::array<std::atomic<bool>, k_refusal_count> s_banner_printed{};

// The current stage comes in by value and m_stage by reference as the last argument, which is
// written only once no row has refused.
bool transition(FIT2_ENV::STAGE current, FIT2_ENV::STAGE next, Tcl_Interp *interp, FIT2_ENV::STAGE &stage)
{
    for (size_t i = 0; i < k_refusal_count; ++i)
    {
        const REFUSAL &r = k_refusals[i];
        if (r.next != next || (r.current & at(current)) == 0)
            continue;
        // The exchange tests and sets the flag in one step, so two threads refused by the same row
        // print one banner between them. The error text below is still set on every refusal.
        if (r.banner != nullptr && !s_banner_printed[i].exchange(true))
            fit2_print_hack_warning(r.banner);
        stcl_error_msg_impl(interp, r.text);
        return false;
    }
    stage = next;
    return true;
}

// Snapshot to the stage whose load reads it, and whether it is that stage's
// own output.
struct SNAPSHOT_STAGE
{
    KHD_SNAPSHOT::ENUM snapshot;
    FIT2_ENV::STAGE stage;
    bool own_output;
};
// Most snapshots lead to a later stage that reads them, as PLACED leads to ROUTE; FINALIZED alone
// is marked as its stage's own output. A snapshot without a row is handled like an unknown name.
constexpr SNAPSHOT_STAGE k_snapshot_stages[] = {
    {KHD_SNAPSHOT::SYNTHESIZED, S::PLAN, false},    {KHD_SNAPSHOT::PLANNED, S::PLACE, false},
    {KHD_SNAPSHOT::EARLY_PLACED, S::PLACE, false},  {KHD_SNAPSHOT::PLACED, S::ROUTE, false},
    {KHD_SNAPSHOT::ROUTED, S::FINALIZE, false},     {KHD_SNAPSHOT::RETIMED, S::FINALIZE, false},
    {KHD_SNAPSHOT::FINALIZED, S::FINALIZE, true},
};

// Rejection comes from finding no row, not from the known flag, which is not looked at afterwards.
std::pair<FIT2_ENV::STAGE, bool> stage_of_snapshot(const std::string &name, bool *ok, bool pdp)
{
    KHD_SNAPSHOT snapshot;
    bool known = false;
    snapshot.set_from_string(name, &known); // a text outside the enumeration stays at none
    for (const SNAPSHOT_STAGE &row : k_snapshot_stages)
    {
        if (snapshot.value() == row.snapshot)
        {
            if (ok)
                *ok = true;
            // Only this row depends on pdp: EARLY_PLACED then loads for LATE_PLACE instead of
            // PLACE.
            const bool late = pdp && row.snapshot == KHD_SNAPSHOT::EARLY_PLACED;
            return {late ? S::LATE_PLACE : row.stage, row.own_output};
        }
    }
    // A caller that passes no ok flag treats a bad name as an internal error; one that passes it
    // gets false and NONE.
    if (!ok)
    {
        MSG_INTERNAL_ERROR::report_varg(k_module, __FILE__, __LINE__, "Parse error: invalid snapshot name '%s'.",
                                        name.c_str());
    }
    *ok = false;
    return {S::NONE, false};
}
} // namespace

// ---- instance ---------------------------------------------------------------
FIT2_ENV::FIT2_ENV() : m_db(fit2_new_database_expert()) {}

FIT2_ENV::~FIT2_ENV()
{
    delete m_db;
}

FIT2_ENV *FIT2_ENV::create()
{
    // A second create without a destroy in between is an internal error, not a way to get the
    // existing instance.
    if (s_instance != nullptr)
    {
        MSG_INTERNAL_ERROR::report("FIT2_ENV is already created", k_module, __FILE__, __LINE__);
    }
    s_instance = new FIT2_ENV;
    MSG_ASSERT(k_module, s_instance != NULL);
    return s_instance;
}

void FIT2_ENV::destroy()
{
    if (s_instance == nullptr)
        return;
    // The pointer is cleared after the delete, so it is still set while the expert is being
    // deleted; once cleared, create may be called again.
    delete s_instance;
    s_instance = nullptr;
}

bool FIT2_ENV::exists(Tcl_Interp *interp)
{
    if (s_instance != nullptr)
        return true;
    // A null interpreter makes this a silent query.
    if (interp != nullptr)
        stcl_error_msg_impl(interp, k_not_exists);
    return false;
}

// With an interpreter, a lacking environment gives null and an error text, so the caller must test
// the result. A null interpreter states that the environment must exist, and its absence is an
// internal error.
FIT2_ENV *FIT2_ENV::get(Tcl_Interp *interp)
{
    if (s_instance == nullptr)
    {
        if (interp == nullptr)
        {
            MSG_INTERNAL_ERROR::report("FIT2_ENV has not been created with FIT2_ENV::create yet", k_module, __FILE__,
                                       __LINE__);
        }
        stcl_error_msg_impl(interp, k_not_exists);
    }
    return s_instance;
}

bool FIT2_ENV::is_full_fit()
{
    return s_full_fit;
}

void FIT2_ENV::set_full_fit(bool on)
{
    s_full_fit = on;
}

CMP_FACADE *FIT2_ENV::get_facade()
{
    // Asked of the expert on each call and not cached here; an expert without a design returns
    // null.
    return m_db->get_facade();
}

CDB_CHIP_DB_ENTRY *FIT2_ENV::get_chip_entry()
{
    return kcu_get_chip_entry(get_facade());
}

// ---- stage machine ----------------------------------------------------------
void FIT2_ENV::validate_stage(STAGE stage, const char *what) const
{
    // The unsigned cast lets one comparison cover both ends: -1 becomes 4294967295, which is above
    // FINALIZE (9).
    if (static_cast<uint32_t>(stage) > FINALIZE)
    {
        MSG_INTERNAL_ERROR::report_varg(k_module, __FILE__, __LINE__, "Bad %s state: %d", what,
                                        static_cast<int>(stage));
    }
}

bool FIT2_ENV::set_stage(Tcl_Interp *interp, STAGE next)
{
    // Checked before anything else because transition shifts a bit by the current stage's value,
    // which is only defined for small non-negative numbers.
    validate_stage(m_stage, "current");
    validate_stage(next, "next");
    fit2_debug_printf(MSG_D_LEVEL_2, "Transitioning next from \"%s\" to \"%s\"", stage_name(m_stage),
                      stage_name(next));
    switch (next)
    {
    // Going back to NONE bypasses the refusal table, so it succeeds from every valid stage.
    case NONE:
        m_stage = NONE;
        return true;
    case PLAN:
        return set_stage_plan(interp);
    case EARLY_PLACE:
        return set_stage_early_place(interp);
    case LATE_PLACE:
        return set_stage_detailed_place(interp);
    case PLACE:
        return set_stage_place(interp);
    case GLOBAL_ROUTE:
        return set_stage_global_route(interp);
    case ROUTE:
        return set_stage_route(interp);
    case RETIME:
        return set_stage_retime(interp);
    case FASTFORWARD:
        return set_stage_fastforward(interp);
    case FINALIZE:
        return set_stage_finalize(interp);
    }
    return false;
}

bool FIT2_ENV::set_stage_plan(Tcl_Interp *interp) { return transition(m_stage, PLAN, interp, m_stage); }
bool FIT2_ENV::set_stage_early_place(Tcl_Interp *interp) { return transition(m_stage, EARLY_PLACE, interp, m_stage); }
bool FIT2_ENV::set_stage_detailed_place(Tcl_Interp *interp) { return transition(m_stage, LATE_PLACE, interp, m_stage); }
bool FIT2_ENV::set_stage_place(Tcl_Interp *interp) { return transition(m_stage, PLACE, interp, m_stage); }
bool FIT2_ENV::set_stage_global_route(Tcl_Interp *interp) { return transition(m_stage, GLOBAL_ROUTE, interp, m_stage); }
bool FIT2_ENV::set_stage_route(Tcl_Interp *interp) { return transition(m_stage, ROUTE, interp, m_stage); }
bool FIT2_ENV::set_stage_retime(Tcl_Interp *interp) { return transition(m_stage, RETIME, interp, m_stage); }
bool FIT2_ENV::set_stage_fastforward(Tcl_Interp *interp) { return transition(m_stage, FASTFORWARD, interp, m_stage); }
bool FIT2_ENV::set_stage_finalize(Tcl_Interp *interp) { return transition(m_stage, FINALIZE, interp, m_stage); }

// Tests for exactly the required stage, so a later stage does not satisfy it, and never changes
// the stage.
bool FIT2_ENV::ensure_stage(Tcl_Interp *interp, STAGE required) const
{
    if (m_stage == required)
        return true;
    validate_stage(m_stage, "actual");
    validate_stage(required, "required");
    if (required == PLAN)
    {
        stcl_error_msg_impl(interp, "ERROR: The fitter is not currently in the planning stage. Run \"fit_plan_init\" "
                                    "to enter the planning stage.");
    }
    else
    {
        FIT2_HACK_WARNING_ONCE("Need user message for bad state");
        stcl_error_msg_impl(interp, "ERROR: wrong stage");
    }
    return false;
}

const char *FIT2_ENV::stage_name(STAGE stage) const
{
    // A value outside the named range, negative ones included, yields "none" instead of indexing
    // past the table.
    const uint32_t value = static_cast<uint32_t>(stage);
    return value >= PLAN && value <= FINALIZE ? k_stage_names[value] : "none";
}

FIT2_ENV::STAGE FIT2_ENV::parse_stage_name(const std::string &name, bool *ok) const
{
    MSG_ASSERT(k_module, !name.empty());
    // Starts at PLAN, so "none" is not accepted as a stage name. The comparison is exact,
    // including case.
    for (int s = PLAN; s <= FINALIZE; ++s)
    {
        if (name == k_stage_names[s])
        {
            if (ok)
                *ok = true;
            return static_cast<STAGE>(s);
        }
    }
    // A second spelling for input only: it parses to FINALIZE, which stage_name gives back as
    // "finalize".
    if (name == "final")
    {
        if (ok)
            *ok = true;
        return FINALIZE;
    }
    if (!ok)
    {
        MSG_INTERNAL_ERROR::report_varg(k_module, __FILE__, __LINE__, "Parse error: invalid stage name '%s'.",
                                        name.c_str());
    }
    *ok = false;
    return NONE;
}

std::pair<FIT2_ENV::STAGE, bool> FIT2_ENV::get_stage_to_load_from_snapshot_name(const std::string &name,
                                                                                 bool *ok) const
{
    return stage_of_snapshot(name, ok, false);
}

std::pair<FIT2_ENV::STAGE, bool> FIT2_ENV::pdp_get_stage_to_load_from_snapshot_name(const std::string &name,
                                                                                     bool *ok) const
{
    // Differs from the plain lookup only for the early placed snapshot.
    return stage_of_snapshot(name, ok, true);
}
