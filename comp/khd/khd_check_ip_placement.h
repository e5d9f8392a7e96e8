#pragma once
// The tables and walks of the periphery IP placement checks; library-internal
// (the checks are in khd_check_pr_rules_sys.h).
#include <string>
#include <utility>
#include <vector>

#include "korvane_export.h"

class HDB_INSTANCE_NAME;
class HDB_NAMESPACE;
class HDB_OPTION;

// A kind of periphery IP: its label and the component-name prefixes that
// make an instance one of it.
struct KHD_IP_KIND
{
    const char *label;
    std::vector<std::string> prefixes;
};
KHD_API const std::vector<KHD_IP_KIND> &khd_ip_kind_table();
// Component names that never count as IP of any kind.
KHD_API const std::vector<std::string> &khd_exempt_ip_prefixes();

// The IP component assignments of a name space in walk order, each with the
// instance it holds for.
using KHD_IP_ASSIGNMENTS = std::vector<std::pair<const HDB_OPTION *, const HDB_INSTANCE_NAME *>>;
KHD_API KHD_IP_ASSIGNMENTS khd_find_ip_assignments(const HDB_NAMESPACE &name_space);
// The instances of the kind among the assignments, in walk order.
KHD_API std::vector<const HDB_INSTANCE_NAME *> khd_collect_ip_instances(const KHD_IP_ASSIGNMENTS &assignments,
                                                                        const KHD_IP_KIND &kind);
// The instance's names depth-first in pre-order (child name spaces too).
KHD_API std::vector<const HDB_INSTANCE_NAME *> khd_instances_in_pre_order(const HDB_INSTANCE_NAME &start,
                                                                          bool include_start);
