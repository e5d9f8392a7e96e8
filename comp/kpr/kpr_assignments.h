#pragma once
// Which partitions are recompilable (partial reconfiguration, option 1821, or
// root-partition reuse, option 1822) and where they sit in the name-space
// tree. Nothing is cached: every answer reads the instance tree afresh.
#include <string>

#include "korvane_export.h"

class HDB_INSTANCE_NAME;
class HDB_NAMESPACE;

namespace KPR::ASSIGNMENTS
{
// Option 1821 true on the instance, else option 1822 true on it.
KPR_API bool is_root_recompilable_partition(const HDB_INSTANCE_NAME &iname);
// Wire LUTs of a recompilable partition's boundary ports go in the partition.
KPR_API bool expects_wireluts_in_child_partition(const HDB_NAMESPACE &ns);
// No partition kind expects its wire LUTs in the parent.
KPR_API bool expects_wireluts_in_parent_partition(const HDB_NAMESPACE &ns);
// "Partial Reconfiguration" or "Root Partition Reuse"; any other namespace is
// an internal error.
KPR_API std::string get_recompilable_partition_type(const HDB_NAMESPACE &ns);
// The namespace itself or its nearest ancestor that is a recompilable
// partition root; null when there is none.
KPR_API const HDB_NAMESPACE *get_root_recompilable_partition(const HDB_NAMESPACE &ns);
KPR_API bool is_in_recompilable_partition(const HDB_NAMESPACE &ns);
// Some strict descendant is a recompilable partition root.
KPR_API bool has_recompilable_sub_partitions(const HDB_NAMESPACE &ns);
// Some strict descendant is a partial-reconfiguration partition (1821 only).
KPR_API bool is_mask_generation_required(const HDB_NAMESPACE &ns);
} // namespace KPR::ASSIGNMENTS
