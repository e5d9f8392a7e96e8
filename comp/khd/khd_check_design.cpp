// The check drivers: the chains of design checks run after a load, around a
// commit, after the settings are reread and after synthesis uniquifies the
// design. Each chain is a table of steps read by one loop (khd_check_design_chain.h).
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "chipstate/chipstate.h"
#include "instancetree/instancetree.h"
#include "khd_check_design_chain.h"
#include "khd_check_design_sys.h"
#include "khd_check_netlist.h"
#include "khd_check_pr_rules.h"
#include "khd_check_pr_rules_sys.h"
#include "khd_database.h"
#include "khd_database_impl.h"
#include "khd_design_sys.h"
#include "khd_design_utils.h"
#include "khd_msg.h"
#include "khd_partition_sys.h"
#include "khd_root_sys.h"
#include "khd_state_sys.h"
#include "khd_utils_sys.h"
#include "kpr_assignments.h"
#include "runtimeinfo/runtimeinfo.h"
#include "switchreader/switchreader.h"

namespace
{
// The two revision types that khd_check_revision_type treats specially; other values pass there.
constexpr int REVISION_TYPE_PR_SYNTHESIS = 5;
constexpr int REVISION_TYPE_PR_IMPLEMENTATION = 6;

// The load chain. Its steps by number, in order: 1 disabled features of the
// family, 2 PR programming-file id, 3 cross-device partitions, 4 imported final
// snapshots not recompiled, 5 wire loopbacks, 6 preserved partitions not tapped
// after the fit, 7 root preservation and export options, 8 preserved snapshot
// order, 9 legacy region assignments, 10 dangling ports, 11 PR assignment
// targets, 12 reserved core and PR exclusive, 13 periphery in PR partitions,
// 14 PR device support, 15-16 PR warnings, 17 partition names, 18 atom
// location conflicts, 19 partitions have ports, 20 on-chip termination
// blocks, 21 exclusive PR or reserved-core partitions, 22 cache-model white
// list, 23 split bidirectional ports, 24 PR partition options, 25 preserve or
// import in a PR base. A step is listed here once its check is built.
const std::vector<KHD_CHECK_STEP> &load_chain_steps()
{
    using IMPL = KHD_DATABASE_UTILS::IMPL;
    using namespace KHD_CHECK_DESIGN;
    // Built on the first call and then shared. The lambdas capture nothing and take everything
    // from the context, so the same table serves any design. The order counts: khd_run_check_chain
    // stops at the first step that answers false, so a step runs only if those before it passed.
    static const std::vector<KHD_CHECK_STEP> steps = {
        {1, "check_disabled_features_for_srn",
         [](KHD_CHECK_CONTEXT &c) {
             // Off by default; the step then passes without asking for a family.
             if (!cfg_is_on("khd_check_disabled_feature_for_srn", false))
                 return true;
             // Without a flat chip the design's own family stands in.
             return check_disabled_features_for_srn(c.design,
                                                    c.chip != nullptr ? c.chip->get_base_family_enum() : c.family);
         }},
        {2, "check_pr_pof_id_enabled",
         [](KHD_CHECK_CONTEXT &c) { return check_pr_pof_id_enabled(c.design, false); }},
        {3, "check_cross_device_partition",
         [](KHD_CHECK_CONTEXT &c) {
             // Stops at the first partition that fails, unlike step 24, which goes through all PR
             // partitions.
             for (const KHD_PARTITION &partition : c.design.get_partitions())
                 if (!check_cross_device_partition(c.design, &partition))
                     return false;
             return true;
         }},
        {4, "check_imported_final_not_recompiled",
         [](KHD_CHECK_CONTEXT &c) {
             return check_imported_final_not_recompiled(c.design, c.snapshot, c.errors_as_warnings);
         }},
        {5, "check_for_wire_loopbacks",
         [](KHD_CHECK_CONTEXT &c) {
             // This step and steps 10, 18, 20 and 23 are handed the same checked_atoms object,
             // which check_design sets before the chain starts.
             return IMPL::check_for_wire_loopbacks(c.design.get_top_partition(), c.errors_as_warnings,
                                                   c.checked_atoms);
         }},
        {6, "check_preserved_partition_not_postfit_tapped",
         [](KHD_CHECK_CONTEXT &c) {
             return check_preserved_partition_not_postfit_tapped(c.design, c.errors_as_warnings);
         }},
        {7, "check_root_preservation_and_export_options",
         [](KHD_CHECK_CONTEXT &c) {
             return c.design.get_db_utils().check_for_bad_preserve_or_kdb_file_partition_directives(
                 c.snapshot, c.errors_as_warnings);
         }},
        {8, "check_preserved_snapshot_order",
         [](KHD_CHECK_CONTEXT &c) {
             // Comparing parents with children is tied to the inheritance switch; with that
             // switched off the step passes and no snapshots are looked up.
             return !cfg_is_on("khd_inherit_preservation", true) ||
                    check_preserved_snapshot_order(c.design, c.snapshot, c.errors_as_warnings);
         }},
        {9, "check_no_legacy_region_assignments",
         [](KHD_CHECK_CONTEXT &c) { return check_no_legacy_region_assignments(c.design, c.errors_as_warnings); }},
        {10, "check_for_dangling_ports",
         [](KHD_CHECK_CONTEXT &c) {
             return IMPL::check_for_dangling_ports(c.design, c.chip, c.snapshot, c.errors_as_warnings,
                                                   c.checked_atoms);
         }},
        {11, "check_pr_assignment_targets",
         [](KHD_CHECK_CONTEXT &c) { return check_pr_assignment_targets(c.design, c.errors_as_warnings); }},
        {12, "check_reserved_core_and_pr_exclusive",
         [](KHD_CHECK_CONTEXT &c) { return check_reserved_core_and_pr_exclusive(c.design); }},
        {13, "check_periphery_in_pr_partitions",
         [](KHD_CHECK_CONTEXT &c) { return check_periphery_in_pr_partitions(c.design, c.errors_as_warnings); }},
        {14, "check_pr_device_support",
         [](KHD_CHECK_CONTEXT &c) { return check_pr_device_support(c.design, c.chip, c.errors_as_warnings); }},
        {15, "warn_on_multiple_pr_partitions",
         [](KHD_CHECK_CONTEXT &c) { return warn_on_multiple_pr_partitions(c.snapshot, c.design); }},
        {16, "warn_on_power_up_level_in_pr_partitions",
         [](KHD_CHECK_CONTEXT &c) { return warn_on_power_up_level_in_pr_partitions(c.design); }},
        {17, "check_partition_names",
         [](KHD_CHECK_CONTEXT &c) { return check_partition_names(c.design, c.errors_as_warnings); }},
        {18, "check_for_atom_location_conflicts",
         [](KHD_CHECK_CONTEXT &c) {
             return check_for_atom_location_conflicts(c.design, c.errors_as_warnings, c.checked_atoms);
         }},
        {19, "check_partitions_have_ports",
         [](KHD_CHECK_CONTEXT &c) { return IMPL::check_partitions_have_ports(c.design, c.errors_as_warnings); }},
        {20, "check_oct_things_are_in_same_partition",
         [](KHD_CHECK_CONTEXT &c) {
             return khd_check_oct_things_are_in_same_partition(c.design, c.errors_as_warnings, c.checked_atoms);
         }},
        {21, "check_for_exclusive_pr_or_cots_partitions",
         [](KHD_CHECK_CONTEXT &c) { return check_for_exclusive_pr_or_cots_partitions(c.design); }},
        {22, "check_cache_model_white_list",
         [](KHD_CHECK_CONTEXT &c) { return check_cache_model_white_list(c.design, c.listed_models); }},
        {23, "check_no_split_partition_bidirs",
         [](KHD_CHECK_CONTEXT &c) {
             return check_no_split_partition_bidirs(c.design, c.errors_as_warnings, c.checked_atoms);
         }},
        // Every PR partition is examined, even after one fails.
        {24, "has_valid_partition_options_for_pr",
         [](KHD_CHECK_CONTEXT &c) {
             bool ok = true;
             // std::as_const selects the const form of the lookup, which matches the const pointer
             // of the loop. The call stands left of && so that it is made even when ok is already
             // false.
             for (const KHD_PARTITION *p : KHD_DESIGN_UTILS::get_pr_partitions(std::as_const(c.design)))
                 ok = has_valid_partition_options_for_pr(p, c.family, false) && ok;
             return ok;
         }},
        {25, "check_preserve_or_import_in_pr_base",
         [](KHD_CHECK_CONTEXT &c) { return check_preserve_or_import_in_pr_base(c.design); }},
    };
    return steps;
}

// Run only after the whole load chain passed: the dangling PR input-port
// warning.
const std::vector<KHD_CHECK_STEP> &load_after_full_pass_steps()
{
    // Kept apart from the main table because these steps run under
    // khd_run_check_steps_ignoring_results, and khd_run_load_chain gets to them only when the
    // chain answered true. The returned true merely satisfies the step signature.
    static const std::vector<KHD_CHECK_STEP> steps = {
        {26, "warn_on_dangling_pr_input_ports",
         [](KHD_CHECK_CONTEXT &c) {
             KHD_CHECK_DESIGN::warn_on_dangling_pr_input_ports(c.design);
             return true;
         }},
    };
    return steps;
}

const std::vector<KHD_CHECK_STEP> &syn_post_uniquify_steps()
{
    // The chain that syn_post_uniquify_design_check runs first. It stops at the first failure like
    // the load chain, but the steps of the next table are run regardless.
    static const std::vector<KHD_CHECK_STEP> steps = {
        {1, "check_disabled_features_for_srn",
         [](KHD_CHECK_CONTEXT &c) {
             // Uses the family handed in by the caller, where the load chain prefers that of the
             // flat chip.
             return !cfg_is_on("khd_check_disabled_feature_for_srn", false) ||
                    KHD_CHECK_DESIGN::check_disabled_features_for_srn(c.design, c.family);
         }},
        {2, "check_reserved_core_and_pr_exclusive",
         [](KHD_CHECK_CONTEXT &c) { return KHD_CHECK_DESIGN::check_reserved_core_and_pr_exclusive(c.design); }},
        {3, "check_partitions_supported_for_family",
         [](KHD_CHECK_CONTEXT &c) { return KHD_UTILS::check_partitions_supported_for_family(c.design, c.family); }},
        {4, "run_pr_revision_type_checks_after_synthesis",
         [](KHD_CHECK_CONTEXT &c) {
             return KHD_CHECK_DESIGN::run_pr_revision_type_checks_after_synthesis(c.design, c.family);
         }},
        {5, "check_entity_rebinding_assignments",
         [](KHD_CHECK_CONTEXT &c) { return KHD_CHECK_DESIGN::check_entity_rebinding_assignments(c.design, c.family); }},
        {6, "check_pr_support", [](KHD_CHECK_CONTEXT &c) { return KHD_CHECK_DESIGN::check_pr_support(c.design); }},
        {7, "check_root_kdb_file_has_user_partition",
         [](KHD_CHECK_CONTEXT &c) { return KHD_UTILS::check_root_kdb_file_has_user_partition(c.design); }},
        {8, "check_pr_assignment_targets_after_synthesis",
         [](KHD_CHECK_CONTEXT &c) { return KHD_CHECK_DESIGN::check_pr_assignment_targets_after_synthesis(c.design); }},
        {9, "check_imported_partition_types",
         [](KHD_CHECK_CONTEXT &c) { return KHD_CHECK_DESIGN::check_imported_partition_types(c.design, true); }},
    };
    return steps;
}

// Run after the post-uniquify chain whatever it answered: the imported
// upper-partition assignments and the PR authentication count.
const std::vector<KHD_CHECK_STEP> &syn_post_uniquify_always_steps()
{
    // Both wrapped functions are called for their messages; the lambdas return true because a step
    // must return something.
    static const std::vector<KHD_CHECK_STEP> steps = {
        {1, "check_imported_upper_partition_assignments",
         [](KHD_CHECK_CONTEXT &c) {
             KHD_CHECK_DESIGN::check_imported_upper_partition_assignments(c.design);
             return true;
         }},
        {2, "warn_on_pr_partition_count_for_authentication",
         [](KHD_CHECK_CONTEXT &c) {
             KHD_CHECK_DESIGN::warn_on_pr_partition_count_for_authentication(c.design, c.family);
             return true;
         }},
    };
    return steps;
}

// Checks behind a switch, each run only while the chain still passes.
struct SWITCHED_STEP
{
    // Name of the switch; the step runs when it reads as on.
    const char *ini;
    // Used when the switch is not set, so it decides whether the step runs by default.
    bool default_value;
    KHD_CHECK_STEP step;
};
// "khd_enable_ips_in_same_partition_check" (default off) and
// "khd_disable_ips_in_root_partition_check" (default on: the root check runs
// unless it is switched off) guard the two IP placement checks.
const HDB_NAMESPACE &top_name_space(const KHD_CHECK_CONTEXT &c)
{
    // A top partition without a names model of its own has the flat one.
    const KHD_PARTITION &top = c.design.get_top_partition();
    return top.has_hdb() ? top.get_hdb() : c.design.get_flat_state().get_hdb();
}
const std::vector<SWITCHED_STEP> &syn_post_uniquify_switched_steps()
{
    // The numbers 10 and 11 follow on from the 9 steps of the main table. These steps are called
    // directly by syn_post_uniquify_design_check and not through khd_run_check_chain, so they get
    // no trace line.
    static const std::vector<SWITCHED_STEP> steps = {
        {"khd_enable_ips_in_same_partition_check", false,
         {10, "check_ip_things_are_in_same_partition",
          [](KHD_CHECK_CONTEXT &c) {
              return KHD_CHECK_DESIGN::check_ip_things_are_in_same_partition(top_name_space(c));
          }}},
        {"khd_disable_ips_in_root_partition_check", true,
         {11, "check_ip_things_are_in_root_partition",
          [](KHD_CHECK_CONTEXT &c) {
              return KHD_CHECK_DESIGN::check_ip_things_are_in_root_partition(top_name_space(c));
          }}},
    };
    return steps;
}

// Around a commit: steps whose results are dropped (complete routing and
// blacklisted ids before it; split routing, tile settings and tied-off
// boundary inputs after it).
const std::vector<KHD_CHECK_STEP> &fit_pre_commit_steps()
{
    // A finding here cannot reach the caller as a return value. It shows in what the called checks
    // print or report, such as the internal error raised for a blacklisted id.
    static const std::vector<KHD_CHECK_STEP> steps = {
        {1, "check_snapshot_has_complete_routing",
         [](KHD_CHECK_CONTEXT &c) {
             KHD_DATABASE_UTILS::IMPL::check_snapshot_has_complete_routing(c.design, c.snapshot);
             return true;
         }},
        {2, "check_design_for_blacklisted_gids",
         [](KHD_CHECK_CONTEXT &c) {
             KHD_CHECK_DESIGN::check_design_for_blacklisted_gids(c.design);
             return true;
         }},
    };
    return steps;
}
const std::vector<KHD_CHECK_STEP> &fit_post_commit_ignored_steps()
{
    // These run before the deciding step, and a false from step 3 is dropped like the rest. To
    // make a check stop the commit through its return value, it has to go into the deciding table
    // below.
    static const std::vector<KHD_CHECK_STEP> steps = {
        {1, "validate_split_route",
         [](KHD_CHECK_CONTEXT &c) {
             KHD_DATABASE_UTILS::IMPL::validate_split_route(c.design, c.snapshot);
             return true;
         }},
        {2, "check_for_hslp_settings",
         [](KHD_CHECK_CONTEXT &c) {
             khd_check_for_hslp_settings(c.design, c.chip, c.snapshot);
             return true;
         }},
        // A tied-off boundary input ends the process here.
        {3, "check_boundary_iterms_not_tied_off",
         [](KHD_CHECK_CONTEXT &c) { return check_boundary_iterms_not_tied_off(c.design, false); }},
    };
    return steps;
}
// The deciding post-commit check, behind "check_for_no_fxpi_reg_connections"
// (default on).
const std::vector<KHD_CHECK_STEP> &fit_post_commit_deciding_steps()
{
    // Separate from the table above because its result is returned to the caller; the number 4
    // continues the numbering of the ignored steps.
    static const std::vector<KHD_CHECK_STEP> steps = {
        {4, "check_partitions_for_no_fxpi_reg_connections",
         [](KHD_CHECK_CONTEXT &c) {
             return check_partitions_for_no_fxpi_reg_connections(c.design, c.chip, c.snapshot, false);
         }},
    };
    return steps;
}

// Checks run on each read-only partition below a writable one: the boundary
// clock constraints.
const std::vector<std::function<void(const KHD_PARTITION &)>> &preserved_partition_clock_checks()
{
    // A list so that a further check on preserved partitions can be added without touching the
    // walk in warn_on_unconstrained_clock_regions_for_preserved_partitions. The checks return
    // nothing, so they can report but not stop that walk.
    static const std::vector<std::function<void(const KHD_PARTITION &)>> checks = {
        KHD_CHECK_DESIGN::check_partition_boundary_clocks_constrained};
    return checks;
}

// Asks has_chip_db before fetching, so a design without a flat chip gives null. Steps that use the
// chip must therefore allow for null, except after the commit, where fit_post_commit_design_check
// insists on a chip.
const CDB_CHIP_DB_ENTRY *flat_chip_or_null(const KHD_DESIGN &design)
{
    const KHD_STATE &flat = design.get_flat_state();
    return flat.has_chip_db() ? flat.get_chip_db() : nullptr;
}

} // namespace

