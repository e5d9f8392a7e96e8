// The revision type of a reconfigurable project after synthesis, and the
// ENTITY_REBINDING assignments of its implementation revisions: which
// partitions should carry one, which instances one may name, and whether
// synthesis applied each.
#include <optional>
#include <string>
#include <vector>

#include "instancetree/instancetree.h"
#include "khd_check_pr_rules.h"
#include "khd_check_pr_rules_sys.h"
#include "khd_design_sys.h"
#include "khd_design_utils.h"
#include "khd_msg.h"
#include "khd_partition_sys.h"
#include "khd_state_sys.h"
#include "khd_utils_sys.h"
#include "settingsbook/settingsbook.h"
#include "switchreader/switchreader.h"

namespace
{
// After synthesis, judges whether the project's revision type suits a design with reconfigurable
// partitions, and whether its ENTITY_REBINDING assignments are well placed and took effect. The
// number from khd_revision_type drives the type switch and also decides whether the partition tree
// is walked for missing assignments. Assignment targets are looked up by one helper, so the
// placement and the application checks agree on what a target means. The search for an unapplied
// rebinding is likewise shared by a check that posts no error and a function that posts one.
constexpr int REVISION_TYPE_PR_BASE = 4;
constexpr int REVISION_TYPE_PR_SYNTHESIS = 5;
constexpr int REVISION_TYPE_PR_IMPLEMENTATION = 6;

// The instance an assignment's target names below the top partition's root.
const HDB_INSTANCE_NAME *rebinding_target(const KHD_DESIGN &design, const ACF_ASSIGNMENT &assignment)
{
    const KHD_PARTITION &top = design.get_top_partition();
    // Without a name space the result is null, the same as for a target that is not found, so
    // callers need only one test.
    if (!top.has_hdb())
        return nullptr;
    return top.get_hdb().get_root()->find_in_descendants(assignment.get_target());
}

bool has_derived_option(const KHD_PARTITION &partition, int variable)
{
    // Only the option's presence counts; its value is not read here.
    return HDB_DERIVED_OPTION<>::get_single_option(partition.get_instance_name(), variable, true) != nullptr;
}

// The first rebinding not applied; the instance is null when its target is
// not found.
struct UNAPPLIED_REBINDING
{
    const ACF_ASSIGNMENT *assignment;
    const HDB_INSTANCE_NAME *instance;
};
// Stops at the first mismatch, so later ones stay unreported until that one is resolved. The
// pointers in the result are borrowed from the settings and the instance tree.
std::optional<UNAPPLIED_REBINDING> first_unapplied_rebinding(const KHD_DESIGN &design)
{
    // With this switch on the search finds nothing, so both functions built on it see every
    // rebinding as applied. The placement check reads a different switch,
    // khd_skip_entity_rebinding_check.
    if (cfg_is_on("khd_skip_entity_rebind_check", false))
        return std::nullopt;
    for (const ACF_ASSIGNMENT *assignment : KHD_UTILS::get_acf_instance_assignments(ACF_VARIABLE_TYPE_ENTITY_REBINDING))
    {
        const HDB_INSTANCE_NAME *iname = rebinding_target(design, *assignment);
        if (iname == nullptr)
            return UNAPPLIED_REBINDING{assignment, nullptr};
        const HDB_SOURCE_COMPONENT *component = iname->get_source_component();
        // An instance without a source component compares as an empty name, so a rebinding to a
        // named entity counts as unapplied there.
        const std::string entity = component != nullptr ? component->get_name() : std::string();
        if (assignment->get_value() == entity)
            continue;
        khd_print_debug(MSG_D_LEVEL_2,
                        "KHD_CHECK_DESIGN found entity_rebind \"%s\" assignment not applied to partition %s (current "
                        "entity = %s)",
                        assignment->get_value().c_str(), iname->get_short_hpath().c_str(), entity.c_str());
        return UNAPPLIED_REBINDING{assignment, iname};
    }
    return std::nullopt;
}
} // namespace

// True means an error was posted, the reverse of the checks in KHD_CHECK_DESIGN, where true means
// passed.
bool khd_post_entity_rebind_not_applied(const KHD_DESIGN &design)
{
    const std::optional<UNAPPLIED_REBINDING> unapplied = first_unapplied_rebinding(design);
    if (!unapplied)
        return false;
    // Settings data never ends synthesis in an internal error: the user is
    // told which assignment did not take.
    if (unapplied->instance == nullptr)
        khd_post_and_delete(
            new_EKHD_INVALID_TARGET_PARTITION_FOR_ASSIGNMENT(unapplied->assignment->get_target(), "ENTITY_REBINDING"));
    else
        khd_post_and_delete(new_EKHD_ASGN_ENTITY_NOT_FOUND(unapplied->assignment->get_value(),
                                                           unapplied->assignment->get_variable_tcl_set_command()));
    return true;
}

