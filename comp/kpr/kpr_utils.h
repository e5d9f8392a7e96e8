#pragma once
// Free helpers over recompilable partitions.
#include <vector>

#include "korvane_export.h"

class HDB_NAMESPACE;

namespace KPR::UTILS
{
// Appends the nearest recompilable descendants of ns, depth-first in child
// order: a recompilable child hides everything below it, any other child is
// looked through. The vector is not cleared.
KPR_API void get_pr_children(const HDB_NAMESPACE &ns, std::vector<const HDB_NAMESPACE *> &pr_children);
} // namespace KPR::UTILS