// Runs the steps in table order and stops at the first that answers false. An empty table passes.
// The trace line is printed before the step runs, so the last one printed names the step that
// failed, or the one in which the process ended.
bool khd_run_check_chain(const std::vector<KHD_CHECK_STEP> &steps, KHD_CHECK_CONTEXT &context)
{
    for (const KHD_CHECK_STEP &step : steps)
    {
        khd_print_debug(MSG_D_LEVEL_3, "Design check %d: %s", step.number, step.name);
        if (!step.run(context))
            return false;
    }
    return true;
}

// Runs all the steps, whatever they answer, and prints no trace line. The cast to void marks the
// dropped result as intended.
void khd_run_check_steps_ignoring_results(const std::vector<KHD_CHECK_STEP> &steps, KHD_CHECK_CONTEXT &context)
{
    for (const KHD_CHECK_STEP &step : steps)
        (void)step.run(context);
}

// The chain alone decides the answer. The second table is reached only after a full pass and
// cannot turn the result into false.
bool khd_run_load_chain(const std::vector<KHD_CHECK_STEP> &chain, const std::vector<KHD_CHECK_STEP> &after_full_pass,
                        KHD_CHECK_CONTEXT &context)
{
    if (!khd_run_check_chain(chain, context))
        return false;
    khd_run_check_steps_ignoring_results(after_full_pass, context);
    return true;
}

