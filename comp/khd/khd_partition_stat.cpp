// Atom counts per kind of a loaded design, its preserved part and each
// partition, printed for the fitter after a load.
#include <cstdio>
#include <map>
#include <string>

#include "khd_debug_dumps_sys.h"
#include "khd_design_sys.h"
#include "khd_msg.h"
#include "khd_partition_sys.h"
#include "khd_state_sys.h"
#include "modelstore/modelstore.h"
#include "netlistcore/netlistcore.h"
#include "switchreader/switchreader.h"

namespace
{
using CATEGORIES = std::map<std::string, int>;
using TABLE = std::map<std::string, CATEGORIES>;

const char *const PARTITION_RULE = "========================================";
constexpr int HIGH_FANOUT_LIMIT = 100;

// Looks the kind up with find instead of operator[], so a kind that never occurred reads as 0 and
// the const map does not grow.
int count_of(const CATEGORIES &c, const char *category)
{
    const auto it = c.find(category);
    return it == c.end() ? 0 : it->second;
}

// Formats one table row as text. The thirteen %d fields and the thirteen count_of calls pair up
// purely by position, so a new kind has to be inserted at the same place in both. snprintf bounds
// the write to the buffer.
std::string summary(const CATEGORIES &c)
{
    char buf[512];
    std::snprintf(buf, sizeof buf,
                  " [%d LUT, %d FF, %d RAM, %d DSP, %d Other] & [%d BP (In:%d,Out:%d) (Input Port dangling %d:%d "
                  "Output Port dangling %d:%d), %d BOX]",
                  count_of(c, "comb"), count_of(c, "ff"), count_of(c, "ram"), count_of(c, "dsp"), count_of(c, "other"),
                  count_of(c, "bp"), count_of(c, "input_bp"), count_of(c, "output_bp"),
                  count_of(c, "in_bp_dangling_input"), count_of(c, "in_bp_dangling_output"),
                  count_of(c, "out_bp_dangling_input"), count_of(c, "out_bp_dangling_output"), count_of(c, "box"));
    return buf;
}

// Returns null both for a partition without a state and for a state without a netlist, and
// get_netlist() is only reached once has_netlist() holds. The pointer refers to the state's own
// netlist, so callers must not delete it.
const CDB_ATOM_NETLIST *netlist_of(const KHD_PARTITION &partition)
{
    const KHD_STATE *state = partition.get_state(KHD_PARTITION::s_unspecified);
    return state != nullptr && state->has_netlist() ? &state->get_netlist() : nullptr;
}

// A partition without a netlist also counts as preserved. It adds nothing to the sums, but its
// printed line carries the "(preserved)" mark.
bool is_preserved(const KHD_PARTITION &partition)
{
    const CDB_ATOM_NETLIST *netlist = netlist_of(partition);
    return netlist == nullptr || !netlist->is_modifiable();
}

// The port's single inner terminals (an input port drives inwards through its
// output terminal, an output port is fed through its input terminal).
CDB_ATOM_OTERM *single_oterm(const CDB_ATOM_BOUNDARY_PORT &port) { return port.get_inner_oterm(); }
CDB_ATOM_ITERM *single_iterm(const CDB_ATOM_BOUNDARY_PORT &port) { return port.get_inner_iterm(); }

// An input port that nothing outside the partition drives.
bool undriven_from_outside(const KHD_PARTITION &partition, const CDB_ATOM_BOUNDARY_PORT &port)
{
    // A partition without a parent has no outside, so its ports are not reported as undriven here.
    if (!partition.has_parent() || !port.is_input())
        return false;
    // Steps from the port's inner output terminal to the equivalent input terminal across the
    // hierarchy boundary and asks that one for its source. A missing terminal on either side
    // counts as undriven.
    const CDB_ATOM_OTERM *inner = single_oterm(port);
    const CDB_ATOM_ITERM *outer = inner == nullptr ? nullptr : cdb_hier_get_equivalent_iterm(inner);
    return outer == nullptr || outer->get_source(CDB_TRAVERSE::FLATTEN) == nullptr;
}

// An output port whose signal nothing outside the partition reads.
bool unread_outside(const KHD_PARTITION &partition, const CDB_ATOM_BOUNDARY_PORT &port)
{
    if (!partition.has_parent() || !port.is_output())
        return false;
    // Mirror image of undriven_from_outside: the inner input terminal leads to the equivalent
    // output terminal outside, whose fanout is tested. A missing terminal counts as unread.
    const CDB_ATOM_ITERM *inner = single_iterm(port);
    const CDB_ATOM_OTERM *outer = inner == nullptr ? nullptr : cdb_hier_get_equivalent_oterm(inner);
    return outer == nullptr || !outer->has_fanout(CDB_TRAVERSE::FLATTEN);
}

// Looks at the inner side only, unlike unread_outside. Callers test is_input() first, because an
// output port is fed through its input terminal instead.
bool has_local_fanout(const CDB_ATOM_BOUNDARY_PORT &port)
{
    const CDB_ATOM_OTERM *inner = single_oterm(port);
    return inner != nullptr && inner->has_fanout(CDB_TRAVERSE::FLATTEN);
}

bool has_fanin(const CDB_ATOM_BOUNDARY_PORT &port)
{
    const CDB_ATOM_ITERM *inner = single_iterm(port);
    return inner != nullptr && inner->get_source(CDB_TRAVERSE::FLATTEN) != nullptr;
}

// False when the outer terminal or its source is missing, so such a port still goes through the
// high fanout check in count_hierarchical.
bool fed_by_global(const CDB_ATOM_BOUNDARY_PORT &port)
{
    const CDB_ATOM_OTERM *inner = single_oterm(port);
    const CDB_ATOM_ITERM *outer = inner == nullptr ? nullptr : cdb_hier_get_equivalent_iterm(inner);
    if (outer == nullptr)
        return false;
    const CDB_ATOM_OTERM *source = outer->get_source(CDB_TRAVERSE::FLATTEN);
    if (source == nullptr)
        return false;
    // Either sign is enough: the driving atom is a global buffer, or the terminal entering the
    // partition is itself marked global.
    return source->get_atom()->get_atom_type() == CDB_ATOM_TYPE_GLOBAL_BUFFER || outer->is_global();
}

// Counts ports and black boxes, which count_partition keeps out of "all". The tests are
// independent, so one port can raise several counters: an input port with neither a driver outside
// nor a reader inside adds one each to bp, input_bp, in_bp_dangling_input and
// in_bp_dangling_output. In the dangling names the first part is the port's direction and the last
// part the side that is open; for an output port the input side lies inside the partition and the
// output side outside.
void count_hierarchical(const KHD_PARTITION &partition, const CDB_ATOM_NODE &node, CATEGORIES &c)
{
    if (const CDB_ATOM_BOUNDARY_PORT *port = node.as_boundary_port())
    {
        ++c["bp"];
        if (port->is_input())
            ++c["input_bp"];
        if (port->is_output())
            ++c["output_bp"];
        if (undriven_from_outside(partition, *port))
            ++c["in_bp_dangling_input"];
        if (port->is_input() && !has_local_fanout(*port))
            ++c["in_bp_dangling_output"];
        if (port->is_output() && !has_fanin(*port))
            ++c["out_bp_dangling_input"];
        if (unread_outside(partition, *port))
            ++c["out_bp_dangling_output"];
        const CDB_ATOM_OTERM *inner = single_oterm(*port);
        // The null test must come before inner is used below. Ports fed by a global are exempt
        // from the fanout limit.
        if (port->is_input() && inner != nullptr && !fed_by_global(*port))
        {
            const size_t fanouts = inner->get_number_of_local_fanouts();
            // The limit itself is still accepted: 100 local fanouts pass, 101 are counted and
            // reported.
            if (fanouts > HIGH_FANOUT_LIMIT)
            {
                ++c["high_fanout_net"];
                khd_print_debug(MSG_D_LEVEL_2, ".. Port (%s) has high number (%d) of local fanouts",
                                port->get_hpath().c_str(), static_cast<int>(fanouts));
            }
        }
    }
    else if (node.is_blackbox())
    {
        ++c["box"];
    }
}

// The first match wins, so the order matters: a node that answered true to both is_lut() and
// is_lutram() would be filed under "comb", not "ram". Whatever matches no test becomes "other",
// which gives every ordinary atom exactly one kind.
const char *ordinary_category(const CDB_ATOM_NODE &node)
{
    if (node.get_atom_type() == CDB_ATOM_TYPE_REGISTER)
        return "ff";
    if (node.is_lut())
        return "comb";
    if (node.is_ram_block() || node.is_lutram())
        return "ram";
    if (node.get_atom_type() == CDB_ATOM_TYPE_DSP)
        return "dsp";
    return "other";
}

// Adds one partition's nodes to its row. A partition without a netlist leaves the row empty, and
// count_of then reads zeros from it.
void count_partition(const KHD_PARTITION &partition, CATEGORIES &c)
{
    const CDB_ATOM_NETLIST *netlist = netlist_of(partition);
    if (netlist == nullptr)
        return;
    for (const CDB_ATOM_NODE *node : netlist->raw_nodes())
    {
        const int type = node->get_atom_type();
        // Ports and black boxes skip the two increments below, so "all" equals ff + comb + ram +
        // dsp + other. With 40 LUTs, 10 registers and 6 ports, "all" is 50 and "bp" is 6.
        if (type == CDB_ATOM_TYPE_BLACKBOX || type == CDB_ATOM_TYPE_BOUNDARY_PORT)
        {
            count_hierarchical(partition, *node, c);
            continue;
        }
        ++c["all"];
        ++c[ordinary_category(*node)];
    }
}

// The share of the design's ordinary atoms; a design without any shows 0.0
// rather than a division by zero.
float percent_of(int part, int all) { return all == 0 ? 0.0f : 100.0f * static_cast<float>(part) / static_cast<float>(all); }

// Lists the ports behind the dangling counters by name, using the same predicates as
// count_hierarchical, so a change to one condition belongs in both places.
void dump_dangling_ports(const KHD_DESIGN &design)
{
    khd_print_debug(MSG_D_LEVEL_2, "FIT Dumping dangling ports information:");
    for (const KHD_PARTITION &partition : design.get_partitions())
    {
        const CDB_ATOM_NETLIST *netlist = netlist_of(partition);
        if (netlist == nullptr)
            continue;
        khd_print_debug(MSG_D_LEVEL_2, " Partition %s", partition.get_short_hpath().c_str());
        for (const CDB_ATOM_NODE *node : netlist->raw_nodes())
        {
            const CDB_ATOM_BOUNDARY_PORT *port = node->as_boundary_port();
            if (port == nullptr)
                continue;
            // Fanin is sought on the side the signal comes from: outside the partition for an
            // input port, inside it for an output port. The fanout test below uses the opposite
            // sides.
            const bool no_fanin = undriven_from_outside(partition, *port) || (port->is_output() && !has_fanin(*port));
            const bool no_fanout = (port->is_input() && !has_local_fanout(*port)) || unread_outside(partition, *port);
            if (!no_fanin && !no_fanout)
                continue;
            khd_print_debug(MSG_D_LEVEL_2, "... %s port (%s) has no %s.", port->is_input() ? "input" : "output",
                            port->get_hpath().c_str(),
                            no_fanin && no_fanout ? "fanin and fanout" : (no_fanin ? "fanin" : "fanout"));
        }
    }
}
} // namespace

