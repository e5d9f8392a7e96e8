// The load's netlist checks on a large design: 16 partitions (the top and 15
// children, each behind a black box of the top netlist with an input and an
// output port) holding together the given number of placed atoms, chained
// LUT to LUT inside each partition from its input port to its output port.
// Times the link check and the load chain (wire loops, dangling ports,
// location conflicts, ports, termination blocks, split bidirectional ports)
// against one flattened walk of the same netlist that reads every atom's
// location.
//
//   khd_netlist_checks_bench [atoms] [rounds]
// Prints the times of the first and of the repeated rounds and their ratio to
// the walk.
#include "bench_clock.h"
#include "bench_design.h"
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "chipstate/chipstate.h"
#include "eventhooks/eventhooks.h"
#include "instancetree/instancetree.h"
#include "khd_check_design_chain.h"
#include "khd_database.h"
#include "khd_database_impl.h"
#include "khd_design_sys.h"
#include "khd_partition_sys.h"
#include "khd_root_sys.h"
#include "khd_state_sys.h"
#include "kvproject.h"
#include "modelstore/modelstore.h"
#include "netlistcore/netlistcore.h"
#include "noticeboard/noticeboard.h"
#include "settingsbook/settingsbook.h"

namespace
{
constexpr int PARTITIONS = 16;

// A chain of LUTs from the port's inner output to the port's inner input.
void fill(CDB_ATOM_NETLIST &nl, const std::string &prefix, int atoms, int32_t &location,
          CDB_ATOM_OTERM *from, CDB_ATOM_ITERM *to)
{
    for (int i = 0; i < atoms; ++i)
    {
        CDB_ATOM_NODE *lut = nl.add_node(prefix + std::to_string(i), CDB_ATOM_TYPE_LUT);
        CDB_ATOM_ITERM *in = lut->add_iterm();
        CDB_ATOM_OTERM *out = lut->add_oterm();
        lut->set_location_index(location++);
        if (from != nullptr)
            nl.connect(from, in);
        from = out;
    }
    if (from != nullptr && to != nullptr)
        nl.connect(from, to);
}

// Touches what the checks touch of each atom: its type and location.
long walk(const CDB_ATOM_NETLIST &top)
{
    long sum = 0;
    for (const CDB_ATOM_NODE *atom : top.cnodes(CDB_TRAVERSE::FLATTEN))
        sum += atom->get_location_index() + atom->get_atom_type();
    return sum;
}
} // namespace

int main(int argc, char **argv)
{
    const int atoms = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
    msg_set_echo(false);

    std::vector<kvtest::KSF_ASSIGNMENT> assignments = {{"FAMILY", "Sarndel"}};
    for (int i = 1; i < PARTITIONS; ++i)
        assignments.emplace_back("PARTITION", "p" + std::to_string(i), "top|p" + std::to_string(i));
    kvtest::PROJECT_DIR dir("top", assignments);
    KHD_DESIGN *design = open_bench_design(dir);
    if (design == nullptr)
        return 1;
    auto chip = std::make_unique<CDB_CHIP_DB_ENTRY>();
    chip->set_part_enum(DEV_PART_SRN110F1517C2);
    CDB_CHIP_DB_ENTRY *flat_chip = chip.get();
    static_cast<KDB_BASIC_STATE &>(*design->get_flat_state().get_kdb_state())
        .put_model(new CDB_CHIP_KDB_MODEL(std::move(chip)));

    // The top partition's state takes the flat name space, completed.
    KHD_PARTITION &top_partition = design->get_top_partition();
    HDB_NAMESPACE &names = design->get_flat_state().get_hdb();
    names.set_completion(true);
    auto *names_model = new HDB_MODEL();
    names_model->borrow_namespace(&names);
    top_partition.get_state(KHD_PARTITION::s_unspecified)->get_kdb_state()->put_model(names_model);
    auto owned = std::make_unique<CDB_ATOM_NETLIST>(nullptr, top_partition.get_instance_name());
    CDB_ATOM_NETLIST &top = *owned;
    top_partition.get_state(KHD_PARTITION::s_unspecified)->get_kdb_state()->put_model(
        new CDB_ATOM_KDB_MODEL(std::move(owned)));
    const int share = atoms / PARTITIONS;
    int32_t location = 0;
    CDB_ATOM_NODE *source = top.add_node("src", CDB_ATOM_TYPE_REGISTER);
    source->set_location_index(location++);
    CDB_ATOM_OTERM *previous = source->add_oterm();
    for (KHD_PARTITION &p : top_partition.sub_tree())
    {
        CDB_ATOM_BLACKBOX *bb = top.add_blackbox(p.get_instance_name()->get_name(), p.get_instance_name());
        CDB_ATOM_NETLIST *child = bb->set_child_netlist(std::make_unique<CDB_ATOM_NETLIST>(nullptr, p.get_instance_name()));
        auto *model = new CDB_ATOM_KDB_MODEL();
        model->set_borrowed_netlist(child);
        p.get_state(KHD_PARTITION::s_unspecified)->get_kdb_state()->put_model(model);
        CDB_ATOM_BOUNDARY_PORT *in = child->add_boundary_port("in", CDB_PORT_DIRECTION_INPUT);
        CDB_ATOM_BOUNDARY_PORT *out = child->add_boundary_port("out", CDB_PORT_DIRECTION_OUTPUT);
        bb->bind_port(in);
        bb->bind_port(out);
        fill(*child, "lut", share, location, in->get_inner_oterm(), out->get_inner_iterm());
        top.connect(previous, bb->get_input_pin(in));
        previous = bb->get_output_pin(out);
    }
    fill(top, "top_lut", atoms - share * (PARTITIONS - 1) - 1, location, previous, nullptr);

    KHD_SNAPSHOT snapshot = KHD_SNAPSHOT::PLACED;
    KHD_CHECK_CONTEXT context{*design, snapshot, false, flat_chip, DEV_FAMILY_SARNDEL};
    volatile long sink = 0;
    double walk_first = 0;
    double walk_rest = 0;
    double check_first = 0;
    double check_rest = 0;
    bool ok = true;
    for (int r = 0; r < rounds; ++r)
    {
        CLOCK::time_point start = CLOCK::now();
        sink = sink + walk(top);
        (r == 0 ? walk_first : walk_rest) += seconds_since(start);

        start = CLOCK::now();
        ok = KHD_DATABASE_UTILS::IMPL::check_netlists_linked(*design) && ok;
        ok = khd_run_check_chain(khd_load_check_chain(), context) && ok;
        (r == 0 ? check_first : check_rest) += seconds_since(start);
        msg_clear_recorded();
    }
    const int repeats = rounds > 1 ? rounds - 1 : 1;
    std::printf("atoms %d in %d partitions, rounds %d, passed %s\n", atoms, PARTITIONS, rounds, ok ? "yes" : "no");
    std::printf("first:    walk %.4f s, checks %.4f s (ratio %.2f)\n", walk_first, check_first,
                check_first / walk_first);
    if (rounds > 1)
        std::printf("repeated: walk %.4f s, checks %.4f s (ratio %.2f)\n", walk_rest / repeats,
                    check_rest / repeats, check_rest / walk_rest);
    close_bench_design();
    return ok ? 0 : 1;
}
