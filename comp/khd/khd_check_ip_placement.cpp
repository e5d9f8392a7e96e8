// Periphery IP placement: instances of periphery IP (found through their IP
// component assignments) belong in the root partition, and the instances of
// one kind share a partition with no partition inside them.
#include "khd_check_ip_placement.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "instancetree/instancetree.h"
#include "khd_check_pr_rules_sys.h"
#include "khd_database.h"
#include "khd_design_sys.h"
#include "khd_msg.h"
#include "khd_partition_sys.h"
#include "khd_root_sys.h"
#include "settingsbook/settingsbook.h"
#include "switchreader/switchreader.h"

namespace
{
// Collects the options of this id from a name space in one walk, then narrows that list per kind
// by component-name prefix and runs a rule on each kind's instances. The root rule and the
// same-partition rule look partitions up in the main design, post their own messages and answer
// false on a finding. The public checks combine those answers without stopping at the first
// failure, so one run reports on every kind. The list holds pointers into the name space, which
// has to outlive it.
constexpr int OPT_IP_COMPONENT = 109;

bool begins_with(const std::string &text, const std::string &prefix)
{
    // compare clips the range to the text's length, so a text shorter than the prefix is simply
    // unequal: "lumeta" against "lumeta_emif_" gives false.
    return text.compare(0, prefix.size(), prefix) == 0;
}

bool is_exempt(const std::string &component)
{
    for (const std::string &prefix : khd_exempt_ip_prefixes())
        if (begins_with(component, prefix))
            return true;
    return false;
}

const KHD_PARTITION *partition_of(const HDB_INSTANCE_NAME *iname)
{
    return KHD_ROOT::get().get_design("").get_partition(iname);
}

// Each instance-list message and the bad-partition message read
// "khd_allow_periphery_partition" once per process, each its own copy.
bool allow_for_instance_lists()
{
    static const bool allow = cfg_is_on("khd_allow_periphery_partition", false);
    return allow;
}
bool allow_for_bad_partitions()
{
    static const bool allow = cfg_is_on("khd_allow_periphery_partition", false);
    return allow;
}

// Posts the message with one sub-message per instance, sorted by path; a
// warning when periphery partitions are allowed.
void post_with_instances(MSG_E *msg, const std::vector<const HDB_INSTANCE_NAME *> &instances)
{
    // Repeats are kept: an instance that was collected twice gets two sub-messages.
    std::vector<std::string> paths;
    for (const HDB_INSTANCE_NAME *i : instances)
        paths.push_back(i->get_short_hpath());
    std::sort(paths.begin(), paths.end());
    for (const std::string &path : paths)
        msg->add_msg(new_IKHD_IP_HIERARCHIES(path));
    khd_post_error_and_delete(msg, allow_for_instance_lists());
}

bool root_rule(const KHD_IP_ASSIGNMENTS &assignments, const KHD_IP_KIND &kind)
{
    const std::vector<const HDB_INSTANCE_NAME *> instances = khd_collect_ip_instances(assignments, kind);
    if (instances.empty())
        return true;
    std::vector<const HDB_INSTANCE_NAME *> outside;
    for (const HDB_INSTANCE_NAME *i : instances)
    {
        const KHD_PARTITION *p = partition_of(i);
        // The root partition is the one without a parent. An instance for which no partition is
        // found does not count as outside.
        if (p != nullptr && p->get_parent() != nullptr)
            outside.push_back(i);
    }
    if (outside.empty())
    {
        khd_print_debug(MSG_D_LEVEL_2, "     Good news! The IPs are all in top partition.");
        return true;
    }
    post_with_instances(new_EKHD_IPS_NOT_IN_ROOT_PARTITION(kind.label), outside);
    return false;
}

const KHD_PARTITION *partition_instance(const HDB_INSTANCE_NAME *iname)
{
    return partition_of(iname);
}

// Two independent tests, partitions that differ and partition assignments below an instance, put
// paths into one set; the rule passes exactly when that set stays empty.
bool same_partition_rule(const KHD_IP_ASSIGNMENTS &assignments, const KHD_IP_KIND &kind)
{
    const std::vector<const HDB_INSTANCE_NAME *> instances = khd_collect_ip_instances(assignments, kind);
    if (instances.empty())
        return true;
    // Bad partitions by path, each once.
    std::set<std::string> bad;
    // Comparing neighbours is enough, since equality along the whole list means one shared
    // partition. With partitions P, P, Q the pair at i = 2 differs. A single instance gives no
    // pair and passes this part.
    for (size_t i = 1; i < instances.size(); ++i)
    {
        if (partition_instance(instances[i - 1]) == partition_instance(instances[i]))
            continue;
        khd_print_debug(MSG_D_LEVEL_2, "  Bad: Key IP %s and %s in diff partition",
                        instances[i - 1]->get_short_hpath().c_str(), instances[i]->get_short_hpath().c_str());
        // Partitions by their paths ("|" the top).
        for (const HDB_INSTANCE_NAME *instance : instances)
            if (const KHD_PARTITION *p = partition_instance(instance))
                bad.insert(p->get_hpath());
        // The first differing pair has already added the partitions of all instances, so further
        // pairs would add nothing. Two different pointers cannot both be null, so the set holds at
        // least one path by now.
        break;
    }
    for (const HDB_INSTANCE_NAME *instance : instances)
    {
        // The instance itself is left out of the walk: a partition that starts at the IP does not
        // split it, one strictly below it does.
        for (const HDB_INSTANCE_NAME *below : khd_instances_in_pre_order(*instance, false))
        {
            if (HDB_DERIVED_OPTION<>::get_single_option(below, ACF_VARIABLE_TYPE_PARTITION, true) == nullptr)
                continue;
            khd_print_debug(MSG_D_LEVEL_2, "  Bad sub-partition: %s", below->get_short_hpath().c_str());
            bad.insert(below->get_short_hpath());
        }
    }
    if (bad.empty())
    {
        khd_print_debug(MSG_D_LEVEL_2,
                        "     Good news! The IPs are in same partition and no sub-partitions found under IPs");
        return true;
    }
    // This message lists all instances of the kind, not only those that differ; the offending
    // paths follow in a message of their own.
    post_with_instances(new_EKHD_IPS_IN_DIFF_PARTITIONS(kind.label), instances);
    MSG_E *partitions = new_EKHD_BAD_PARTITIONS_WITHIN_IP();
    for (const std::string &path : bad)
        partitions->add_msg(new_IKHD_BAD_PARTITION(path));
    khd_post_error_and_delete(partitions, allow_for_bad_partitions());
    return false;
}
} // namespace