const std::vector<KHD_CHECK_STEP> &khd_load_check_chain()
{
    return load_chain_steps();
}

// Hands out a modifiable list that is empty until someone fills it. Steps put here stay for later
// check_design calls in the process, so a user has to clear the list afterwards.
std::vector<KHD_CHECK_STEP> &khd_load_check_chain_test_steps()
{
    static std::vector<KHD_CHECK_STEP> steps;
    return steps;
}

const std::vector<KHD_CHECK_STEP> &khd_syn_post_uniquify_check_chain()
{
    return syn_post_uniquify_steps();
}

// Collects the topmost read-only partitions that have a writable one somewhere above them. With a
// writable top over read-only A, which itself holds read-only B, the result is just A, because the
// walk does not go below a hit. A read-only top over read-only A gives nothing, since nothing
// above A is writable. The top itself is never in the result.
std::vector<const KHD_PARTITION *> khd_read_only_partitions_below_writable(
    const KHD_DESIGN &design, const std::function<bool(const KHD_PARTITION &)> &is_read_only)
{
    std::vector<const KHD_PARTITION *> found;
    struct ITEM
    {
        const KHD_PARTITION *partition;
        // True once any ancestor was writable; the top starts with false, having none.
        bool writable_above;
    };
    std::vector<ITEM> stack{{&design.get_top_partition(), false}};
    while (!stack.empty())
    {
        const ITEM item = stack.back();
        stack.pop_back();
        const bool read_only = is_read_only(*item.partition);
        if (read_only && item.writable_above)
        {
            found.push_back(item.partition);
            // Leaves the subtree out on purpose: what lies below is covered by the partition just
            // found.
            continue;
        }
        // Passed down to the children, and it stays true once set, so a read-only partition
        // between a writable ancestor and a deeper one does not reset it.
        const bool flag = item.writable_above || !read_only;
        std::vector<ITEM> children;
        for (const KHD_PARTITION &child : item.partition->children())
            children.push_back({&child, flag});
        // The stack gives back its last entry first, so the children go on in reverse to be
        // visited in their own order. Children C1 and C2 are pushed as C2, C1, and C1 with its
        // subtree comes out before C2. The result is thus in tree order, parents before children.
        stack.insert(stack.end(), children.rbegin(), children.rend());
    }
    return found;
}

