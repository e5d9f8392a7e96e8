#pragma once
// Comparison of a partial-reconfiguration implementation's global
// assignments, device and source files with those its base compile stored
// (the top partition's "base_assignments" model), and the JSON debug form of
// a name space.
#include <ostream>

#include "korvane_export.h"

class HDB_NAMESPACE;
class KHD_DESIGN;

namespace KHD_CHECK_DESIGN
{
// Passes when the design carries no base model or matches it; posts one
// message per difference. Run by the load after its check chain.
KHD_API bool check_pr_base_assignments(const KHD_DESIGN &design);
KHD_API bool verify_important_global_assignments(const HDB_NAMESPACE &current, const HDB_NAMESPACE &base);
} // namespace KHD_CHECK_DESIGN

// Tests only: the two switches of the check are read once per process; this
// makes the next check read them again.
KHD_API void khd_reread_base_assignment_switches();

// The object's JSON debug form, TAB-indented, written with nothing appended.
KHD_API void khd_debug_dump_model_as_json(const HDB_NAMESPACE &data, std::ostream &stream);
// The same for a pointer that must not be null.
KHD_API void khd_debug_dump_model_as_json(const HDB_NAMESPACE *data, std::ostream &stream);
