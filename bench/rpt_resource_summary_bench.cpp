// The fitter report's resource usage summary over a netlist of many atoms
// (logic cells, each feeding a group of registers, whose first register
// feeds the next group's logic cell), against one hierarchical walk over
// the same netlist that visits every fan-out terminal once.
//
//   rpt_resource_summary_bench [atoms]
// Prints both times and their ratio.
#include "bench_clock.h"
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "chipstate/chipstate.h"
#include "kvfacade_settable.h"
#include "kvfixtures.h"
#include "kvnetlist.h"
#include "partloader/partloader.h"
#include "reportstore/rdb_table.h"
#include "rpt_collector.h"

namespace
{
constexpr int k_group = 10; // one logic cell and nine registers

void build(CDB_ATOM_NETLIST &nl, int atoms)
{
    CDB_ATOM_OTERM *carry = nullptr;
    for (int g = 0; g * k_group < atoms; ++g)
    {
        const std::string id = std::to_string(g);
        CDB_ATOM_NODE *lut = nl.add_node("lut" + id, CDB_ATOM_TYPE_LUT);
        CDB_ATOM_ITERM *in = lut->add_iterm();
        if (carry != nullptr)
            nl.connect(carry, in);
        CDB_ATOM_OTERM *out = lut->add_oterm();
        carry = nullptr;
        for (int k = 1; k < k_group; ++k)
        {
            CDB_ATOM_NODE *reg = nl.add_node("reg" + id + "_" + std::to_string(k), CDB_ATOM_TYPE_REGISTER);
            nl.connect(out, reg->add_iterm());
            CDB_ATOM_OTERM *q = reg->add_oterm();
            if (k == 1)
                carry = q;
        }
    }
}

// The baseline: every atom of the flattened netlist, every output terminal's
// flattened fan-out read once and each load's atom type touched.
long walk(const CDB_ATOM_NETLIST &nl)
{
    long sum = 0;
    for (const CDB_ATOM_NODE *atom : nl.nodes(CDB_TRAVERSE::FLATTEN))
    {
        for (const CDB_ATOM_OTERM *oterm : atom->oterms())
        {
            for (const CDB_ATOM_ITERM *iterm : oterm->fanout(CDB_TRAVERSE::FLATTEN))
                sum += iterm->get_atom()->get_atom_type();
        }
    }
    return sum;
}
} // namespace

int main(int argc, char **argv)
{
    const int atoms = argc > 1 ? std::atoi(argv[1]) : 200000;
    DMGR_UTILITY::destroy_device();
    if (!DMGR_UTILITY::create_device(DEV_PART_DRV16F672C6))
    {
        std::fprintf(stderr, "no device\n");
        return 1;
    }
    kvfixtures::INSTANCE_TREE tree = kvfixtures::build_instance_tree("");
    std::unique_ptr<CDB_ATOM_NETLIST> netlist = kvfixtures::make_partition_netlist(tree.top_ns());
    build(*netlist, atoms);
    std::unique_ptr<HDB_NAMESPACE> section(HDB_NAMESPACE::create("bench", ""));
    CDB_CHIP_DB_ENTRY chip;
    chip.set_atom_netlist(netlist.get());
    CDB_CMP_ENTRY::attach_db_entries(section.get())->set_chip_db_entry(&chip);
    TEST_CMP_FACADE_SETTABLE facade;
    facade.set_action_pt_instance(section.get());
    facade.set_families(50, 50);
    RPT_DEVICE_INFO info;
    info.fill(DEV_FAMILY_DROVENAL, DEV_FAMILY_DROVENAL);

    int rows = 0;
    // A collector per run, as each report stage makes its own.
    auto summary = [&]() {
        RPT_COLLECTOR collector(&facade, &info, CUT_RPT_REPORT_MODE::DEFAULT);
        std::unique_ptr<RDB_OBJECT> table(collector.collect_resource_usage_summary(true));
        rows = table != nullptr ? static_cast<RDB_TABLE_OBJECT *>(table.get())->get_number_of_rows() : 0;
    };
    // The first run in the process, then the best of three repeated ones.
    CLOCK::time_point start = CLOCK::now();
    summary();
    const double first = seconds_since(start);
    double best = 1e9;
    double plain_best = 1e9;
    long checksum = 0;
    for (int round = 0; round < 3; ++round)
    {
        start = CLOCK::now();
        summary();
        best = std::min(best, seconds_since(start));
        start = CLOCK::now();
        checksum += walk(*netlist);
        plain_best = std::min(plain_best, seconds_since(start));
    }
    CDB_CMP_ENTRY::detach_db_entries(section.get());
    DMGR_UTILITY::destroy_device();
    std::printf("atoms %zu, summary rows %d (checksum %ld)\n", netlist->size(), rows, checksum);
    std::printf("resource usage summary, first run: %.4f s, repeated: %.4f s\n", first, best);
    std::printf("one walk over every fan-out:        %.4f s\n", plain_best);
    std::printf("ratio %.2f; first run ratio %.2f\n", best / plain_best, first / plain_best);
    return 0;
}