// Findings and returned paths come out in the order of this table. It is a function static, so the
// reference stays valid after the call.
const std::vector<KHD_IP_KIND> &khd_ip_kind_table()
{
    static const std::vector<KHD_IP_KIND> table = {
        {"HSSI Transceiver",
         {"lumeta_xcvr_native", "lumeta_xcvr_atx_pll", "lumeta_xcvr_cdr_pll", "lumeta_xcvr_fpll"}},
        {"External Memory interface", {"lumeta_emif_"}},
        {"LVDS", {"lumeta_lvds_"}},
        {"Linkwave", {"lumeta_linkwave_"}},
        {"High Bandwidth Memory (HBM2)", {"lumeta_hbm_"}},
        {"Hard Processor System (HPS)", {"lumeta_orvanta10_hps"}},
    };
    return table;
}

// Has to be tested before the kinds: "lumeta_emif_tg_awl_x" also begins with "lumeta_emif_", so
// without this list it would count as an External Memory interface.
const std::vector<std::string> &khd_exempt_ip_prefixes()
{
    static const std::vector<std::string> prefixes = {"lumeta_emif_tg_awl_"};
    return prefixes;
}

// Keeps its own stack, so a deep hierarchy does not use up the call stack. For a start A with
// children B and C, and D under B, the result is A, B, D, C, or B, D, C without the start.
std::vector<const HDB_INSTANCE_NAME *> khd_instances_in_pre_order(const HDB_INSTANCE_NAME &start, bool include_start)
{
    std::vector<const HDB_INSTANCE_NAME *> walk;
    std::vector<const HDB_INSTANCE_NAME *> stack{&start};
    while (!stack.empty())
    {
        const HDB_INSTANCE_NAME *i = stack.back();
        stack.pop_back();
        if (i != &start || include_start)
            walk.push_back(i);
        const std::vector<HDB_INSTANCE_NAME *> &children = i->get_children();
        // Children go on in reverse, so the first child is on top and its subtree is finished
        // before its sibling is taken.
        stack.insert(stack.end(), children.rbegin(), children.rend());
    }
    return walk;
}

KHD_IP_ASSIGNMENTS khd_find_ip_assignments(const HDB_NAMESPACE &name_space)
{
    KHD_IP_ASSIGNMENTS found;
    for (const HDB_INSTANCE_NAME *i : khd_instances_in_pre_order(*name_space.get_root(), true))
    {
        if (const HDB_OPTION *option = HDB_DERIVED_OPTION<>::get_single_option(i, OPT_IP_COMPONENT, true))
            found.emplace_back(option, i);
    }
    return found;
}

