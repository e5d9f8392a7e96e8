// What reconfigurable (PR) and reserved-core partitions may hold: no
// periphery atoms; unused input ports, POWER_UP_LEVEL on their registers and
// unconstrained global clocks at their boundary are warned about.
#include <set>
#include <string>
#include <vector>

#include "atomutils/atomutils.h"
#include "instancetree/instancetree.h"
#include "khd_check_pr_rules_sys.h"
#include "khd_design_sys.h"
#include "khd_design_utils.h"
#include "khd_msg.h"
#include "khd_partition_sys.h"
#include "khd_utils_sys.h"
#include "kpr_assignments.h"
#include "kpr_checks.h"
#include "netlistcore/netlistcore.h"

namespace
{
constexpr int MAX_LISTED = 10;
constexpr int OPT_POWER_UP_LEVEL = 421;
constexpr int OPT_CLOCK_REGION = 1142;

// The terminal an input continues from on the other side of a boundary the
// driver stands for (a black box or a port of another netlist), or null.
CDB_ATOM_ITERM *across_boundary(const CDB_ATOM_OTERM *source)
{
    const CDB_ATOM_NODE *atom = source->get_atom();
    if (!atom->is_blackbox() && !atom->is_boundary_port())
        return nullptr;
    return cdb_hier_get_equivalent_iterm(source);
}

// The partition's own input ports (their inner terminals) that feed global
// inputs of its netlist or of netlists below it, each once, in the order
// found. The walk back stops at a terminal without a counterpart and at one
// met before (a wire loop through boundaries).
std::vector<const CDB_ATOM_OTERM *> boundary_clock_ports(const CDB_ATOM_NETLIST &netlist)
{
    std::vector<const CDB_ATOM_OTERM *> ports;
    std::set<const CDB_ATOM_OTERM *> seen_ports;
    for (const CDB_ATOM_NODE *atom : netlist.cnodes(CDB_TRAVERSE::FLATTEN))
    {
        for (const CDB_ATOM_ITERM *input : atom->iterms())
        {
            if (!input->is_global())
                continue;
            std::set<const CDB_ATOM_ITERM *> visited;
            const CDB_ATOM_ITERM *t = input;
            while (t != nullptr && visited.insert(t).second)
            {
                const CDB_ATOM_OTERM *source = t->get_source(CDB_TRAVERSE::LOCAL);
                if (source == nullptr)
                    break;
                const CDB_ATOM_NODE *driver = source->get_atom();
                if (driver->is_boundary_port() && driver->get_parent_netlist() == &netlist)
                {
                    if (seen_ports.insert(source).second)
                        ports.push_back(source);
                    break;
                }
                t = across_boundary(source);
            }
        }
    }
    return ports;
}

// The signal's own name, or another name of the same signal under the same
// parent ("<name>~<suffix>", linked to its base name), carries a
// clock-region constraint.
bool has_clock_region_constraint(const HDB_INSTANCE_NAME &signal)
{
    if (HDB_OPTION::get_option(signal, OPT_CLOCK_REGION) != nullptr)
        return true;
    const HDB_INSTANCE_NAME *parent = signal.get_parent();
    if (parent == nullptr)
        return false;
    for (const HDB_INSTANCE_NAME *sibling : parent->get_children())
    {
        const std::optional<uint32_t> base = sibling->get_link(HDB_INSTANCE_NAME::LINK_KIND_BASE_NAME);
        if (sibling->get_namespace() == signal.get_namespace() && base && *base == signal.get_id() &&
            HDB_OPTION::get_option(*sibling, OPT_CLOCK_REGION) != nullptr)
            return true;
    }
    return false;
}
} // namespace

