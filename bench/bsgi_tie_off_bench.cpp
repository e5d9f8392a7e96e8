// The tie-offs of block nodes on generated devices of N and 4N blocks: one
// node per configured block with the block's ports, tied by the tie-off
// manager in both modes (the built-in tables; the rule files, with a rule
// for each block type of the device) including the CRF tie-offs, against a
// plain loop that sets each port's connection type once. Prints per size
// and mode both times (first run in the process and the best repeated one)
// with their ratios, then the growth of each mode from N to 4N blocks.
//
//   bsgi_tie_off_bench [columns of the small grid] [rounds]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench_bsgi.h"
#include "bench_clock.h"
#include "blockgraph/blockgraph.h"
#include "blocksettings/blocksettings.h"
#include "bsgi_compiler_proxy.h"
#include "bsgi_dygr_proxy.h"
#include "bsgi_tie_off.h"
#include "chipstate/chipstate.h"
#include "kvdevice_file.h"
#include "noticeboard/noticeboard.h"
#include "partcatalog/dev_device.h"
#include "partcatalog/partcatalog.h"
#include "partloader/partloader.h"
#include "switchreader/switchreader.h"

namespace
{
constexpr DEV_PART_ENUM k_part = DEV_PART_DRV16F672C6;
constexpr const char *k_part_name = "DRV16F672C6";
constexpr const char *k_switch = "bsgi_use_dvl_tie_off_manager";


// One node per configured block of the device, typed as its block, with a
// port per port of its port map.
void make_nodes(BSG_NETLIST &netlist)
{
    const DBCM_TREE *tree = BSGI_DBCM_PROXY::get_instance().m_dbcm_chip->get_device()->get_tree();
    BSGI_DEV_PROXY &device = BSGI_DEV_PROXY::get_instance();
    std::vector<std::string> names;
    for (int child : tree->get_children(0))
    {
        const std::string uid = tree->get_name(child).name();
        const uint32_t gid = device.get_placement_proxy()->get_block_gid(uid);
        if (gid == DEV_ILLEGAL_GLOBAL_ID)
            continue;
        BSG_NODE *node = netlist.create_node_if_needed(uid).first;
        node->set_node_type(BSGI_ICD_BLOCK_INSTANCE(uid).get_block_type());
        const BSGI_DBCM_RE_GID_PORT_MAP &map = device.get_re_portmap_cache()->get_port_map(gid);
        map.get_port_names(names);
        for (const std::string &text : names)
        {
            std::string name;
            std::vector<int> bus_index;
            bsgi_parse_port_name(text, name, bus_index);
            const int type = map.get_port_type(text);
            node->add_port(new BSG_PORT(node, name, type == 2 ? BSG_END_POINT::OUTPUT : BSG_END_POINT::INPUT,
                                        bus_index));
        }
    }
}

// Every node tied by the manager; answers the recipe operations made.
size_t tie_off_all(BSGI_TIE_OFF_MANAGER &manager, const BSG_NETLIST &netlist)
{
    size_t operations = 0;
    for (BSG_NODE *node : netlist.get_nodes())
    {
        BSG_RECIPE recipe(node->get_name());
        manager.tie_off_node(node, &recipe);
        operations += recipe.get_num_operations();
    }
    return operations;
}

// The baseline: each port's connection type set once.
size_t set_every_port(const BSG_NETLIST &netlist)
{
    size_t ports = 0;
    for (BSG_NODE *node : netlist.get_nodes())
        for (BSG_PORT *port : node->get_ports())
        {
            port->set_connection_type(port->get_connection_type() == BSG_PORT::VCC ? BSG_PORT::GND : BSG_PORT::VCC);
            ++ports;
        }
    return ports;
}

struct TIMES
{
    double work[2] = {0, 1e9}; // first, best repeated
    double base[2] = {0, 1e9};
};

TIMES measure(BSGI_TIE_OFF_MANAGER &manager, const BSG_NETLIST &netlist, int rounds, size_t &checksum)
{
    TIMES t;
    for (int r = 0; r < rounds + 1; ++r)
    {
        const int slot = r == 0 ? 0 : 1;
        CLOCK::time_point start = CLOCK::now();
        checksum += tie_off_all(manager, netlist);
        const double w = seconds_since(start);
        start = CLOCK::now();
        checksum += set_every_port(netlist);
        const double b = seconds_since(start);
        t.work[slot] = slot == 0 ? w : std::min(t.work[slot], w);
        t.base[slot] = slot == 0 ? b : std::min(t.base[slot], b);
    }
    return t;
}
} // namespace

int main(int argc, char **argv)
{
    const int columns = argc > 1 ? std::max(4, std::atoi(argv[1])) : 60;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    msg_set_echo(false);
    const char *tmp = std::getenv("TMPDIR");
    const std::filesystem::path root =
        std::filesystem::path(tmp != nullptr ? tmp : "/tmp") / ("kv_bsgi_tie_off_" + std::to_string(::getpid()));
    const char *mode_names[2] = {"built-in tables", "rule files"};
    double best[2][2] = {{0, 0}, {0, 0}};
    size_t checksum = 0;
    for (int size = 0; size < 2; ++size)
    {
        const int c = columns * (size == 0 ? 1 : 2);
        if (!bench_bsgi_fresh_grid_device(root, k_part, c))
            return 1;
        bsgi_load_device(k_part_name);
        // The rule folder of the device: a rule per block type.
        std::string family_dir;
        DEV_FAMILY_MANAGER::get().get_ddb_fullpath_of(DEV_FAMILY_DROVENAL, family_dir);
        const std::filesystem::path rules =
            root / "not_shipped" / family_dir.substr(root.string().size() + 1) / "blockbench_tie_offs" / "drv16";
        std::filesystem::create_directories(rules);
        std::ofstream(rules / "bench.pb.txt")
            << "tie_off_rule { block_type: 'la_lab' is_peripheral: true\n"
               "  tie_off_port { port_name: 'datain' value: GND }\n"
               "  tie_off_vector { port_name: 'datain' location: 1 initial_bit: 0 last_bit: 3 value: 5 } }\n"
               "tie_off_rule { block_type: 'dsp_block' tie_off_port { port_name: 'a' value: VCC } }\n";
        CDB_CHIP_DB_ENTRY chip;
        BENCH_BSGI_PROXY proxy(&chip, false);
        BSG_NETLIST netlist;
        make_nodes(netlist);
        for (int mode = 0; mode < 2; ++mode)
        {
            cfg_set_value(k_switch, mode == 0 ? "on" : "off");
            BSGI_TIE_OFF_MANAGER manager;
            const TIMES t = measure(manager, netlist, rounds, checksum);
            best[mode][size] = t.work[1];
            std::printf("%zu blocks, %s: first run %.4f s (plain loop %.4f s, ratio %.2f); repeated %.4f s "
                        "(plain loop %.4f s, ratio %.2f)\n",
                        netlist.get_nodes().size(), mode_names[mode], t.work[0], t.base[0],
                        t.work[0] / std::max(t.base[0], 1e-9), t.work[1], t.base[1],
                        t.work[1] / std::max(t.base[1], 1e-9));
        }
        cfg_clear_value(k_switch);
    }
    for (int mode = 0; mode < 2; ++mode)
        std::printf("growth from N to 4N blocks, %s: ratio %.2f\n", mode_names[mode],
                    best[mode][1] / std::max(best[mode][0], 1e-9));
    std::printf("(checksum %zu)\n", checksum);
    bench_bsgi_drop_device(root);
    return 0;
}
