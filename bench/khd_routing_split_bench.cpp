// The routing split of a clock with many sinks in a child partition: the top
// drives one clock into the reconfigurable child top|c, where it reaches
// 100000 global sinks, each through a branch of its own below one stop SCLK.
// Times the top's and the child's routing split against one pre-order walk
// of the flat routing that reads each element and the terminal each port
// names, and against the extraction of the same partition
// alone (the flat routing cut with the sets the split found), which shows
// what the split adds to the cut itself.
//
//   khd_routing_split_bench [sinks] [rounds]
// Prints the times and their ratios to the walk (a round's of each) and to
// the extraction: the first split of each partition and, with more than one
// round, the repeated ones; and the goal.
#include "bench_clock.h"
#include "bench_design.h"
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "chipstate/chipstate.h"
#include "eventhooks/eventhooks.h"
#include "khd_database_splitter_sys.h"
#include "khd_design_sys.h"
#include "khd_partition_sys.h"
#include "khd_root_sys.h"
#include "khd_state_sys.h"
#include "kvproject.h"
#include "modelstore/modelstore.h"
#include "netlistcore/netlistcore.h"
#include "noticeboard/noticeboard.h"
#include "partcatalog/dev_device.h"
#include "partloader/partloader.h"
#include "routinggraph/routinggraph.h"
#include "settingsbook/settingsbook.h"