namespace KHD_CHECK_DESIGN
{
bool check_periphery_in_pr_partitions(const KHD_DESIGN &design, bool errors_as_warnings)
{
    std::set<std::string> partitions;
    int count = 0;
    std::vector<std::string> listed;
    for (const KHD_PARTITION &partition : design.get_partitions())
    {
        if (!partition.has_netlist() || !partition.is_root_recompilable_partition())
            continue;
        for (const CDB_ATOM_NODE *atom : partition.get_netlist().cnodes(CDB_TRAVERSE::LOCAL))
        {
            if (CUT_ATOM_UTIL::can_be_in_core(atom) || CUT_ATOM_UTIL::is_hierarchical(atom))
                continue;
            partitions.insert("\"" + partition.get_hpath() + "\"");
            if (++count <= MAX_LISTED)
                listed.push_back(atom->get_hpath());
        }
    }
    if (count == 0)
        return true;
    std::string joined;
    for (const std::string &p : partitions)
        joined += (joined.empty() ? "" : ", ") + p;
    MSG_E *error = new_EKHD_PR_PARTITION_WITH_PERIPHERY_ATOMS(joined, MAX_LISTED);
    for (const std::string &path : listed)
        error->add_msg(new_IKHD_PR_PARTITION_WITH_PERIPHERY_ATOMS_INAME_LIST(path));
    khd_post_error_and_delete(error, errors_as_warnings);
    return false;
}

void warn_on_dangling_pr_input_ports(const KHD_DESIGN &design)
{
    MSG_W *warning = nullptr;
    int listed = 0;
    bool elided = false;
    for (const KHD_PARTITION *partition : KHD_DESIGN_UTILS::get_pr_partitions(design))
    {
        if (!partition->has_netlist())
            continue;
        // The port query reads the partition's kind from the netlist's name
        // space; a netlist standing for no reconfigurable name space has no
        // reconfigurable ports to ask about.
        const CDB_ATOM_NETLIST &netlist = partition->get_netlist();
        const HDB_NAMESPACE *ns = netlist.get_namespace();
        if (ns == nullptr || ns->get_root() == nullptr ||
            !KPR::ASSIGNMENTS::is_root_recompilable_partition(*ns->get_root()))
            continue;
        for (const CDB_ATOM_BOUNDARY_PORT *port : KPR::CHECKS::get_dangling_pr_ports(netlist))
        {
            if (!port->is_input() || port->is_output())
                continue;
            if (warning == nullptr)
                warning = new_WKHD_DANGLING_PR_INPUT_PORT();
            const std::string path = port->get_hpath();
            const std::string name = partition->get_partition_name();
            khd_print_debug(MSG_D_LEVEL_2, "Dangling port %s on partition %s", path.c_str(), name.c_str());
            if (listed < MAX_LISTED)
            {
                warning->add_msg(new_IKHD_DANGLING_PR_INPUT_PORT_SUB(path, name));
                ++listed;
            }
            else if (!elided)
            {
                warning->add_msg(new_IKHD_STRING_MESSAGE("..."));
                elided = true;
            }
        }
    }
    if (warning != nullptr)
        khd_post_and_delete(warning);
}

bool warn_on_power_up_level_in_pr_partitions(const KHD_DESIGN &design)
{
    for (const KHD_PARTITION *partition : KHD_UTILS::get_non_cots_pr_partitions(design))
    {
        if (!partition->has_netlist())
            continue;
        for (const CDB_ATOM_NODE *atom : partition->get_netlist().cnodes(CDB_TRAVERSE::LOCAL))
        {
            const HDB_INSTANCE_NAME *iname = atom->get_instance_name();
            if (!atom->is_register() || iname == nullptr || HDB_OPTION::get_option(*iname, OPT_POWER_UP_LEVEL) == nullptr)
                continue;
            khd_post_error_and_delete(
                new_WKHD_POWER_UP_LEVEL_ASSIGNMENT_USED_IN_PR_PARTITION(atom->get_hpath(), partition->get_hpath()),
                true);
        }
    }
    return true;
}

void check_partition_boundary_clocks_constrained(const KHD_PARTITION &partition)
{
    if (!partition.has_netlist())
        return;
    for (const CDB_ATOM_OTERM *port : boundary_clock_ports(partition.get_netlist()))
    {
        if (!port->get_atom()->is_boundary_port())
            MSG_INTERNAL_ERROR::report("bp_oterm->get_my_node()->is_port()", "KHD", __FILE__, __LINE__);
        const CDB_ATOM_ITERM *outer = cdb_hier_get_equivalent_iterm(port);
        const CDB_ATOM_OTERM *driver = outer != nullptr ? outer->get_source(CDB_TRAVERSE::FLATTEN) : nullptr;
        if (driver == nullptr)
            continue;
        const HDB_INSTANCE_NAME *signal =
            driver->get_instance_name() != nullptr ? driver->get_instance_name() : driver->get_atom()->get_instance_name();
        if (signal != nullptr && has_clock_region_constraint(*signal))
            continue;
        const auto *blackbox = dynamic_cast<const CDB_ATOM_BLACKBOX *>(outer->get_atom());
        const std::string port_name = blackbox != nullptr ? blackbox->get_port_by_index(outer->get_index()) : "";
        khd_post_and_delete(new_WKHD_PARTITION_WITH_UNCONSTRAINED_CLOCK(driver->get_string_hpath(), port_name,
                                                                        partition.get_partition_name()));
    }
}
} // namespace KHD_CHECK_DESIGN
