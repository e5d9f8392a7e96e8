// Which settings-file assignments a reread may touch: pure predicates over
// the running executable, its snapshot, a variable or an HDB object.
#include "khd_ksf_reread_sys.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <set>
#include <string>

#include "flownames/flownames.h"
#include "instancetree/instancetree.h"
#include "khd_database.h"
#include "khd_msg.h"
#include "partcatalog/partcatalog.h"
#include "switchreader/switchreader.h"

namespace
{
using SNAP = KHD_SNAPSHOT_BASE;

// A row applies only when both parts match the running context; is_eligible compares exe and
// snapshot together.
struct EXE_AND_SNAPSHOT
{
    std::string exe;
    KHD_SNAPSHOT snapshot;
};

// Variables that one executable rereads at one snapshot whatever their smart
// action says.
const std::map<int, EXE_AND_SNAPSHOT> &exe_snapshot_table()
{
    // Built on the first call and shared afterwards, so the iterator from find and the end it is
    // compared with belong to the same map. Variable 1085 matches korvane_sta at FINALIZED; for
    // another executable or snapshot the row decides nothing and the later rules apply.
    static const std::map<int, EXE_AND_SNAPSHOT> table = {
        {1168, {"korvane_fit", SNAP::PLANNED}},
        {1169, {"korvane_fit", SNAP::PLANNED}},
        {1085, {"korvane_sta", SNAP::FINALIZED}},
    };
    return table;
}

const std::set<int> &never_reread()
{
    // These are refused only after korvane_syn and the executable table have had their say, so
    // korvane_syn still rereads 314.
    static const std::set<int> vars = {314, 315, 316};
    return vars;
}

bool always_reread(int variable)
{
    // The three entity-file variables and two settings every stage rereads.
    return variable == 84 || variable == 85 || variable == 86 || variable == 187 || variable == 188;
}

// The smart action of the fitter stage that produces a snapshot.
const std::map<KHD_SNAPSHOT, std::string> &fitter_stage_actions()
{
    // Names are matched as substrings, so "fit" at PLANNED also accepts an action holding
    // "fit_place", while "fit_place" at PLACED does not accept a plain "fit". A snapshot without a
    // row, such as RETIMED, skips the stage rule.
    static const std::map<KHD_SNAPSHOT, std::string> table = {
        {SNAP::PLANNED, "fit"},
        {SNAP::PLACED, "fit_place"},
        {SNAP::ROUTED, "fit_route"},
        {SNAP::FASTFORWARD, "fit_fast_forward"},
        {SNAP::FINALIZED, "fit_finalize"},
    };
    return table;
}

// Executables that run on the final snapshot and the smart action of each.
const std::map<std::string, std::string> &final_snapshot_actions()
{
    static const std::map<std::string, std::string> table = {
        {"korvane_pow", "power"},
        {"korvane_sta", "tan"},
        {"korvane_asm", "asm"},
        {"korvane_cdb", "mif"},
    };
    return table;
}

// Whether text contains name, ignoring case.
bool contains_ignoring_case(const char *text, const std::string &name)
{
    // The casts matter: std::tolower is undefined for a negative char value.
    const auto same = [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    };
    const char *end = text + std::strlen(text);
    // A search for an empty name stops at the start of text, which equals end when text is empty
    // too; the last test keeps that case a match.
    return std::search(text, end, name.begin(), name.end(), same) != end || name.empty();
}

bool smart_action_contains(ACF_VARIABLE_TYPE_ENUM variable, const std::string &name, bool device_flag)
{
    // A variable without an action string matches no name, not even an empty one.
    const char *action = acf_get_variable_cmp_smart_action_string(variable, device_flag);
    return action != nullptr && contains_ignoring_case(action, name);
}

bool is_exe(const KHD_KSF_REREAD_CONTEXT &ctx, FSTR_EXECUTABLE_ENUM exe)
{
    return ctx.exe_name == fstr_get_exe_name(exe);
}

// The rules run in order and the first that decides wins. For korvane_fit at PLANNED, variable
// 1168 is accepted by its table row; at ROUTED the row fails and the action must contain
// "fit_route" or "nodescope".
bool is_eligible(const KHD_KSF_REREAD_CONTEXT &ctx, ACF_VARIABLE_TYPE_ENUM variable)
{
    const auto contains = [&ctx, variable](const std::string &name) {
        return smart_action_contains(variable, name, ctx.device_flag);
    };
    const int v = static_cast<int>(variable);
    if (ctx.exe_name == "korvane_syn")
        return true;
    auto row = exe_snapshot_table().find(v);
    if (row != exe_snapshot_table().end() && row->second.exe == ctx.exe_name && row->second.snapshot == ctx.snapshot)
        return true;
    // This has to precede the smart-action tests, or an action containing "nodescope" would let
    // these variables through.
    if (never_reread().count(v) != 0)
        return false;
    if (always_reread(v))
        return true;
    auto stage = fitter_stage_actions().find(ctx.snapshot);
    if (stage != fitter_stage_actions().end() && contains(stage->second))
        return true;
    const bool final = ctx.snapshot == SNAP::FINALIZED;
    // Here korvane_cdb is held back; its "mif" test is the last line of the function.
    if (final && ctx.exe_name != "korvane_cdb")
    {
        auto exe = final_snapshot_actions().find(ctx.exe_name);
        if (exe != final_snapshot_actions().end() && contains(exe->second))
            return true;
    }
    // This name counts for every executable and snapshot that gets this far.
    if (contains("nodescope"))
        return true;
    return final && ctx.exe_name == "korvane_cdb" && contains("mif");
}
} // namespace

