// The block import's atom import and block mapper on generated designs of N
// and 4N atoms (a LUT and a register on each LAB of a grid device, chained
// from block to block): the atom import into a fresh block netlist, and the
// mapper's atom maps, against a plain walk over the same atoms' terminals
// that names each terminal's net as the import does. Prints per size both
// times (first run in the process and the best repeated one) with their
// ratios, then the growth of each from N to 4N atoms.
//
//   bsgi_atom_import_bench [columns of the small grid] [rounds]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench_bsgi.h"
#include "bench_clock.h"
#include "blockgraph/blockgraph.h"
#include "blocksettings/blocksettings.h"
#include "bsgi_atom_importer.h"
#include "bsgi_cdb_block_mapper.h"
#include "bsgi_compiler_proxy.h"
#include "bsgi_dygr_proxy.h"
#include "bsgi_flow_tracker.h"
#include "chipstate/chipstate.h"
#include "kvdevice_file.h"
#include "netlistcore/netlistcore.h"
#include "noticeboard/noticeboard.h"
#include "partcatalog/dev_device.h"
#include "partloader/partloader.h"
#include "routinggraph/routinggraph.h"

namespace
{
constexpr DEV_PART_ENUM k_part = DEV_PART_DRV16F672C6;
constexpr const char *k_part_name = "DRV16F672C6";

// A LUT and a register on every LAB with a configuration instance: LUT ->
// register in the block, register -> the next block's LUT.
std::unique_ptr<CDB_ATOM_NETLIST> make_design()
{
    auto nl = std::make_unique<CDB_ATOM_NETLIST>();
    BSGI_DEV_PROXY &proxy = BSGI_DEV_PROXY::get_instance();
    const DYGR_DIE_INFO *dygr = DMGR_UTILITY::get_current_device()->get_die_info()->get_dygr_die_info();
    CDB_ATOM_OTERM *previous = nullptr;
    int n = 0;
    for (const DYGR_PLACE_BLOCK &block : dygr->get_place_info()->get_place_blocks())
    {
        if (block.get_parent_gid() != DEV_ILLEGAL_GLOBAL_ID || block.get_element_enum() != DEV_ELEMENT_LAB ||
            !proxy.get_placement_proxy()->has_intent_instance(block.get_gid()))
            continue;
        const std::string tag = std::to_string(n++);
        CDB_ATOM_NODE *lut = nl->add_node("lut_" + tag, CDB_ATOM_TYPE_LUT);
        CDB_ATOM_NODE *reg = nl->add_node("reg_" + tag, CDB_ATOM_TYPE_REGISTER);
        lut->set_location_index(static_cast<int32_t>(block.get_gid()));
        reg->set_location_index(static_cast<int32_t>(block.get_gid()));
        CDB_ATOM_ITERM *dataa = lut->add_iterm(0);
        if (previous != nullptr)
            nl->connect(previous, dataa);
        CDB_ATOM_OTERM *combout = lut->add_oterm(0);
        nl->connect(combout, reg->add_iterm(0));
        reg->add_iterm(6);
        previous = reg->add_oterm(0);
    }
    return nl;
}

struct TIMES
{
    double import = 0;
    double mapper = 0;
    double walk = 0;
};

// The baseline: every atom, each input's flattened source and each output's
// flattened fan-out, each terminal's net named.
size_t walk(const CDB_ATOM_NETLIST &nl)
{
    size_t names = 0;
    for (const CDB_ATOM_NODE *atom : nl.nodes(CDB_TRAVERSE::FLATTEN))
    {
        names += atom->get_hpath().size();
        for (const CDB_ATOM_ITERM *iterm : atom->iterms())
            if (const CDB_ATOM_OTERM *source = iterm->get_source(CDB_TRAVERSE::FLATTEN))
                names += source->get_string_hpath().size();
        for (const CDB_ATOM_OTERM *oterm : atom->oterms())
            if (oterm->has_fanout(CDB_TRAVERSE::FLATTEN))
                names += oterm->get_string_hpath().size();
    }
    return names;
}

bool run(const CDB_ATOM_NETLIST &nl, TIMES &t)
{
    CLOCK::time_point start = CLOCK::now();
    BSG_NETLIST netlist;
    bsgi_import_atom_netlist(&netlist);
    t.import = seconds_since(start);
    start = CLOCK::now();
    size_t mapped = 0;
    {
        BSGI_CDB_BLOCK_MAPPER mapper;
        mapped = mapper.m_uid_atom_map.m_atom_id_uid_map.size();
    }
    t.mapper = seconds_since(start);
    start = CLOCK::now();
    const size_t names = walk(nl);
    t.walk = seconds_since(start);
    return netlist.get_nodes().size() == nl.size() && mapped == nl.size() && names > 0;
}
} // namespace

int main(int argc, char **argv)
{
    const int columns = argc > 1 ? std::max(4, std::atoi(argv[1])) : 60;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    msg_set_echo(false);
    const char *tmp = std::getenv("TMPDIR");
    const std::filesystem::path root =
        std::filesystem::path(tmp != nullptr ? tmp : "/tmp") / ("kv_bsgi_import_bench_" + std::to_string(::getpid()));
    double best_import[2] = {0, 0};
    double best_mapper[2] = {0, 0};
    BSGI_FLOW_TRACKER::get_instance().reset();
    for (int size = 0; size < 2; ++size)
    {
        // 4N atoms: twice the columns and rows.
        const int c = columns * (size == 0 ? 1 : 2);
        if (!bench_bsgi_fresh_grid_device(root, k_part, c))
            return 1;
        bsgi_load_device(k_part_name);
        std::unique_ptr<CDB_ATOM_NETLIST> nl = make_design();
        CDB_CHIP_DB_ENTRY chip;
        chip.set_base_family_enum(DEV_FAMILY_DROVENAL);
        chip.get_internal_family_view()->set_internal_family_enum(DEV_FAMILY_DROVENAL);
        chip.set_atom_netlist(nl.get());
        {
            BENCH_BSGI_PROXY proxy(&chip);
            TIMES first;
            if (nl->empty() || !run(*nl, first))
            {
                std::fprintf(stderr, "the import, the mapper and the walk disagree\n");
                return 1;
            }
            TIMES best = first;
            for (int r = 1; r < rounds; ++r)
            {
                TIMES t;
                if (!run(*nl, t))
                    return 1;
                best.import = std::min(best.import, t.import);
                best.mapper = std::min(best.mapper, t.mapper);
                best.walk = std::min(best.walk, t.walk);
            }
            best_import[size] = best.import;
            best_mapper[size] = best.mapper;
            auto ratio = [](double a, double b) { return a / std::max(b, 1e-9); };
            std::printf("%zu atoms: first import %.4f s, mapper %.4f s (walk %.4f s, ratios %.2f and %.2f); "
                        "repeated import %.4f s, mapper %.4f s (walk %.4f s, ratio %.2f and %.2f)\n",
                        nl->size(), first.import, first.mapper, first.walk, ratio(first.import, first.walk),
                        ratio(first.mapper, first.walk), best.import, best.mapper, best.walk,
                        ratio(best.import, best.walk), ratio(best.mapper, best.walk));
        }
    }
    std::printf("growth from N to 4N atoms: import ratio %.2f, mapper ratio %.2f\n",
                best_import[1] / std::max(best_import[0], 1e-9), best_mapper[1] / std::max(best_mapper[0], 1e-9));
    bench_bsgi_drop_device(root);
    return 0;
}
