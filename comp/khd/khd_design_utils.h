#pragma once
// Whole-design questions about reconfigurable partitions. The lists borrow
// the design's partitions, in ascending id order, and stay valid until a
// partition is created or destroyed.
#include <list>

#include "korvane_export.h"

class KHD_DESIGN;
class KHD_PARTITION;

namespace KHD_DESIGN_UTILS
{
KHD_API std::list<KHD_PARTITION *> get_pr_partitions(KHD_DESIGN &design);
KHD_API std::list<const KHD_PARTITION *> get_pr_partitions(const KHD_DESIGN &design);
KHD_API std::list<KHD_PARTITION *> get_cots_partitions(KHD_DESIGN &design);
KHD_API std::list<const KHD_PARTITION *> get_cots_partitions(const KHD_DESIGN &design);
KHD_API std::list<KHD_PARTITION *> get_hpr_partitions(KHD_DESIGN &design);
KHD_API std::list<const KHD_PARTITION *> get_hpr_partitions(const KHD_DESIGN &design);
KHD_API bool has_pr_partition(const KHD_DESIGN &design);
KHD_API bool has_cots_partition(const KHD_DESIGN &design);
KHD_API bool has_hierarchical_pr_partition(const KHD_DESIGN &design);
} // namespace KHD_DESIGN_UTILS
