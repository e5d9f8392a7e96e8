// After synthesis: partitions imported from partition database files keep
// the type (reconfigurable or reserved core) they were compiled with, the
// region assignments an imported parent recorded for its reconfigurable
// children still hold, and PR authentication has room for every PR partition.
#include <set>
#include <string>

#include "instancetree/instancetree.h"
#include "khd_check_design_sys.h"
#include "khd_check_directives.h"
#include "khd_check_pr_rules_sys.h"
#include "khd_database.h"
#include "khd_design_sys.h"
#include "khd_design_utils.h"
#include "khd_msg.h"
#include "khd_partition_sys.h"
#include "khd_state_sys.h"
#include "modelstore/modelstore.h"
#include "settingsbook/settingsbook.h"

namespace
{
// Compares what imported partitions recorded in their netlists with the current assignments, and
// warns where the two disagree. The type check sets the options on each partition's root instance
// against the partitions named in the settings. The region check looks for the recorded options on
// the child's instance inside the imported parent. The authentication check stands apart and only
// counts PR partitions.
constexpr int IMPORTED_OPTION_FLAGS = 4;
constexpr int PR_AUTHENTICATION_LIMIT = 32;
const char *const PR_TYPE = "PARTIAL_RECONFIGURATION_PARTITION";
const char *const RESERVED_CORE_TYPE = "RESERVED_CORE";

// The partitions that the top-level entity's assignments of the variable
// name; a target that names no partition stays out.
std::set<const KHD_PARTITION *> typed_partitions(const KHD_DESIGN &design, ACF_VARIABLE_TYPE_ENUM variable)
{
    // A set, because the type check asks only for membership; repeated assignments on one
    // partition collapse into one entry.
    std::set<const KHD_PARTITION *> partitions;
    for (const ACF_ASSIGNMENT *assignment : collect_instance_assignments(variable, true))
    {
        const std::string &target = assignment->get_target();
        if (design.is_partition(target))
            partitions.insert(design.get_partition(target));
    }
    return partitions;
}

bool stored_state_internal(const KHD_PARTITION &partition)
{
    const KHD_STATE *state = partition.get_state(KHD_PARTITION::s_unspecified);
    // A partition without a state, or whose state is not a KDB_BASIC_STATE, counts as not internal
    // and stays in the type check.
    const auto *basic = state != nullptr ? dynamic_cast<const KDB_BASIC_STATE *>(state->get_kdb_state()) : nullptr;
    return basic != nullptr && basic->get_internal();
}
} // namespace

