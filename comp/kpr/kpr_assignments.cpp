/*
 * Answers whether a name space is the root of a recompilable partition, lies inside one or has one
 * below it, by reading two options on instance roots. The upward search and the downward search
 * rest on the same root test, so they agree on what a partition is. Mask generation alone looks at
 * option 1821 and leaves 1822 aside.
 */
#include "kpr_assignments.h"

#include "instancetree/instancetree.h"
#include "noticeboard/noticeboard.h"

namespace
{
constexpr int OPT_PR_PARTITION = 1821;
constexpr int OPT_ROOT_PARTITION_REUSE = 1822;
constexpr int OPTION_PROCESSING_FLAGS = 4;

// An absent option and a present false option mean the same.
bool option_is_on(const HDB_INSTANCE_NAME &iname, int option_id)
{
    const HDB_OPTION *option = HDB_OPTION::get_option(&iname, option_id, true, OPTION_PROCESSING_FLAGS);
    return option != nullptr && option->get_bool_value();
}

bool root_option_is_on(const HDB_NAMESPACE &ns, int option_id)
{
    // A name space may have no root instance; it then counts as having the option off.
    const HDB_INSTANCE_NAME *root = ns.get_root();
    return root != nullptr && option_is_on(*root, option_id);
}

bool is_recompilable_root(const HDB_NAMESPACE &ns)
{
    const HDB_INSTANCE_NAME *root = ns.get_root();
    return root != nullptr && KPR::ASSIGNMENTS::is_root_recompilable_partition(*root);
}

template <class TEST>
bool any_descendant(const HDB_NAMESPACE &ns, const TEST &test)
{
    for (const HDB_NAMESPACE *child : ns.children())
    {
        // The child is tested before its own children, and the first hit ends the whole search.
        if (test(*child) || any_descendant(*child, test))
        {
            return true;
        }
    }
    return false;
}
} // namespace

namespace KPR::ASSIGNMENTS
{
bool is_root_recompilable_partition(const HDB_INSTANCE_NAME &iname)
{
    return option_is_on(iname, OPT_PR_PARTITION) || option_is_on(iname, OPT_ROOT_PARTITION_REUSE);
}

bool expects_wireluts_in_child_partition(const HDB_NAMESPACE &ns)
{
    return is_recompilable_root(ns);
}

bool expects_wireluts_in_parent_partition(const HDB_NAMESPACE &)
{
    return false;
}

std::string get_recompilable_partition_type(const HDB_NAMESPACE &ns)
{
    // Asked first, so an instance with both options on is named as partial reconfiguration.
    if (root_option_is_on(ns, OPT_PR_PARTITION))
    {
        return "Partial Reconfiguration";
    }
    if (root_option_is_on(ns, OPT_ROOT_PARTITION_REUSE))
    {
        return "Root Partition Reuse";
    }
    // No return follows, so the report has to leave the function itself.
    MSG_INTERNAL_ERROR::report("Expected PR or COTS partition", "KPR", __FILE__, __LINE__);
}

const HDB_NAMESPACE *get_root_recompilable_partition(const HDB_NAMESPACE &ns)
{
    // Starts at ns itself and climbs, so with nested partitions the innermost one is returned.
    for (const HDB_NAMESPACE *current = &ns; current != nullptr; current = current->parent())
    {
        if (is_recompilable_root(*current))
        {
            return current;
        }
    }
    return nullptr;
}

bool is_in_recompilable_partition(const HDB_NAMESPACE &ns)
{
    return get_root_recompilable_partition(ns) != nullptr;
}

bool has_recompilable_sub_partitions(const HDB_NAMESPACE &ns)
{
    return any_descendant(ns, [](const HDB_NAMESPACE &child) { return is_recompilable_root(child); });
}

bool is_mask_generation_required(const HDB_NAMESPACE &ns)
{
    return any_descendant(ns, [](const HDB_NAMESPACE &child) { return root_option_is_on(child, OPT_PR_PARTITION); });
}
} // namespace KPR::ASSIGNMENTS
