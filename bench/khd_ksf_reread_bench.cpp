// The instance-assignment reread of a loaded design: 20 partitions holding
// 50,000 settings-file instance assignments between them (or the number
// given, rounded down to a multiple of 20). Times the reread
// (every assignment deleted and made again, digests updated) against
// building a names model from the same settings (create_hdb_from_acf).
//
//   khd_ksf_reread_bench [rounds] [assignments]
// Prints both times and their ratios: of the first timed round, of the
// rounds after it, and of all; and the goal.
#include "bench_clock.h"
#include "bench_design.h"
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "eventhooks/eventhooks.h"
#include "instancetree/hdb_cap_assignment_maker.h"
#include "instancetree/instancetree.h"
#include "khd_design_sys.h"
#include "khd_enum_sys.h"
#include "khd_ksf_reread_sys.h"
#include "khd_partition_sys.h"
#include "khd_root_sys.h"
#include "khd_state_sys.h"
#include "kvproject.h"
#include "modelstore/modelstore.h"
#include "noticeboard/noticeboard.h"
#include "settingsbook/settingsbook.h"

namespace
{
KDB_BASIC_STATE &state_of(KHD_PARTITION &partition)
{
    return dynamic_cast<KDB_BASIC_STATE &>(*partition.get_state(KHD_PARTITION::s_unspecified)->get_kdb_state());
}
} // namespace

int main(int argc, char **argv)
{
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 3;
    constexpr int PARTITIONS = 20;
    const int per_partition = (argc > 2 ? std::atoi(argv[2]) : 50000) / PARTITIONS;
    const int assignments = per_partition * PARTITIONS;
    if (rounds < 1 || per_partition < 1)
    {
        std::fprintf(stderr, "usage: khd_ksf_reread_bench [rounds] [assignments, at least %d]\n", PARTITIONS);
        return 2;
    }
    const auto variable = static_cast<ACF_VARIABLE_TYPE_ENUM>(9301);
    msg_set_echo(false);
    // As in a running tool: debug lines no channel prints are not kept.
    msg_set_debug_recording(false);
    acf_set_variable_cmp_smart_action_string(variable, "fit_place");

    std::string ksf = "set_global_assignment -name FAMILY Drovenal\n";
    for (int p = 0; p < PARTITIONS; ++p)
        ksf += "set_instance_assignment -name PARTITION p" + std::to_string(p) + " -to top|p" + std::to_string(p) + "\n";
    for (int p = 0; p < PARTITIONS; ++p)
        for (int i = 0; i < per_partition; ++i)
            ksf += "set_instance_assignment -name 9301 -to top|p" + std::to_string(p) + "|n" + std::to_string(i) +
                   " v" + std::to_string(i) + "\n";
    kvtest::PROJECT_DIR dir("top");
    dir.write_ksf_text(ksf);
    KHD_DESIGN *design = open_bench_design(dir);
    if (design == nullptr)
        return 1;

    // The partitions' name spaces as one linked tree: the top partition's
    // model owns it, each child partition's model borrows its own part.
    auto top_model = std::make_unique<HDB_MODEL>(HDB_NAMESPACE::create("root", "top"));
    HDB_NAMESPACE &top_ns = *top_model->get_namespace();
    HDB_INSTANCE_NAME *design_root = top_ns.get_design_root();
    for (KHD_PARTITION &partition : design->get_partitions())
    {
        if (partition.is_top())
            continue;
        HDB_NAMESPACE *child = top_ns.create_child_namespace(design_root, partition.get_vlnv().name);
        for (int i = 0; i < per_partition; ++i)
            child->get_root()->create_child("n" + std::to_string(i));
        auto model = std::make_unique<HDB_MODEL>();
        model->borrow_namespace(child);
        state_of(partition).put_model(model.release(), "names");
    }
    state_of(design->get_top_partition()).put_model(top_model.release(), "names");

    // The first reread fills the name spaces as a compile would have.
    const KHD_SNAPSHOT placed(KHD_SNAPSHOT_BASE::PLACED);
    if (!khd_reread_instance_asgns_from_ksf("korvane_fit", placed, top_ns))
    {
        std::fprintf(stderr, "the first reread failed\n");
        return 1;
    }

    // Each round timed: the first apart from the repeated ones.
    std::vector<double> reread_times, base_times;
    for (int r = 0; r < rounds; ++r)
    {
        const CLOCK::time_point start = CLOCK::now();
        if (!khd_reread_instance_asgns_from_ksf("korvane_fit", placed, top_ns))
        {
            std::fprintf(stderr, "reread failed\n");
            return 1;
        }
        reread_times.push_back(seconds_since(start));
    }

    size_t made = 0;
    for (int r = 0; r < rounds; ++r)
    {
        const CLOCK::time_point start = CLOCK::now();
        std::unique_ptr<HDB_MODEL> model(HDB_CAP_ASSIGNMENT_MAKER::create_hdb_from_acf(KDB_VLNV(), "", 24));
        base_times.push_back(seconds_since(start));
        made += model ? model->get_namespace()->get_instances().size() : 0;
    }
    const double reread_time = std::accumulate(reread_times.begin(), reread_times.end(), 0.0);
    const double base_time = std::accumulate(base_times.begin(), base_times.end(), 0.0);

    const HDB_INSTANCE_NAME *last = top_ns.find_instance("top|p19|n" + std::to_string(per_partition - 1));
    const HDB_OPTION *option = last == nullptr ? nullptr : last->find_single_option(9301);
    if (made == 0 || option == nullptr || option->get_string_value() != "v" + std::to_string(per_partition - 1))
    {
        std::fprintf(stderr, "unexpected result\n");
        return 1;
    }
    std::printf("reread:              %d rounds of %d assignments in %d partitions: %.4f s\n", rounds, assignments,
                PARTITIONS, reread_time);
    std::printf("create_hdb_from_acf: %d rounds of the same settings:                  %.4f s\n", rounds, base_time);
    const auto ratio = [](double part, double whole) { return whole > 0 ? part / whole : 0.0; };
    std::printf("first round ratio: %.2f\n", ratio(reread_times.front(), base_times.front()));
    if (rounds > 1)
        std::printf("repeated ratio: %.2f\n",
                    ratio(reread_time - reread_times.front(), base_time - base_times.front()));
    std::printf("ratio: %.2f\n", ratio(reread_time, base_time));
    std::printf("goal: repeated reread at most 2x\n");
    close_bench_design();
    return 0;
}