// Decides from the revision type and the presence of PR partitions whether the fit may run. With
// PR partitions, a missing type and type 5 are refused, while type 6 and other values pass.
// Without them, a missing type passes and types 5 and 6 are refused. Each refusal posts its own
// message.
bool khd_check_revision_type(std::optional<int> type, bool has_pr)
{
    if (!type.has_value())
    {
        if (!has_pr)
            return true;
        khd_post_and_delete(new_EKHD_PR_REVISION_TYPE_NOT_FOUND());
        return false;
    }
    // Tested without regard to has_pr: a synthesis revision cannot be fitted either way.
    if (*type == REVISION_TYPE_PR_SYNTHESIS)
    {
        khd_post_and_delete(new_EKHD_PR_SYN_CANNOT_RUN_FIT());
        return false;
    }
    if (*type == REVISION_TYPE_PR_IMPLEMENTATION && !has_pr)
    {
        khd_post_and_delete(new_EKHD_PR_IMPL_HAS_NO_PR_PARTITION());
        return false;
    }
    return true;
}

// The plain form: messages go out as errors, and as no scope is passed the check makes its own
// walk of the atoms.
bool KHD_DATABASE_UTILS::check_design(KHD_SNAPSHOT &snapshot)
{
    return m_impl->check_design(snapshot, false);
}