// Works in three passes over the partitions: fill a row for each, sum the rows into the design and
// preserved totals, then print. The totals have to be complete before the first line, because each
// percentage is taken against the whole design.
void KHD_DEBUG::dump_design_partition_stat(KHD_DESIGN &design)
{
    TABLE table;
    // These references stay valid while the loops below add partition rows, since inserting into a
    // std::map does not move existing elements. An unordered_map would keep them valid as well, a
    // vector would not.
    CATEGORIES &all = table["_all"];
    CATEGORIES &preserved = table["_preserved"];
    for (const KHD_PARTITION &partition : design.get_partitions())
        count_partition(partition, table[partition.get_vlnv().get_name()]);
    // Example: a preserved partition with 30 atoms and a modifiable one with 70 give all["all"] =
    // 100 and preserved["all"] = 30, printed as 30.0% of the design.
    for (const char *category : {"all", "ff", "comb", "ram", "dsp", "other", "bp", "box"})
    {
        for (const KHD_PARTITION &partition : design.get_partitions())
        {
            const int n = count_of(table[partition.get_vlnv().get_name()], category);
            all[category] += n;
            preserved[category] += is_preserved(partition) ? n : 0;
        }
    }

    const int total = all["all"];
    khd_print_debug(MSG_D_LEVEL_2, "FIT Dumping design stats..");
    khd_print_debug(MSG_D_LEVEL_2, "%s", PARTITION_RULE);
    khd_print_debug(MSG_D_LEVEL_2, "    Design:                    %d nodes %s", total, summary(all).c_str());
    khd_print_debug(MSG_D_LEVEL_2, "    Preserved:                 %d nodes (%.1f%% of design) %s", preserved["all"],
                    percent_of(preserved["all"], total), summary(preserved).c_str());
    khd_print_debug(MSG_D_LEVEL_2, "FIT Dumping partition stats...");
    khd_print_debug(MSG_D_LEVEL_2, "%s", PARTITION_RULE);
    for (const KHD_PARTITION &partition : design.get_partitions())
    {
        const CATEGORIES &c = table[partition.get_vlnv().get_name()];
        // The strings returned by summary() are temporaries that live until the end of the call,
        // so their c_str() must not be kept beyond it. The width in %-20s only pads; a longer name
        // is printed whole and shifts the columns.
        khd_print_debug(MSG_D_LEVEL_2, "    Partition %-20s %-12s: %4d nodes (%-4.1f%% of design) %s",
                        partition.get_vlnv().get_name().c_str(), is_preserved(partition) ? "(preserved)" : "",
                        count_of(c, "all"), percent_of(count_of(c, "all"), total), summary(c).c_str());
    }
    khd_print_debug(MSG_D_LEVEL_2, "%s", PARTITION_RULE);
    if (cfg_is_on("fit2_dump_dangling_port_info", false))
        dump_dangling_ports(design);
}
