// Translating and regenerating the targets of a constraint store: 100,000
// targets on 1,000,000 atoms in 8 partitions, saved as (partition, node id)
// and found again through the map a load builds; against one ordered map
// over the same nodes, built once each way and asked for every target.
//
//   khd_constraints_bench [atoms] [targets]
// Prints both times and their ratio (goal: at most 3).
#include "bench_clock.h"
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "instancetree/instancetree.h"
#include "khd_constraints_sys.h"
#include "khd_design_sys.h"
#include "khd_partition_sys.h"
#include "khd_root_sys.h"
#include "khd_state_sys.h"
#include "kvproject.h"
#include "modelstore/modelstore.h"
#include "netlistcore/netlistcore.h"
#include "eventhooks/eventhooks.h"
#include "settingsbook/settingsbook.h"

namespace
{
// Includes the root partition: main assigns only part_1 to part_7, and the setup check still
// expects eight partitions after discovery.
constexpr int PARTITIONS = 8;

} // namespace

int main(int argc, char **argv)
{
    const int atoms = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const int targets = argc > 2 ? std::atoi(argv[2]) : 100000;
    // With fewer atoms than partitions, atoms / PARTITIONS would be 0 and the node list empty, so
    // the modulo that picks targets and the baseline's partition division would divide by zero.
    if (atoms < PARTITIONS || targets < 1)
    {
        std::fprintf(stderr, "usage: khd_constraints_bench [atoms] [targets]\n");
        return 2;
    }

    std::vector<kvtest::KSF_ASSIGNMENT> assignments{{"FAMILY", "Drovenal"}};
    for (int p = 1; p < PARTITIONS; ++p)
        assignments.emplace_back("PARTITION", "part_" + std::to_string(p), "top|p" + std::to_string(p));
    kvtest::PROJECT_DIR dir("top", assignments);
    if (ACF_MANAGER::get_acf_manager()->open_project(dir.str(), dir.project(), dir.revision()) != ACF_MANAGER::LEGAL)
        return 1;
    ntf_notify("PJC_NOTIFY_PROJECT_OPEN");
    KHD_DESIGN *design = KHD_ROOT::get().create_design("");
    // The order matters: the flat block has to be open before its netlist can be handed to
    // partition discovery, and the short-circuit stops at the first step that fails.
    if (design == nullptr || !design->open_flat_block("", true) ||
        !design->discover_partitions(design->get_flat_state().get_hdb()) ||
        design->get_partition_count() != PARTITIONS)
        return 1;

    // Partition netlists of plain atoms with one input and one output each.
    std::vector<const CDB_ATOM_NODE *> all;
    // An upper bound, since each partition gets atoms / PARTITIONS nodes and the remainder is
    // dropped: 1,000,003 atoms give 1,000,000 nodes.
    all.reserve(static_cast<size_t>(atoms));
    for (KHD_PARTITION &partition : design->get_partitions())
    {
        auto netlist = std::make_unique<CDB_ATOM_NETLIST>();
        for (int i = 0; i < atoms / PARTITIONS; ++i)
        {
            CDB_ATOM_NODE *node = netlist->add_node("a" + std::to_string(i), CDB_ATOM_TYPE_LUT);
            node->add_iterm();
            node->add_oterm();
            all.push_back(node);
        }
        // The netlist moves into the partition's state, but its nodes stay where they are on the
        // heap, so the pointers collected above remain usable while the state keeps the model.
        static_cast<KDB_BASIC_STATE &>(*partition.get_state(KHD_PARTITION::s_unspecified)->get_kdb_state())
            .put_model(new CDB_ATOM_KDB_MODEL(std::move(netlist)));
    }

    // Constraints of ten targets each, spread over the atoms: nodes and terminals.
    CDB_CONSTRAINTS_DB db;
    // The added 1 keeps the stride above zero when targets outnumber nodes. With the defaults it
    // is 1,000,000 / 100,000 + 1 = 11: target 1 takes node 11, and target 90,910 wraps round to
    // node 10.
    const size_t stride = all.size() / static_cast<size_t>(targets) + 1;
    std::vector<const CDB_ATOM_NODE *> targeted;
    for (int t = 0; t < targets; t += 10)
    {
        const int32_t id = db.add_constraint(KSYM::use("set_false_path"));
        const size_t option = db.add_target_option(id, "-to");
        // The second bound cuts the last constraint short: 25 targets make constraints of 10, 10
        // and 5.
        for (int k = t; k < t + 10 && k < targets; ++k)
        {
            const CDB_ATOM_NODE *node = all[(static_cast<size_t>(k) * stride) % all.size()];
            targeted.push_back(node);
            // Cycles through node, input and output targets; index 0 exists because every node was
            // given one terminal of each direction.
            if (k % 3 == 0)
                db.add_target(id, option, node);
            else if (k % 3 == 1)
                db.add_target(id, option, static_cast<const CDB_ATOM_ITERM *>(node->get_input_term(0)));
            else
                db.add_target(id, option, static_cast<const CDB_ATOM_OTERM *>(node->get_output_term(0)));
        }
    }

    // The tools: translate, build the load's map, regenerate.
    const CLOCK::time_point tools_start = CLOCK::now();
    // Works on the store in place and has to precede the regeneration, which looks up the
    // partition and node id saved here.
    KHD_CONSTRAINTS_TOOLS::translate_atom_targets_for_serialization(db, *design);
    // Filling this map is part of the measured time, as the baseline's two maps are part of its
    // own.
    KHD_CONSTRAINTS_TOOLS::partition_and_id_to_node<CDB_ATOM_NODE> load_map;
    for (const KHD_PARTITION &partition : design->get_partitions())
    {
        const KSYM symbol = KSYM::use(KSYM::use_namespace("DESIGN"), partition.get_partition_name());
        for (const CDB_ATOM_NODE *node :
             partition.get_state(KHD_PARTITION::s_unspecified)->get_netlist().nodes(CDB_TRAVERSE::LOCAL))
            load_map.emplace(std::make_pair(KSYM_SCOPED_SYMBOL<DESIGN_NS>(symbol), static_cast<uint32_t>(node->get_id())),
                             node);
    }
    KHD_CONSTRAINTS_TOOLS::regenerate_atom_targets_from_serialization(db, load_map);
    const double tools = seconds_since(tools_start);

    // Baseline: one ordered map over the nodes each way, asked for every target.
    const CLOCK::time_point base_start = CLOCK::now();
    std::map<const CDB_ATOM_NODE *, std::pair<uint32_t, uint32_t>> to_id;
    // The list was filled partition by partition in equal runs, so a node's position gives its
    // partition: with 125,000 nodes each, position 250,000 falls in partition 2.
    for (size_t i = 0; i < all.size(); ++i)
        to_id.emplace(all[i], std::make_pair(static_cast<uint32_t>(i / (all.size() / PARTITIONS)),
                                             static_cast<uint32_t>(all[i]->get_id())));
    std::map<std::pair<uint32_t, uint32_t>, const CDB_ATOM_NODE *> to_node;
    for (const auto &[node, key] : to_id)
        to_node.emplace(key, node);
    size_t found = 0;
    // Each target makes the round trip from node to key and back to the node map; at() cannot
    // throw because every targeted node came from the list that filled the map.
    for (const CDB_ATOM_NODE *node : targeted)
        found += to_node.count(to_id.at(node));
    const double base = seconds_since(base_start);

    size_t regenerated = 0;
    // Each constraint was given a single target option, so index 0 holds all its targets.
    for (int32_t id : db.get_constraint_list())
        regenerated += db.get_constraint(id).target_options.at(0).second.size();
    std::printf("atoms %d, targets %zu (regenerated %zu, baseline found %zu)\n", atoms, targeted.size(), regenerated,
                found);
    std::printf("tools %.3f s, one ordered map %.3f s, ratio %.2f (goal <= 3)\n", tools, base, tools / base);
    KHD_ROOT::get().reset();
    ACF_MANAGER::get_acf_manager()->close_project();
    // Success depends on the number of targets regenerated; the ratio is only printed, so missing
    // the goal does not fail the run.
    return regenerated == targeted.size() ? 0 : 1;
}