namespace KHD_CHECK_DESIGN
{
bool check_imported_partition_types(const KHD_DESIGN &design, bool always_pass)
{
    // Without a single import assignment there is no recorded type to compare, and the design is
    // not walked.
    if (collect_instance_assignments(ACF_VARIABLE_TYPE_KDB_FILE_PARTITION, true).empty())
        return true;
    const std::set<const KHD_PARTITION *> pr =
        typed_partitions(design, ACF_VARIABLE_TYPE_PARTIAL_RECONFIGURATION_PARTITION);
    const std::set<const KHD_PARTITION *> cots = typed_partitions(design, ACF_VARIABLE_TYPE_ROOT_PARTITION_REUSE);
    bool mismatch = false;
    for (const KHD_PARTITION &partition : design.get_partitions())
    {
        // has_hdb is tested before get_hdb is used below.
        if (stored_state_internal(partition) || !partition.has_hdb())
            continue;
        const HDB_INSTANCE_NAME *root = partition.get_hdb().get_root();
        // The mere presence of the option on the root instance marks the type; its value is not
        // read.
        const bool is_pr = HDB_OPTION::get_option(*root, ACF_VARIABLE_TYPE_PARTIAL_RECONFIGURATION_PARTITION, true,
                                                  IMPORTED_OPTION_FLAGS) != nullptr;
        const bool is_cots = HDB_OPTION::get_option(*root, ACF_VARIABLE_TYPE_ROOT_PARTITION_REUSE, true,
                                                    IMPORTED_OPTION_FLAGS) != nullptr;
        // The choices below look at is_pr alone, so they are right only if the two types exclude
        // each other.
        if (is_pr && is_cots)
            MSG_INTERNAL_ERROR::report("!(is_pr && is_cots)", "KHD", "khd_check_database_state", __LINE__);
        if (!is_pr && !is_cots)
            continue;
        // same is the set that should hold the partition, other the one that should not. For a
        // partition imported as PR, being in cots is a conflict, being in neither set is a missing
        // assignment, and being in pr alone is a match.
        const std::set<const KHD_PARTITION *> &same = is_pr ? pr : cots;
        const std::set<const KHD_PARTITION *> &other = is_pr ? cots : pr;
        const char *imported_type = is_pr ? PR_TYPE : RESERVED_CORE_TYPE;
        const char *other_type = is_pr ? RESERVED_CORE_TYPE : PR_TYPE;
        // Tested first, so a partition named in both sets is reported as a conflict and not passed
        // as a match.
        if (other.count(&partition) != 0)
            khd_post_and_delete(new_WKHD_PARTITION_TYPE_IN_KSF_CONFLICT_WITH_KDB(partition.get_partition_name(),
                                                                                 imported_type, other_type));
        else if (same.count(&partition) == 0)
            khd_post_and_delete(
                new_WKHD_PARTITION_TYPE_IN_KSF_MISSING_ON_IMPORTED_KDB(partition.get_partition_name(), imported_type));
        else
            continue;
        mismatch = true;
    }
    // always_pass changes only the result; the warnings have been posted by then.
    return always_pass || !mismatch;
}

void check_imported_upper_partition_assignments(const KHD_DESIGN &design)
{
    const KHD_PARTITION &top = design.get_top_partition();
    if (!top.has_hdb())
        return;
    const HDB_INSTANCE_NAME *root = top.get_hdb().get_root();
    for (ACF_VARIABLE_TYPE_ENUM variable :
         {ACF_VARIABLE_TYPE_PLACEBOUND_PLACE_REGION, ACF_VARIABLE_TYPE_PLACEBOUND_ROUTE_REGION})
    {
        // Assignments of all entities are read here, not just those of the top-level one as in the
        // type check.
        for (const ACF_ASSIGNMENT *assignment : collect_instance_assignments(variable, false))
        {
            if (!assignment->test_trait_of(ACF_VARIABLE_TRAIT_TYPE_OWNED_BY_UPPER_PARTITION))
                MSG_INTERNAL_ERROR::report("asgn->test_trait_of(ACF_VARIABLE_TRAIT_TYPE_OWNED_BY_UPPER_PARTITION)",
                                           "KHD", "khd_check_database_state", __LINE__);
            const std::string &target = assignment->get_target();
            const HDB_INSTANCE_NAME *upper = root->find_in_descendants(target, false, HDB_SCOPE_ALL);
            // A target that is not in the tree has no recorded option to compare with.
            if (upper == nullptr)
                continue;
            // The upper and lower sides of a boundary are one name in this
            // tree: an instance that is no partition's is no boundary.
            const HDB_INSTANCE_NAME *lower = hdb_get_lower_equivalent_name(upper);
            if (lower == upper && !design.is_partition(upper))
                continue;
            // The partition is looked up by the lower side of the boundary, while the recorded
            // option is read from the upper side, which belongs to the parent.
            const KHD_PARTITION *child = design.get_partition(lower);
            if (child == nullptr || !child->is_root_recompilable_partition())
                continue;
            // The next step dereferences the child's parent, and the top partition has none.
            if (child->is_top())
                MSG_INTERNAL_ERROR::report("!lower_partition.is_top()", "KHD", "khd_check_database_state", __LINE__);
            // Only a parent that was itself imported carries recorded assignments for this child.
            if (!KHD_DATABASE_UTILS::partition_was_imported(*child->get_parent()))
                continue;
            // No recorded option means nothing to compare, so a region assignment that is new in
            // the settings passes without a warning.
            if (const HDB_OPTION *imported = HDB_OPTION::get_option(*upper, assignment->get_type(), true,
                                                                    IMPORTED_OPTION_FLAGS))
                warn_on_imported_pr_region_mismatch(*imported, *assignment, target);
        }
    }
}

void warn_on_pr_partition_count_for_authentication(const KHD_DESIGN &design, DEV_FAMILY_ENUM family)
{
    if (family != DEV_FAMILY_PELLISH && family != DEV_FAMILY_SARNDEL)
        return;
    const KHD_STATE &flat = design.get_flat_state();
    if (!flat.has_hdb())
        return;
    const HDB_OPTION *pof_id =
        HDB_DERIVED_OPTION<>::get_single_option(flat.get_hdb(), ACF_VARIABLE_TYPE_ENABLE_PR_POF_ID, true);
    // A missing option counts as switched off.
    if (pof_id == nullptr || !pof_id->get_bool_value())
        return;
    const int count = static_cast<int>(KHD_DESIGN_UTILS::get_pr_partitions(design).size());
    // The limit itself still fits: 32 PR partitions pass, 33 warn.
    if (count > PR_AUTHENTICATION_LIMIT)
        khd_post_and_delete(new_WKHD_PR_PARTITION_FW_COUNT_EXCEEDED(count, PR_AUTHENTICATION_LIMIT));
}
} // namespace KHD_CHECK_DESIGN
