/*
 * Builds lists of a design's partitions by putting each one to a single yes-or-no question of
 * KHD_PARTITION through a shared filter, in the order get_partitions gives. The yes-or-no
 * functions at the end build the whole list and test it for emptiness, so they cannot disagree
 * with the lists.
 */
#include "khd_design_utils.h"

#include "khd_design_sys.h"
#include "khd_partition_sys.h"

namespace
{
// D and P must agree in constness: a const design needs P as const KHD_PARTITION, and then test
// must point to a const method.
template <class P, class D, class TEST> std::list<P *> filter(D &design, TEST test)
{
    std::list<P *> result;
    // Taken by reference because the address is kept; the address of a copy would dangle.
    for (P &partition : design.get_partitions())
        if ((partition.*test)())
            result.push_back(&partition);
    return result;
}
} // namespace

namespace KHD_DESIGN_UTILS
{
std::list<KHD_PARTITION *> get_pr_partitions(KHD_DESIGN &design)
{
    return filter<KHD_PARTITION>(design, &KHD_PARTITION::is_root_recompilable_partition);
}

std::list<const KHD_PARTITION *> get_pr_partitions(const KHD_DESIGN &design)
{
    return filter<const KHD_PARTITION>(design, &KHD_PARTITION::is_root_recompilable_partition);
}

std::list<KHD_PARTITION *> get_cots_partitions(KHD_DESIGN &design)
{
    return filter<KHD_PARTITION>(design, &KHD_PARTITION::is_root_partition_reuse);
}

std::list<const KHD_PARTITION *> get_cots_partitions(const KHD_DESIGN &design)
{
    return filter<const KHD_PARTITION>(design, &KHD_PARTITION::is_root_partition_reuse);
}

std::list<KHD_PARTITION *> get_hpr_partitions(KHD_DESIGN &design)
{
    return filter<KHD_PARTITION>(design, &KHD_PARTITION::has_recompilable_descendant);
}

std::list<const KHD_PARTITION *> get_hpr_partitions(const KHD_DESIGN &design)
{
    return filter<const KHD_PARTITION>(design, &KHD_PARTITION::has_recompilable_descendant);
}

bool has_pr_partition(const KHD_DESIGN &design)
{
    return !get_pr_partitions(design).empty();
}

bool has_cots_partition(const KHD_DESIGN &design)
{
    return !get_cots_partitions(design).empty();
}

bool has_hierarchical_pr_partition(const KHD_DESIGN &design)
{
    return !get_hpr_partitions(design).empty();
}
} // namespace KHD_DESIGN_UTILS