// The device flag is read once, here, so a context keeps its value even if the project's part
// changes later.
KHD_KSF_REREAD_CONTEXT::KHD_KSF_REREAD_CONTEXT(std::string exe, KHD_SNAPSHOT snap)
    : exe_name(std::move(exe)), snapshot(snap), device_flag(khd_reread_device_flag())
{
}

bool khd_reread_smart_action_contains(ACF_VARIABLE_TYPE_ENUM variable, const std::string &name)
{
    // With no context at hand, the flag is worked out anew on each call.
    return smart_action_contains(variable, name, khd_reread_device_flag());
}

bool khd_reread_is_eligible(const KHD_KSF_REREAD_CONTEXT &ctx, ACF_VARIABLE_TYPE_ENUM variable)
{
    // Answers are remembered per variable, so the context's executable, snapshot and device flag
    // must not change after the first query. The placeholder false is replaced at once when the
    // entry is new; is_eligible does not touch this map, so the iterator stays valid.
    const auto [at, fresh] = ctx.eligible.try_emplace(static_cast<int>(variable), false);
    if (fresh)
        at->second = is_eligible(ctx, variable);
    return at->second;
}


bool khd_reread_is_recreated(const KHD_KSF_REREAD_CONTEXT &ctx, ACF_VARIABLE_TYPE_ENUM variable)
{
    const bool keeping_exe =
        is_exe(ctx, FSTR_EXECUTABLE_CDB) || is_exe(ctx, FSTR_EXECUTABLE_ECO) || is_exe(ctx, FSTR_EXECUTABLE_IMPORT);
    // Trait 67 matters only for the three executables above; for others the answer is true without
    // looking at it.
    return !keeping_exe || acf_test_variable_trait_of(variable, 67);
}

bool khd_reread_namespace_is_writable(const KHD_KSF_REREAD_CONTEXT &ctx, const HDB_NAMESPACE *name_space)
{
    // Having no namespace counts as writable. A read-only one is open to just two executables;
    // ECO, which khd_reread_is_recreated groups with them, is not among these.
    if (name_space == nullptr || !hdb_namespace_is_readonly(*name_space))
        return true;
    return is_exe(ctx, FSTR_EXECUTABLE_CDB) || is_exe(ctx, FSTR_EXECUTABLE_IMPORT);
}

bool khd_reread_partition_is_rereadable(const KHD_KSF_REREAD_CONTEXT &ctx, const KHD_PARTITION &partition)
{
    // Rereading is refused only when all three hold: the setting is on, the partition was imported
    // and the executable is not CDB.
    return !(cfg_is_on("preserve_imported_assignments", true) && KHD_DATABASE_UTILS::partition_was_imported(partition) &&
             !is_exe(ctx, FSTR_EXECUTABLE_CDB));
}

bool khd_reread_target_is_in_readonly_namespace(const HDB_NAMESPACE &name_space, const HDB_ASSIGNMENT &assignment)
{
    const std::string &target = assignment.get_target();
    const HDB_INSTANCE_NAME *root = name_space.get_root();
    // The given namespace only supplies the root to search from; the verdict comes from the
    // namespace of the name found. A missing root is handled like a target that is not found.
    HDB_INSTANCE_NAME *found = root ? root->find_in_descendants(target, false, HDB_SCOPE_ALL) : nullptr;
    if (found == nullptr)
    {
        khd_print_debug(MSG_D_LEVEL_4, "Assume namespace is writeable. hpath not found:  %s", target.c_str());
        return false;
    }
    const HDB_INSTANCE_NAME *lower_name =
        assignment.is_owned_by_upper_partition() ? found : hdb_get_lower_equivalent_name(found);
    return lower_name->get_namespace() != nullptr && hdb_namespace_is_readonly(*lower_name->get_namespace());
}

bool khd_reread_device_flag()
{
    ACF_MANAGER *mgr = ACF_MANAGER::get_acf_manager();
    if (mgr == nullptr || !mgr->is_project_open())
        return false;
    const DEV_PART_ENUM part = mgr->get_project_part_enum();
    // Both bounds are excluded, so the trait is asked only of a real part; otherwise the flag is
    // false, as it is without an open project.
    if (!(part > DEV_PART_INVALID && part < DEV_PART_GENERIC))
        return false;
    return DEV_PART_MANAGER::get().test_device_trait_of(part, 59);
}

std::string khd_reread_stage_name(KHD_SNAPSHOT snapshot)
{
    static const std::map<KHD_SNAPSHOT, std::string> table = {
        {SNAP::NONE, "NONE"},
        {SNAP::ELABORATED, "SOURCE"},
        {SNAP::PARTITIONED, "SOURCE"},
        {SNAP::WYSIWYG, "SOURCE"},
        {SNAP::SYNTHESIZED, "SOURCE"},
        {SNAP::PLANNED, "FIT_PLAN"},
        {SNAP::EARLY_PLACED, "FIT_EARLY_PLACE"},
        {SNAP::PLACED, "FIT_PLACE"},
        {SNAP::ROUTED, "FIT_ROUTE"},
        {SNAP::RETIMED, "FIT_RETIMED"},
        {SNAP::FASTFORWARD, "FIT_FAST_FORWARD"},
        {SNAP::FINALIZED, "FIT_FINALIZE"},
        {SNAP::ALL, "DONE"},
        {SNAP::LEGACY, "DONE"},
        {SNAP::INVALID, "DONE"},
    };
    // Several snapshots share a name, so the text cannot be turned back into a snapshot. One
    // without a row gives an empty string.
    auto it = table.find(snapshot);
    return it == table.end() ? std::string() : it->second;
}