// Runs the load chain on the design behind this object. The order is the skip switch, the test
// that netlists are linked, then the chain, because its steps go through those netlists. With
// errors_as_warnings set, the steps that take the flag post warnings, but a step that answers
// false still ends the chain.
bool KHD_DATABASE_UTILS::IMPL::check_design(KHD_SNAPSHOT &snapshot, bool errors_as_warnings,
                                            CHECKED_ATOMS_SCOPE *checked)
{
    GEN_PROFILER profile("KHD", "KHD_DATABASE_UTILS::IMPL::check_design", "Databases");
    // Read once per process: turning it off later changes nothing.
    static const bool skip = cfg_is_on("khd_skip_check_design", false);
    if (skip)
    {
        khd_print_debug(MSG_D_LEVEL_2, "!!KHD_SKIP_CHECK_DESIGN: all checks skipped!");
        return true;
    }
    // Unit tests pass over the link test, as their designs may have netlists that are not fully
    // built.
    if (!KHD_UNIT_TEST::unit_test())
    {
        MSG_HACK_WARNING_ONCE("Fix partition_test so that the blackbox/netlists are properly created then re-enable "
                              "the netlist check here");
        if (!check_netlists_linked(m_khd_design))
            MSG_INTERNAL_ERROR::report("Netlists not linked properly!", "KHD", __FILE__, __LINE__);
    }
    KHD_CHECK_CONTEXT context{m_khd_design, snapshot, errors_as_warnings, flat_chip_or_null(m_khd_design),
                              static_cast<DEV_FAMILY_ENUM>(m_family), &m_listed_models};
    // The netlist checks of the chain share one walk of the atoms (the
    // caller's, when it keeps them for its later checks too).
    std::optional<CHECKED_ATOMS_SCOPE> own_checked;
    // The scope is created only when the caller brought none. It sits in an optional declared in
    // this function, so it outlives the chain that uses it through the context pointer.
    context.checked_atoms = checked != nullptr ? checked : &own_checked.emplace();
    const std::vector<KHD_CHECK_STEP> &test_steps = khd_load_check_chain_test_steps();
    if (test_steps.empty())
        return khd_run_load_chain(load_chain_steps(), load_after_full_pass_steps(), context);
    // Test steps are added to a copy, since the shared table must stay as it is. They run last in
    // the chain, and if one fails the dangling-port warning of step 26 is left out as well.
    std::vector<KHD_CHECK_STEP> chain = load_chain_steps();
    chain.insert(chain.end(), test_steps.begin(), test_steps.end());
    return khd_run_load_chain(chain, load_after_full_pass_steps(), context);
}