int main(int argc, char **argv)
{
    const int sinks = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    msg_set_echo(false);

    kvtest::PROJECT_DIR dir("top", {{"FAMILY", "Drovenal"},
                                    {"PARTITION", "c", "top|c"},
                                    {"PARTIAL_RECONFIGURATION_PARTITION", "ON", "top|c"}});
    KHD_DESIGN *design = open_bench_design(dir);
    if (design == nullptr)
        return 1;
    if (!DMGR_UTILITY::create_device(DEV_PART_DRV16F672C6))
        return 1;
    DYGR_ROUTE_INFO &info = *DMGR_UTILITY::get_current_device()->get_die_info()->get_dygr_die_info()->get_route_info();

    // Netlists: top: drv --> c.in ; child: in --> sink_0 .. sink_n-1.
    KHD_PARTITION &top_p = design->get_top_partition();
    KHD_PARTITION &c_p = *design->get_partition(std::string("top|c"));
    auto top_nl = std::make_unique<CDB_ATOM_NETLIST>(nullptr, top_p.get_instance_name());
    CDB_ATOM_NETLIST *top = top_nl.get();
    top_p.get_state(KHD_PARTITION::s_unspecified)->get_kdb_state()->put_model(new CDB_ATOM_KDB_MODEL(std::move(top_nl)));
    CDB_ATOM_BLACKBOX *bb = top->add_blackbox("c", c_p.get_instance_name());
    CDB_ATOM_NETLIST *child =
        bb->set_child_netlist(std::make_unique<CDB_ATOM_NETLIST>(nullptr, c_p.get_instance_name()));
    auto *child_model = new CDB_ATOM_KDB_MODEL();
    child_model->set_borrowed_netlist(child);
    c_p.get_state(KHD_PARTITION::s_unspecified)->get_kdb_state()->put_model(child_model);
    CDB_ATOM_NODE *drv = top->add_node("drv", CDB_ATOM_TYPE_REGISTER);
    drv->add_oterm();
    CDB_ATOM_BOUNDARY_PORT *in = child->add_boundary_port("in", CDB_PORT_DIRECTION_INPUT);
    bb->bind_port(in);
    top->connect(drv->oterms()[0], bb->get_input_pin(in));
    std::vector<CDB_ATOM_NODE *> loads;
    for (int i = 0; i < sinks; ++i)
    {
        CDB_ATOM_NODE *n = child->add_node("sink_" + std::to_string(i), CDB_ATOM_TYPE_REGISTER);
        n->add_iterm()->set_global(true);
        child->connect(in->get_inner_oterm(), n->iterms()[0]);
        loads.push_back(n);
    }

    // The flat routing: drv -> a -> s (stop) -> b_i -> sink_i.
    auto entry = std::make_unique<CDB_CHIP_DB_ENTRY>();
    CDB_RE_ROUTING &flat = *entry->get_routing();
    static_cast<KDB_BASIC_STATE &>(*design->get_flat_state().get_kdb_state())
        .put_model(new CDB_CHIP_KDB_MODEL(std::move(entry)));
    flat.attach_atom_netlist(top, CDB_TRAVERSE::FLATTEN);
    const auto element = [&](int type) {
        return static_cast<int>(info.get_global_id(info.add_element(type, 1, 1)) | 0x80000000u);
    };
    const int root = flat.tree().add_root(flat.add_term_port(flat.get_atom_number(drv), DB_INPUT_PORT_TYPE_COUNT, 0));
    const int s = flat.tree().add_child(flat.tree().add_child(root, element(311)), element(659));
    for (CDB_ATOM_NODE *n : loads)
    {
        const int b = flat.tree().add_child(s, element(311));
        flat.tree().add_child(b, flat.add_term_port(flat.get_atom_number(n), 0, 0));
    }

    // The walk reads what the split reads of the routing and the netlist:
    // each live element's value in pre-order and, for a port, its entry in
    // the port table and the terminal of the atom it names. It follows the
    // sibling links, keeping only the path down to the element, as the
    // split's own walks do.
    const CDB_RE_ROUTING::TREE &tree = flat.tree();
    const CDB_RE_ROUTING::PORT_TABLE &ports = flat.get_port_info();
    std::vector<int> path;
    const auto walk_once = [&] {
        long sum = 0;
        tree.visit_preorder(
            root,
            [&](int n) {
                const int v = tree.value(n);
                sum += v;
                if (!CDB_RE_ROUTING::is_route_element_value(v) && v >= 0 && v < static_cast<int>(ports.size()))
                {
                    const CDB_RE_PORT_INFO &p = ports[static_cast<size_t>(v)];
                    const CDB_ATOM_NODE *atom = flat.get_atom_of_number(p.atom_id);
                    if (atom != nullptr && p.is_input_atom_port())
                    {
                        const CDB_ATOM_ITERM *t = atom->get_input_term(p.term_index);
                        sum += t != nullptr && t->is_global() ? 1 : 0;
                    }
                    else if (atom != nullptr)
                    {
                        const CDB_ATOM_OTERM *t = atom->get_output_term(p.term_index);
                        sum += t != nullptr && t->is_global() ? 1 : 0;
                    }
                }
                return true;
            },
            path);
        return sum;
    };
    volatile long guard = 0;
    auto start = CLOCK::now();
    for (int r = 0; r < rounds; ++r)
        guard = guard + walk_once();
    const double walk = seconds_since(start);

    // Each split timed round by round: the first of the process apart.
    size_t kept = 0;
    double split_top_first = 0, split_top = 0;
    for (int r = 0; r < rounds; ++r)
    {
        start = CLOCK::now();
        std::unique_ptr<CDB_RE_ROUTING> part(KHD_ROUTING_SPLITTER::get_routing_for_partition(&top_p));
        kept = part->get_extracted_clock_path_ids().size();
        part.reset();
        (r == 0 ? split_top_first : split_top) += seconds_since(start);
    }

    double split_child_first = 0, split_child = 0;
    for (int r = 0; r < rounds; ++r)
    {
        start = CLOCK::now();
        std::unique_ptr<CDB_RE_ROUTING> part(KHD_ROUTING_SPLITTER::get_routing_for_partition(&c_p));
        guard = guard + static_cast<long>(part->get_extracted_clock_path_ids().size());
        part.reset();
        (r == 0 ? split_child_first : split_child) += seconds_since(start);
    }

    // The extraction alone, with the sets each split cut with.
    double extract[2] = {0, 0};
    KHD_PARTITION *const partitions[2] = {&top_p, &c_p};
    for (int i = 0; i < 2; ++i)
    {
        std::unique_ptr<CDB_RE_ROUTING> cut(KHD_ROUTING_SPLITTER::get_routing_for_partition(partitions[i]));
        CDB_ATOM_NETLIST &netlist = partitions[i]->get_netlist();
        start = CLOCK::now();
        for (int r = 0; r < rounds; ++r)
        {
            CDB_RE_ROUTING part;
            part.attach_atom_netlist(&netlist, CDB_TRAVERSE::FLATTEN);
            flat.extract_partition(netlist, part, cut->get_extracted_clock_path_ids(),
                                   cut->get_extracted_others_sclks(), cut->get_extracted_own_sclks());
            guard = guard + static_cast<long>(part.tree().size());
        }
        extract[i] = seconds_since(start);
    }

    // Ratios of a round's time to a walk's (the walk's average round).
    const double walk_round = walk / rounds;
    const int repeated = rounds > 1 ? rounds - 1 : 1;
    std::printf("rounds %d, %d child clock sinks, %zu clock path ids for the top\n", rounds, sinks, kept);
    std::printf("walk          %.4f s\n", walk);
    std::printf("extract top   %.4f s (ratio %.2f)\nextract child %.4f s (ratio %.2f)\n", extract[0],
                extract[0] / walk, extract[1], extract[1] / walk);
    std::printf("first split top     %.4f s (ratio %.2f)\n", split_top_first, split_top_first / walk_round);
    std::printf("first split child   %.4f s (ratio %.2f)\n", split_child_first, split_child_first / walk_round);
    if (rounds > 1)
    {
        std::printf("split top     %.4f s a round (ratio %.2f, %.2f to its extraction)\n", split_top / repeated,
                    split_top / repeated / walk_round, split_top / repeated / (extract[0] / rounds));
        std::printf("split child   %.4f s a round (ratio %.2f, %.2f to its extraction)\n", split_child / repeated,
                    split_child / repeated / walk_round, split_child / repeated / (extract[1] / rounds));
    }
    std::printf("goal: repeated split of the top at most 5x the walk, of a child at most 3x\n");
    DMGR_UTILITY::destroy_device();
    close_bench_design();
    return 0;
}
