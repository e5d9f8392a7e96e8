// The periphery IP placement checks on a large name space: groups of
// instance names below the design root (1000 groups of 1000 names by
// default), one IP component assignment per group, of every kind in turn.
// Times each check against one depth-first walk over the same names that
// reads each name's IP component option, as the checks must.
//
//   khd_ip_placement_bench [names per group] [groups]
// Prints the times of the first and a repeated run, and each check's ratio
// to the walk.
#include "bench_clock.h"
#include "bench_design.h"
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "instancetree/instancetree.h"
#include "khd_check_pr_rules_sys.h"
#include "khd_design_sys.h"
#include "khd_state_sys.h"
#include "kvproject.h"
#include "noticeboard/noticeboard.h"
#include "settingsbook/settingsbook.h"

namespace
{
constexpr int OPT_IP_COMPONENT = 109;
const char *const COMPONENTS[] = {"lumeta_xcvr_native_x", "lumeta_emif_x", "lumeta_lvds_x",
                                  "lumeta_linkwave_x",    "lumeta_hbm_x",  "lumeta_orvanta10_hps_x"};

// The baseline: one explicit-stack pre-order walk reading the option.
long walk(const HDB_NAMESPACE &ns)
{
    long found = 0;
    std::vector<const HDB_INSTANCE_NAME *> stack{ns.get_root()};
    while (!stack.empty())
    {
        const HDB_INSTANCE_NAME *i = stack.back();
        stack.pop_back();
        if (HDB_DERIVED_OPTION<>::get_single_option(i, OPT_IP_COMPONENT, true) != nullptr)
            ++found;
        const std::vector<HDB_INSTANCE_NAME *> &children = i->get_children();
        stack.insert(stack.end(), children.rbegin(), children.rend());
    }
    return found;
}
} // namespace

int main(int argc, char **argv)
{
    const int per_group = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int groups = argc > 2 ? std::atoi(argv[2]) : 1000;
    msg_set_echo(false);

    kvtest::PROJECT_DIR dir("top", {{"FAMILY", "Sarndel"}, {"PARTITION", "a", "top|a"}});
    KHD_DESIGN *design = open_bench_design(dir);
    if (design == nullptr)
        return 1;
    HDB_NAMESPACE &ns = design->get_flat_state().get_hdb();
    HDB_INSTANCE_NAME *root = ns.get_design_root();
    for (int g = 0; g < groups; ++g)
    {
        HDB_INSTANCE_NAME *group = root->create_child("g" + std::to_string(g));
        for (int n = 0; n < per_group; ++n)
            group->create_child("n" + std::to_string(n));
        // The group's first name is an IP instance, in the root partition.
        HDB_INSTANCE_NAME *ip = group->get_children().front();
        ip->set_string_option(OPT_IP_COMPONENT, "ip");
        ip->find_single_option_for_update(OPT_IP_COMPONENT)
            ->get_assignment()
            .set_argument(ACF_ARGUMENT_TYPE_LIBRARY, COMPONENTS[g % 6]);
    }

    volatile long sink = 0;
    bool ok = true;
    for (const char *run : {"first", "repeated"})
    {
        CLOCK::time_point start = CLOCK::now();
        sink = sink + walk(ns);
        const double baseline = seconds_since(start);

        start = CLOCK::now();
        ok = KHD_CHECK_DESIGN::check_ip_things_are_in_root_partition(ns) && ok;
        const double in_root = seconds_since(start);

        start = CLOCK::now();
        ok = KHD_CHECK_DESIGN::check_ip_things_are_in_same_partition(ns) && ok;
        const double same = seconds_since(start);

        std::printf("%s run: %d names, %d IP assignments\n", run, groups * (per_group + 1), groups);
        std::printf("  walk           %.4f s\n", baseline);
        std::printf("  root check     %.4f s (ratio %.2f)\n", in_root, in_root / baseline);
        std::printf("  same partition %.4f s (ratio %.2f)\n", same, same / baseline);
    }
    std::printf("checks passed: %s\n", ok ? "yes" : "no");
    close_bench_design();
    return ok ? 0 : 1;
}
