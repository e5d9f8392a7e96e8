#include "kpr_utils.h"

#include "instancetree/instancetree.h"
#include "kpr_assignments.h"

namespace KPR::UTILS
{
void get_pr_children(const HDB_NAMESPACE &ns, std::vector<const HDB_NAMESPACE *> &pr_children)
{
    for (const HDB_NAMESPACE *child : ns.children())
    {
        const HDB_INSTANCE_NAME *root = child->get_root();
        if (root != nullptr && KPR::ASSIGNMENTS::is_root_recompilable_partition(*root))
        {
            pr_children.push_back(child);
        }
        else
        {
            get_pr_children(*child, pr_children);
        }
    }
}
} // namespace KPR::UTILS
