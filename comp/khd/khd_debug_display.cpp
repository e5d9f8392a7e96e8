// Display names of atoms, terminals and partitions.
#include "instancetree/instancetree.h"
#include "khd_debug_display_sys.h"
#include "khd_design_sys.h"
#include "khd_partition_sys.h"
#include "netlistcore/netlistcore.h"

namespace KHD_DEBUG
{
// Falls back to the atom's own name when it carries no instance name, so out is assigned on both
// paths and its old content is replaced.
void get_display_name_for_atom(const CDB_ATOM_NODE *node, std::string &out)
{
    const HDB_INSTANCE_NAME *iname = node->get_instance_name();
    out = iname != nullptr ? iname->get_short_hpath() : node->get_name();
}

// A terminal is named by its atom's instance, up to the unit name's first NUL.
void get_display_name_for_oterm(const CDB_ATOM_OTERM *oterm, std::string &out)
{
    const CDB_ATOM_NODE *atom = oterm->get_atom();
    const HDB_INSTANCE_NAME *iname = atom->get_instance_name();
    const std::string unit = iname != nullptr ? iname->get_unit_name() : std::string(atom->get_name());
    // When the name holds no NUL, find returns npos and substr keeps the whole string; "ab\0cd"
    // becomes "ab".
    out = unit.substr(0, unit.find('\0'));
}

void get_partition_display_name_for_atom(KHD_DESIGN &design, const CDB_ATOM_NODE *node, std::string &out)
{
    const CDB_ATOM_NETLIST *netlist = node->get_parent_netlist();
    // The partition is looked up by the instance name of the netlist that holds the atom, not by
    // the atom's own name.
    const KHD_PARTITION *partition = design.get_partition(netlist->get_instance_name());
    out = partition->get_hpath();
}

void get_debug_info_on_oterm(KHD_DESIGN &design, const CDB_ATOM_OTERM *oterm, std::string &driver,
                             std::string &driver_partition, std::string &sink, std::string &sink_partition,
                             std::string &sink_source)
{
    get_display_name_for_oterm(oterm, driver);
    get_partition_display_name_for_atom(design, oterm->get_atom(), driver_partition);
    const CDB_ATOM_ITERM *chosen = oterm->get_first_fanout(CDB_TRAVERSE::FLATTEN);
    if (chosen == nullptr)
    {
        // Reached when the flattened walk finds no fanout. The first terminal over all levels that
        // differs from the first local one is taken: with A local and A, B over all levels, B is
        // chosen; with A alone, none is.
        const CDB_ATOM_ITERM *first_local = oterm->get_first_fanout(CDB_TRAVERSE::LOCAL);
        for (const CDB_ATOM_ITERM *t : oterm->fanout(CDB_TRAVERSE::ALL_LEVELS))
        {
            if (t != first_local)
            {
                chosen = t;
                break;
            }
        }
    }
    if (chosen == nullptr)
    {
        // The strings belong to the caller and may hold an earlier result, so they are emptied;
        // driver and driver_partition stay filled.
        sink.clear();
        sink_partition.clear();
        sink_source.clear();
        return;
    }
    get_display_name_for_atom(chosen->get_atom(), sink);
    get_partition_display_name_for_atom(design, chosen->get_atom(), sink_partition);
    // A sink without a driver in its own netlist has no source to name.
    const CDB_ATOM_OTERM *source = chosen->get_source(CDB_TRAVERSE::LOCAL);
    if (source == nullptr)
        sink_source.clear();
    else
        get_display_name_for_oterm(source, sink_source);
}
} // namespace KHD_DEBUG