namespace KHD_CHECK_DESIGN
{
bool run_pr_revision_type_checks_after_synthesis(const KHD_DESIGN &design, DEV_FAMILY_ENUM family)
{
    if (!khd_has_partial_reconfiguration_below_top(design))
    {
        warn_on_revision_type_in_periphery_reuse(design);
        return true;
    }
    if (cfg_is_on("khd_skip_pr_revision_type_check", false))
        return true;
    const std::optional<int> type = khd_revision_type(design);
    const bool has_pr = KHD_DESIGN_UTILS::has_pr_partition(design);
    if (!type.has_value())
    {
        // Required mask generation alone can bring a design this far without a PR partition; a
        // missing revision type is an error only when there is one.
        if (!has_pr)
            return true;
        khd_post_and_delete(new_EKHD_PR_REVISION_TYPE_NOT_FOUND());
        return false;
    }
    const bool unified = KHD_UTILS::is_unified_hd_flow_enabled(family);
    switch (*type)
    {
    case REVISION_TYPE_PR_BASE:
        if (!has_pr)
            khd_post_and_delete(new_WKHD_PR_BASE_HAS_NO_PR_PARTITION());
        return true;
    case REVISION_TYPE_PR_IMPLEMENTATION:
        // An implementation revision passes only in the unified flow and only with an assignment
        // that names a KDB file; the flow is tested first, so at most one error is posted.
        if (!unified)
        {
            khd_post_and_delete(new_EKHD_PR_IMPL_CANNOT_RUN_SYN());
            return false;
        }
        if (!KHD_UTILS::assignment_names_kdb_file())
        {
            khd_post_and_delete(new_EKHD_KDB_FILE_PARTITION_ASSIGNMENT_MISSING_ON_ROOT());
            return false;
        }
        return true;
    case REVISION_TYPE_PR_SYNTHESIS:
        // Outside the unified flow a synthesis revision passes; inside it, only the switch lets it
        // through.
        if (unified && !cfg_is_on("allow_syn_revision_in_simplified_pr", false))
        {
            khd_post_and_delete(new_EKHD_SYNTHESIS_REVISION_USED_IN_SIMPLIFIED_PR());
            return false;
        }
        return true;
    default:
        return true;
    }
}

void warn_on_revision_type_in_periphery_reuse(const KHD_DESIGN &design)
{
    if (KHD_DESIGN_UTILS::has_cots_partition(design) && khd_revision_type(design).has_value())
        khd_post_and_delete(new_WKHD_PERIPHERY_REUSE_IGNORE_REVISION());
}

// The tree walk only posts warnings and never changes the result, which comes from
// check_entity_rebinding_targets alone. That call runs for every revision type, not just
// implementation revisions.
bool check_entity_rebinding_assignments(const KHD_DESIGN &design, DEV_FAMILY_ENUM family)
{
    if (cfg_is_on("khd_skip_entity_rebinding_check", false))
        return true;
    const std::optional<int> type = khd_revision_type(design);
    if (type.has_value() && KHD_DESIGN_UTILS::has_pr_partition(design) &&
        KHD_UTILS::is_unified_hd_flow_enabled(family) && *type == REVISION_TYPE_PR_IMPLEMENTATION)
    {
        const KHD_PARTITION *top = design.get_partition(std::string("|"));
        if (top == nullptr)
            MSG_INTERNAL_ERROR::report("partition != nullptr", "KHD", __FILE__, __LINE__);
        // Pre-order; a rebound partition hides its subtree.
        std::vector<const KHD_PARTITION *> stack{top};
        while (!stack.empty())
        {
            const KHD_PARTITION *p = stack.back();
            stack.pop_back();
            const bool rebound = has_derived_option(*p, ACF_VARIABLE_TYPE_ENTITY_REBINDING);
            // A recompilable partition is satisfied by either assignment, whereas the reuse test
            // below accepts a rebinding only. The two tests are independent, so a partition that
            // meets both can get two warnings.
            if (p->is_root_recompilable_partition() && !rebound &&
                !has_derived_option(*p, ACF_VARIABLE_TYPE_KDB_FILE_PARTITION))
                khd_post_and_delete(new_WKHD_PARTITION_HAS_NO_ENTITY_REBINDING_ASSIGNMENT(
                    "Partial reconfiguration", p->get_partition_name(), "an ENTITY_REBINDING or a KDB_FILE_PARTITION"));
            if (p->is_root_partition_reuse() && !rebound)
                khd_post_and_delete(new_WKHD_PARTITION_HAS_NO_ENTITY_REBINDING_ASSIGNMENT(
                    "Periphery reuse", p->get_partition_name(), "an ENTITY_REBINDING"));
            if (rebound)
                continue;
            std::vector<const KHD_PARTITION *> children;
            for (const KHD_PARTITION &child : p->children())
                children.push_back(&child);
            // Children go on in reverse because the stack pops from the back: for children A and B
            // it holds B, A, so A and its subtree are visited before B and warnings follow tree
            // order.
            stack.insert(stack.end(), children.rbegin(), children.rend());
        }
    }
    return check_entity_rebinding_targets(design);
}

// Goes on after a bad target, so one run reports every misplaced rebinding.
bool check_entity_rebinding_targets(const KHD_DESIGN &design)
{
    bool ok = true;
    for (const ACF_ASSIGNMENT *assignment : KHD_UTILS::get_acf_instance_assignments(ACF_VARIABLE_TYPE_ENTITY_REBINDING))
    {
        const std::string &target = assignment->get_target();
        const HDB_INSTANCE_NAME *iname = rebinding_target(design, *assignment);
        if (iname == nullptr || !design.is_partition(iname))
        {
            khd_post_and_delete(new_EKHD_INVALID_TARGET_PARTITION_FOR_ASSIGNMENT(target, "ENTITY_REBINDING"));
            ok = false;
            continue;
        }
        const KHD_PARTITION *p = design.get_partition(iname);
        // A rebinding fits only where new content meets an imported parent: the partition is
        // recompilable, its own state is not imported and its parent's is. The has_parent test
        // must come before get_parent.
        const bool valid = p != nullptr && p->is_root_recompilable_partition() && !khd_partition_state_imported(*p) &&
                           p->has_parent() && khd_partition_state_imported(*p->get_parent());
        if (valid)
            continue;
        khd_post_and_delete(new_EKHD_REBINDING_ENTITY_INVALID_PARTITION(target));
        ok = false;
    }
    return ok;
}

bool check_entity_rebind_correctly_applied(const KHD_DESIGN &design)
{
    return !first_unapplied_rebinding(design).has_value();
}
} // namespace KHD_CHECK_DESIGN