// An instance is added once per matching assignment, so it can appear more than once in the
// result.
std::vector<const HDB_INSTANCE_NAME *> khd_collect_ip_instances(const KHD_IP_ASSIGNMENTS &assignments,
                                                                 const KHD_IP_KIND &kind)
{
    if (assignments.empty())
        khd_print_debug(MSG_D_LEVEL_2, "       Found no IP_COMPONENT assignments :)");
    khd_print_debug(MSG_D_LEVEL_2, "  Found following matching IP instances:");
    std::vector<const HDB_INSTANCE_NAME *> instances;
    for (const auto &[option, holder] : assignments)
    {
        const std::string component = option->get_assignment().get_argument_value(ACF_ARGUMENT_TYPE_LIBRARY);
        if (is_exempt(component))
        {
            khd_print_debug(MSG_D_LEVEL_2,
                            "The %s IP library is exempt from the requirement of being in the root partition",
                            component.c_str());
            continue;
        }
        const bool matches = std::any_of(kind.prefixes.begin(), kind.prefixes.end(),
                                         [&](const std::string &prefix) { return begins_with(component, prefix); });
        if (!matches)
            continue;
        // An option of the name space holds for its root instance.
        const HDB_INSTANCE_NAME *target = option->cast_target_to_iname();
        // When the option's target is not an instance name, the instance the option was found on
        // is recorded in its place.
        if (target == nullptr)
            target = holder;
        instances.push_back(target);
        khd_print_debug(MSG_D_LEVEL_2, "      %s [library = %s]", target->get_short_hpath().c_str(),
                        component.c_str());
    }
    if (instances.empty())
        khd_print_debug(MSG_D_LEVEL_2, "       None :)");
    return instances;
}

namespace KHD_CHECK_DESIGN
{
bool check_ip_things_are_in_root_partition(const HDB_NAMESPACE &name_space)
{
    // This setting turns off the root rule only; the same-partition check does not read it.
    if (cfg_is_on("khd_skip_periphery_ip_in_root_drc", false))
        return true;
    khd_print_debug(MSG_D_LEVEL_2, "KHD_CHECK_DESIGN::check_ip_things_are_in_root_partition");
    // One walk of the name space serves every kind.
    const KHD_IP_ASSIGNMENTS assignments = khd_find_ip_assignments(name_space);
    bool result = true;
    for (const KHD_IP_KIND &kind : khd_ip_kind_table())
        result = root_rule(assignments, kind) && result;
    return result;
}

bool check_ip_things_are_in_same_partition(const HDB_NAMESPACE &name_space)
{
    khd_print_debug(MSG_D_LEVEL_2, "KHD_CHECK_DESIGN::check_ip_things_are_in_same_partition");
    MSG_HACK_WARNING_ONCE("We should really have a better way to identify IP instances without relying on "
                          "IP_COMPONENT_NAME etc");
    const KHD_IP_ASSIGNMENTS assignments = khd_find_ip_assignments(name_space);
    bool result = true;
    for (const KHD_IP_KIND &kind : khd_ip_kind_table())
        result = same_partition_rule(assignments, kind) && result;
    return result;
}

// Paths come in table order and, within a kind, in walk order. No partition is looked up: the name
// space passed in is what limits the answer. Exempt components are left out as in the checks.
std::vector<std::string> get_any_ips_in_partition(const HDB_NAMESPACE &name_space)
{
    khd_print_debug(MSG_D_LEVEL_2, "KHD_CHECK_DESIGN::check_any_ips_are_in_root_partition");
    const KHD_IP_ASSIGNMENTS assignments = khd_find_ip_assignments(name_space);
    std::vector<std::string> paths;
    for (const KHD_IP_KIND &kind : khd_ip_kind_table())
        for (const HDB_INSTANCE_NAME *i : khd_collect_ip_instances(assignments, kind))
            paths.push_back(i->get_short_hpath());
    return paths;
}
} // namespace KHD_CHECK_DESIGN

// The pointer is dereferenced for the free function of the same name, so it must not be null. The
// state of the database object plays no part in the answer.
bool KHD_DATABASE_UTILS::check_ip_things_are_in_root_partition(const HDB_NAMESPACE *name_space) const
{
    return KHD_CHECK_DESIGN::check_ip_things_are_in_root_partition(*name_space);
}

bool KHD_DATABASE_UTILS::check_ip_things_are_in_same_partition(const HDB_NAMESPACE *name_space) const
{
    return KHD_CHECK_DESIGN::check_ip_things_are_in_same_partition(*name_space);
}