namespace KHD_CHECK_DESIGN
{
// The answer is true whatever the steps find, so callers learn nothing from it; a check that must
// stop the commit has to do so itself.
bool fit_pre_commit_design_check(const KHD_DESIGN &design, KHD_SNAPSHOT snapshot)
{
    // The context holds a modifiable design because the load chain needs one, hence the const_cast
    // here and in the post-commit check.
    KHD_CHECK_CONTEXT context{const_cast<KHD_DESIGN &>(design), snapshot, false, flat_chip_or_null(design),
                              KHD_UTILS::get_family(design)};
    khd_run_check_steps_ignoring_results(fit_pre_commit_steps(), context);
    return true;
}

// First runs the steps whose results are dropped, then lets the single deciding step give the
// answer. A flat chip is a precondition, tested up front because the context passes it on to steps
// of both tables.
bool fit_post_commit_design_check(const KHD_DESIGN &design, KHD_SNAPSHOT snapshot)
{
    const KHD_STATE &flat = design.get_flat_state();
    if (!flat.has_chip_db())
        MSG_INTERNAL_ERROR::report("chip_db", "KHD", __FILE__, __LINE__);
    KHD_CHECK_CONTEXT context{const_cast<KHD_DESIGN &>(design), snapshot, false, flat.get_chip_db(),
                              KHD_UTILS::get_family(design)};
    khd_run_check_steps_ignoring_results(fit_post_commit_ignored_steps(), context);
    // With the switch off the deciding step is left out and the commit counts as passed; the
    // ignored steps have run by then all the same.
    if (!cfg_is_on("check_for_no_fxpi_reg_connections", true))
        return true;
    return khd_run_check_chain(fit_post_commit_deciding_steps(), context);
}

bool fit_post_reread_assignments_checks(const KHD_DESIGN &design)
{
    return check_route_regions_do_not_split_dsp_columns(design);
}

// Runs in stages: the main chain, the steps that run regardless, the switched IP checks, and then
// two last checks that need everything before them to have passed. The snapshot is fixed at
// SYNTHESIZED, as this follows synthesis.
bool syn_post_uniquify_design_check(KHD_DESIGN &design, DEV_FAMILY_ENUM family)
{
    KHD_SNAPSHOT snapshot = KHD_SNAPSHOT::SYNTHESIZED;
    KHD_CHECK_CONTEXT context{design, snapshot, false, flat_chip_or_null(design), family};
    bool ok = khd_run_check_chain(syn_post_uniquify_steps(), context);
    // The result is kept in ok and not returned at once, so that these messages still reach the
    // user when the chain has failed.
    khd_run_check_steps_ignoring_results(syn_post_uniquify_always_steps(), context);
    for (const SWITCHED_STEP &s : syn_post_uniquify_switched_steps())
    {
        if (cfg_is_on(s.ini, s.default_value))
            ok = ok && s.step.run(context);
    }
    if (!ok)
        return false;
    // A rebinding that synthesis did not apply is told to the user.
    if (khd_post_entity_rebind_not_applied(design))
        return false;
    // The same check closes the load chain as step 25; here its answer becomes the result of the
    // whole function.
    return check_preserve_or_import_in_pr_base(design);
}

// A design without partial reconfiguration below the top passes after a possible warning, and its
// revision type is not judged. The switch that skips the judgement is read after that, so it has
// no influence on the warning.
bool run_pr_revision_type_checks_before_fit(KHD_DESIGN &design)
{
    if (!khd_has_partial_reconfiguration_below_top(design))
    {
        warn_on_revision_type_in_periphery_reuse(design);
        return true;
    }
    if (cfg_is_on("khd_skip_pr_revision_type_check", false))
        return true;
    return khd_check_revision_type(khd_revision_type(design), KHD_DESIGN_UTILS::has_pr_partition(design));
}

// Runs the clock checks on the partitions chosen by khd_read_only_partitions_below_writable.
// Nested read-only partitions are not checked separately, since the walk stops at the topmost one.
void warn_on_unconstrained_clock_regions_for_preserved_partitions(KHD_DESIGN &design)
{
    // A partition without such a state counts as writable. It is then not checked itself, but
    // read-only partitions below it are.
    const auto read_only = [](const KHD_PARTITION &p) {
        const KHD_STATE *state = p.get_state(KHD_PARTITION::s_unspecified);
        return state != nullptr && KHD_DATABASE_MODEL_UTILS::khd_is_state_read_only(*state);
    };
    for (const KHD_PARTITION *p : khd_read_only_partitions_below_writable(design, read_only))
    {
        for (const auto &check : preserved_partition_clock_checks())
            check(*p);
    }
}
} // namespace KHD_CHECK_DESIGN
