// Checks of how the partition netlists hang together at a load: every child
// netlist under its black box, no partition without atoms, no wire looping
// through boundaries, no dangling boundary port and no bidirectional port
// split over a boundary.
#include "khd_check_netlist.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

#include "atomutils/atomutils.h"
#include "instancetree/instancetree.h"
#include "khd_database.h"
#include "khd_database_impl.h"
#include "khd_debug_sys.h"
#include "khd_design_sys.h"
#include "khd_msg.h"
#include "khd_partition_sys.h"
#include "netlistcore/netlistcore.h"
#include "runtimeinfo/runtimeinfo.h"
#include "switchreader/switchreader.h"

namespace
{
// Answers whether the partition netlists of a design fit together, following terminals across
// black-box boundaries. Checks that need lists of atoms take them from an optional shared scope:
// the first to ask fills it with one walk of the hierarchy, and later ones for the same top
// netlist reuse it. Without a scope, or for another top netlist, a check makes its own list.
// Findings go out through khd_post_finding, which can lower them to warnings;
// check_for_dangling_ports then answers true, while the loopback, empty-partition and
// bidirectional checks still answer false.
constexpr MSG_D_LEVEL k_level = MSG_D_LEVEL_2;

std::string terminal_path(const HDB_INSTANCE_NAME *iname, const CDB_ATOM_NODE &atom)
{
    return iname != nullptr ? iname->get_short_hpath() : atom.get_hpath();
}

// The black box whose child netlist this is, or null for the top netlist.
std::string parent_label(const CDB_ATOM_NETLIST &netlist)
{
    // A netlist under no black box passes null on, which khd_netlist_label turns into "|".
    const CDB_ATOM_BLACKBOX *box = netlist.get_blackbox();
    return khd_netlist_label(box != nullptr ? box->get_parent_netlist() : nullptr);
}

std::string child_label(const CDB_ATOM_BLACKBOX &box)
{
    return khd_netlist_label(box.get_child_netlist());
}

// What one netlist's boundary rules share while they walk it.
struct BOUNDARY_WALK
{
    std::string label;
    std::string parent;
    // The three counters are references to the caller's, so the walks of all netlists in one check
    // add to the same totals.
    int &unmapped;
    int &undriven;
    int &ignored;
    bool tolerant;
    KHD_SNAPSHOT snapshot;
    bool trace;
};

// A black-box input or the input of an output port must have its partner on
// the other side of the boundary.
bool check_boundary_iterm_mapping(const CDB_ATOM_NODE &atom, const CDB_ATOM_ITERM &iterm, BOUNDARY_WALK &walk,
                                  int &mappings)
{
    const CDB_ATOM_BLACKBOX *box = atom.as_blackbox();
    // Inputs of an atom that is neither a black box nor an output have no partner to look for and
    // pass uncounted.
    if (box == nullptr && !atom.is_output())
        return true;
    const CDB_ATOM_OTERM *equivalent = cdb_hier_get_equivalent_oterm(&iterm);
    if (equivalent != nullptr)
    {
        // Counted for check_boundary_atom, which limits how many partners a port may have.
        ++mappings;
        // A partner without loads is counted as ignored but is no failure: the signal crosses the
        // boundary and goes nowhere from there.
        if (equivalent->begin_raw_iterm_fanout() == equivalent->end_raw_iterm_fanout())
        {
            ++walk.ignored;
            if (walk.trace)
            {
                const std::string label =
                    box != nullptr ? atom.get_hpath() + "|" + box->get_port_name(&iterm) : atom.get_hpath();
                khd_print_debug(k_level, "%s %s is mapped but is ignored; flattened traversals will ignore",
                                box != nullptr ? "Blackbox input" : "Output boundary port", label.c_str());
            }
        }
        if (walk.trace)
        {
            const CDB_ATOM_NODE &other = *equivalent->get_atom();
            khd_print_debug(k_level, "   Mapped iterm %s[%d]", iterm.get_port_symbol().cname(), iterm.get_index());
            khd_print_debug(k_level, "      to %s %s|%s[%d] on netlist \"%s\" (equiv_oterm name: %s)",
                            cdb_atom_type_debug_string(other.get_atom_type()).c_str(), other.get_hpath().c_str(),
                            equivalent->get_port_symbol().cname(), equivalent->get_index(),
                            khd_netlist_label(other.get_parent_netlist()).c_str(),
                            terminal_path(equivalent->get_instance_name(), other).c_str());
        }
        return true;
    }
    ++walk.unmapped;
    // A tolerated walk answers true for what it finds: its findings are
    // warnings then, as an undriven port's are.
    if (box != nullptr)
        khd_post_finding(new_EKHD_INPUT_IGNORED_BY_BLOCK(walk.label, box->get_port_name(&iterm), child_label(*box)),
                         walk.tolerant);
    else
        khd_post_finding(
            new_EKHD_OUTPUT_IGNORED_BY_PARENT_PARTITION(walk.label, khd_port_unit_name(atom), walk.parent),
            walk.tolerant);
    // False even when the finding was posted as a warning; check_for_dangling_ports is where a
    // tolerated failure becomes true.
    return false;
}

// A black-box output or the output of an input port must be driven on the
// other side of the boundary; before placement an undriven one only warns.
bool check_boundary_oterm_mapping(const CDB_ATOM_NODE &atom, const CDB_ATOM_OTERM &oterm, BOUNDARY_WALK &walk,
                                  int &mappings)
{
    const CDB_ATOM_BLACKBOX *box = atom.as_blackbox();
    if (box == nullptr)
    {
        if (!atom.is_input())
            return true;
        // Only atoms that answer true to is_input get here, so this leaves out the ports that are
        // bidirectional as well.
        if (atom.is_bidir())
        {
            if (walk.trace)
                khd_print_debug(k_level, "Skipping dangling input checks for bidir BP %s",
                                terminal_path(oterm.get_instance_name(), atom).c_str());
            return true;
        }
    }
    // The comparison includes PLANNED itself, so a netlist at that snapshot still counts as early.
    const bool early = walk.snapshot <= KHD_SNAPSHOT(KHD_SNAPSHOT::PLANNED);
    const CDB_ATOM_ITERM *equivalent = cdb_hier_get_equivalent_iterm(&oterm);
    // A partner that exists but is not connected is no mapping; it falls through to the undriven
    // case below.
    if (equivalent != nullptr && equivalent->is_connected())
    {
        ++mappings;
        if (walk.trace)
        {
            const CDB_ATOM_NODE &other = *equivalent->get_atom();
            khd_print_debug(k_level, "   Mapped oterm %s[%d] (%s) on netlist \"%s\"", oterm.get_port_symbol().cname(),
                            oterm.get_index(), terminal_path(oterm.get_instance_name(), atom).c_str(),
                            walk.label.c_str());
            khd_print_debug(k_level, "      to equiv_iterm %s %s|%s[%d] on netlist \"%s\"",
                            cdb_atom_type_debug_string(other.get_atom_type()).c_str(), other.get_hpath().c_str(),
                            equivalent->get_port_symbol().cname(), equivalent->get_index(),
                            khd_netlist_label(other.get_parent_netlist()).c_str());
        }
        return true;
    }
    bool as_warning = walk.tolerant;
    // Two failures part here. With a partner that is not connected the terminal is undriven, and
    // up to PLANNED that is only a warning. With no partner it is unmapped, and the snapshot makes
    // no difference: only a tolerant walk lowers it to a warning.
    if (equivalent != nullptr)
    {
        ++walk.undriven;
        as_warning = as_warning || early;
    }
    else
    {
        ++walk.unmapped;
    }
    if (box != nullptr)
        khd_post_finding(new_EKHD_FAILURE_TO_DRIVE_OUTPUT_FROM_BLOCK(walk.label, box->get_port_name(&oterm),
                                                                     child_label(*box)),
                         as_warning);
    else
        khd_post_finding(new_EKHD_FAILURE_TO_DRIVE_INPUT_FROM_PARENT_PARTITION(walk.label, khd_port_unit_name(atom),
                                                                               walk.parent),
                         as_warning);
    // An unconnected partner at PLANNED gives true although the warning was posted; at a later
    // snapshot it gives false. A missing partner gives false at any snapshot.
    return equivalent != nullptr && early;
}

// The rules of one atom of the netlist; true when they pass.
bool check_boundary_atom(const CDB_ATOM_NODE &atom, BOUNDARY_WALK &walk)
{
    const bool port = atom.is_boundary_port();
    if (walk.trace)
        khd_print_debug(k_level, "Mappings for %s %s on netlist \"%s\":", port ? "boundary port" : "blackbox",
                        atom.get_hpath().c_str(), walk.label.c_str());
    bool ok = true;
    int mappings = 0;
    // The call stands before && ok, so each terminal is checked and counted even after one has
    // failed.
    for (const CDB_ATOM_ITERM *iterm : atom.iterms())
        ok = check_boundary_iterm_mapping(atom, *iterm, walk, mappings) && ok;
    for (const CDB_ATOM_OTERM *oterm : atom.oterms())
        ok = check_boundary_oterm_mapping(atom, *oterm, walk, mappings) && ok;
    if (port)
    {
        // A port can have one partner for its input and one for its output, so more than two means
        // a broken hierarchy. A black box may have many terminals, which is why the limit is for
        // ports only.
        if (mappings > 2)
            MSG_INTERNAL_ERROR::report("num_mappings_for_atom <= 2", "KHD", __FILE__, __LINE__);
        if (mappings == 0)
            ++walk.unmapped;
    }
    return ok;
}

// The partition's netlist hangs under a black box of its parent's netlist.
bool partition_is_linked(const KHD_PARTITION &partition)
{
    // A partition without a parent, or without a netlist, has nothing to link and passes.
    if (!partition.has_parent() || !partition.has_netlist())
        return true;
    const CDB_ATOM_BLACKBOX *box = partition.get_netlist().get_blackbox();
    const KHD_PARTITION &parent = *partition.get_parent();
    // The tests run from left to right, so the parent's netlist is fetched only once it is known
    // to exist. A partition whose parent has no netlist counts as not linked.
    return box != nullptr && parent.has_netlist() && box->get_parent_netlist() == &parent.get_netlist();
}

// Some terminal reached from the fan-out across boundaries sits on a black
// box whose partner inside the child is a bidirectional port.
bool loads_reach_child_bidir(const CDB_ATOM_OTERM &start)
{
    std::vector<const CDB_ATOM_OTERM *> pending{&start};
    // An output already queued is not queued again, so a wire that loops through boundaries cannot
    // keep the search going forever.
    std::unordered_set<const CDB_ATOM_OTERM *> seen{&start};
    while (!pending.empty())
    {
        const CDB_ATOM_OTERM *oterm = pending.back();
        pending.pop_back();
        for (const CDB_ATOM_ITERM *load : oterm->raw_fanout())
        {
            // A load with no partner across a boundary is an end of the search and decides nothing
            // by itself.
            const CDB_ATOM_OTERM *beyond = cdb_hier_get_equivalent_oterm(load);
            if (beyond == nullptr)
                continue;
            const CDB_ATOM_NODE &inner = *beyond->get_atom();
            // The load must sit on a black box, so that the crossing goes down into a child. A
            // crossing from an output port up to the parent, or into a port that is not
            // bidirectional, only extends the search.
            if (load->get_atom()->is_blackbox() && inner.is_boundary_port() && inner.is_bidir())
                return true;
            if (seen.insert(beyond).second)
                pending.push_back(beyond);
        }
    }
    return false;
}
} // namespace

// A null netlist, one without an instance name and an empty path all give "|", so callers need no
// null test of their own.
std::string khd_netlist_label(const CDB_ATOM_NETLIST *netlist)
{
    const HDB_INSTANCE_NAME *iname = netlist != nullptr ? netlist->get_instance_name() : nullptr;
    const std::string path = iname != nullptr ? iname->get_short_hpath() : std::string();
    return path.empty() ? std::string("|") : path;
}

std::string khd_port_unit_name(const CDB_ATOM_NODE &port)
{
    const HDB_INSTANCE_NAME *iname = port.get_instance_name();
    if (iname == nullptr)
        return std::string(port.get_name());
    // The unit name is preferred, and the plain name serves when the unit name is empty.
    // is_emif_port tests its prefix against this result.
    return iname->get_unit_name().empty() ? iname->get_name() : iname->get_unit_name();
}

void khd_post_finding(MSG_POST *msg, bool as_warning)
{
    // The type has to be changed before the post. With the flag off, the message keeps the type it
    // was made with.
    if (as_warning)
        msg->set_type(MSG_POST_TYPE_WARNING);
    khd_post_and_delete(msg);
}

bool is_emif_port(const CDB_ATOM_NODE &atom)
{
    // rfind from position 0 can match at the start only, so "emif_port_3" counts and
    // "my_emif_port_3" does not.
    return atom.is_boundary_port() && khd_port_unit_name(atom).rfind("emif_port_", 0) == 0;
}

bool KHD_DATABASE_UTILS::IMPL::check_netlists_linked(const KHD_DESIGN &design)
{
    if (!design.get_top_partition().has_netlist())
        return true;
    bool partitions_linked = true;
    for (const KHD_PARTITION &partition : design.get_partitions())
    {
        if (!partition_is_linked(partition))
        {
            khd_print_debug(k_level, "!!! Partition %s netlist was not linked properly to a blackbox!",
                            partition.get_partition_name().c_str());
            partitions_linked = false;
            break;
        }
    }
    // The second pass runs even if the first failed, as it looks the other way: each partition may
    // hang under its black box while some other black box has no child netlist.
    bool boxes_linked = true;
    for (const KHD_PARTITION &partition : design.get_partitions())
    {
        if (!partition.has_netlist())
            continue;
        for (const CDB_ATOM_NODE *node : partition.get_netlist().blackboxes())
        {
            const CDB_ATOM_BLACKBOX *box = node->as_blackbox();
            if (box == nullptr)
                MSG_INTERNAL_ERROR::report("box", "KHD", __FILE__, __LINE__);
            if (box->get_child_netlist() == nullptr)
            {
                khd_print_debug(k_level, "!!! Blackbox %s not linked properly to a sub-netlist!",
                                box->get_hpath().c_str());
                boxes_linked = false;
                break;
            }
        }
        // The break above leaves only the inner loop; this one ends the walk over the partitions.
        if (!boxes_linked)
            break;
    }
    return partitions_linked && boxes_linked;
}

// What is tested is an empty netlist, one without atoms; a partition that has no netlist at all is
// skipped. The walk stops at the first finding and answers false even when suppress made the
// message a warning.
bool KHD_DATABASE_UTILS::IMPL::check_partitions_have_ports(const KHD_DESIGN &design, bool suppress)
{
    for (const KHD_PARTITION &partition : design.get_top_partition().sub_tree())
    {
        if (!partition.has_netlist() || !partition.get_netlist().empty())
            continue;
        const std::string name = partition.get_partition_name();
        const HDB_INSTANCE_NAME *iname = partition.get_instance_name();
        const std::string path = iname != nullptr ? iname->get_short_hpath() : partition.get_hpath();
        khd_print_debug(k_level, "Partition \"%s\" associated with instance \"%s\" does not have any ports.",
                        name.c_str(), path.c_str());
        khd_post_finding(new_EKHD_PARTITION_WITHOUT_PORTS(name, path), suppress);
        return false;
    }
    return true;
}

// The lists do not exclude each other: a boundary port that is both an output and bidirectional
// belongs to two of them.
bool KHD_DATABASE_UTILS::IMPL::belongs_to(CHECKED_LIST list, const CDB_ATOM_NODE &atom)
{
    switch (list)
    {
    case CHECKED_LIST::OUTPUT_PORTS:
        return atom.is_boundary_port() && atom.is_output();
    case CHECKED_LIST::BIDIR_PORTS:
        return atom.is_boundary_port() && atom.is_bidir();
    case CHECKED_LIST::PLACED:
        // The location, read in place, before the trait look-up of the
        // co-placed mark (a call, and a name made, for every register).
        return atom.get_location_index() != -1 && atom.get_location_element() != 0 &&
               !CUT_ATOM_UTIL::is_coplaced_reg(&atom);
    case CHECKED_LIST::TERMINATIONS:
        return atom.is_termination_block() || atom.is_termination_logic();
    }
    return false;
}

// The returned reference leads either into the scope or to own, so both have to outlive its use.
// own is filled only when the scope gives no list for this top netlist.
const std::vector<const CDB_ATOM_NODE *> &KHD_DATABASE_UTILS::IMPL::checked_list(
    CHECKED_ATOMS_SCOPE *scope, const CDB_ATOM_NETLIST &top, CHECKED_LIST list, std::vector<const CDB_ATOM_NODE *> &own)
{
    if (const CHECKED_ATOMS *checked = checked_atoms(scope, top))
    {
        switch (list)
        {
        case CHECKED_LIST::OUTPUT_PORTS:
            return checked->output_ports;
        case CHECKED_LIST::BIDIR_PORTS:
            return checked->bidir_ports;
        case CHECKED_LIST::PLACED:
            return checked->placed;
        case CHECKED_LIST::TERMINATIONS:
            return checked->terminations;
        }
    }
    // Ports at every level; placed and termination atoms as flattened.
    const bool ports = list == CHECKED_LIST::OUTPUT_PORTS || list == CHECKED_LIST::BIDIR_PORTS;
    own = select_atoms(top.node_runs(ports ? CDB_TRAVERSE::ALL_LEVELS : CDB_TRAVERSE::FLATTEN),
                       [list](const CDB_ATOM_NODE &atom) { return belongs_to(list, atom); });
    return own;
}

const std::vector<const CDB_ATOM_NODE *> &KHD_DATABASE_UTILS::IMPL::port_map_senders(
    CHECKED_ATOMS_SCOPE *scope, const CDB_ATOM_NETLIST &top, std::vector<const CDB_ATOM_NODE *> &own)
{
    const CHECKED_ATOMS *checked = checked_atoms(scope, top);
    // A scope filled without senders has an empty list that says nothing about the netlist, so a
    // walk of its own is made then.
    if (checked != nullptr && checked->with_senders)
        return checked->senders;
    own = select_atoms_inline(top.node_runs(CDB_TRAVERSE::FLATTEN),
                              [](const CDB_ATOM_NODE &atom) { return is_port_map_sender(atom); });
    return own;
}

// Fills the scope on its first use and not again, so the top netlist and the choice of senders of
// that first call are fixed from then on. The result points into the scope. Null, for no scope or
// one filled for another top netlist, tells the caller to walk for itself.
const KHD_DATABASE_UTILS::IMPL::CHECKED_ATOMS *KHD_DATABASE_UTILS::IMPL::checked_atoms(CHECKED_ATOMS_SCOPE *scope,
                                                                                    const CDB_ATOM_NETLIST &top)
{
    if (scope == nullptr)
        return nullptr;
    if (scope->m_atoms.has_value())
        return scope->m_atoms->top == &top ? &*scope->m_atoms : nullptr;
    CHECKED_ATOMS &found = scope->m_atoms.emplace(CHECKED_ATOMS{});
    found.top = &top;
    found.with_senders = scope->m_with_senders;
    // Every level in one walk (the black box before its contents, as the
    // flattened walk leaves out a black box whose child netlist has atoms),
    // sorted into the lists in pieces beside each other, the pieces joined
    // in order into lists made at their size.
    struct RUN
    {
        std::vector<const CDB_ATOM_NODE *> output_ports;
        std::vector<const CDB_ATOM_NODE *> bidir_ports;
        std::vector<const CDB_ATOM_NODE *> placed;
        std::vector<const CDB_ATOM_NODE *> terminations;
        std::vector<const CDB_ATOM_NODE *> senders;
        std::vector<const CDB_ATOM_NODE *> ports_and_boxes;
        std::vector<const CDB_ATOM_NETLIST *> children;
    };
    std::vector<RUN> found_in(64);
    const bool with_senders = found.with_senders;
    // Each piece writes only to the RUN of its own index, so pieces that run at the same time
    // share no list and need no lock. There must not be more pieces than entries in found_in.
    const size_t runs = visit_atom_pieces_inline(
        top.node_runs(CDB_TRAVERSE::ALL_LEVELS), [&found_in, with_senders](size_t run, const CDB_ATOM_NODE &atom) {
            RUN &out = found_in[run];
            // Ports and black boxes are wanted at every level, but placed, termination and sender
            // atoms only as a flattened walk would give them. A black box whose child has atoms is
            // replaced by its contents there and so stays out of those lists; one with an empty
            // child is kept.
            bool flattened = true;
            if (atom.is_boundary_port())
            {
                out.ports_and_boxes.push_back(&atom);
                if (belongs_to(CHECKED_LIST::OUTPUT_PORTS, atom))
                    out.output_ports.push_back(&atom);
                if (belongs_to(CHECKED_LIST::BIDIR_PORTS, atom))
                    out.bidir_ports.push_back(&atom);
            }
            else if (atom.is_blackbox())
            {
                out.ports_and_boxes.push_back(&atom);
                const CDB_ATOM_BLACKBOX *box = atom.as_blackbox();
                const CDB_ATOM_NETLIST *child = box != nullptr ? box->get_child_netlist() : nullptr;
                if (child != nullptr && !child->empty())
                {
                    flattened = false;
                    out.children.push_back(child);
                }
            }
            if (!flattened)
                return;
            if (belongs_to(CHECKED_LIST::PLACED, atom))
                out.placed.push_back(&atom);
            if (belongs_to(CHECKED_LIST::TERMINATIONS, atom))
                out.terminations.push_back(&atom);
            if (with_senders && is_port_map_sender(atom))
                out.senders.push_back(&atom);
        });
    // Drops the entries beyond the number of pieces. Joining the rest by index gives the same
    // order on each run, whichever piece finished first.
    found_in.resize(runs);
    size_t placed = 0;
    for (const RUN &run : found_in)
        placed += run.placed.size();
    found.placed.reserve(placed);
    std::unordered_set<const CDB_ATOM_NETLIST *> children;
    for (RUN &run : found_in)
    {
        found.output_ports.insert(found.output_ports.end(), run.output_ports.begin(), run.output_ports.end());
        found.bidir_ports.insert(found.bidir_ports.end(), run.bidir_ports.begin(), run.bidir_ports.end());
        found.placed.insert(found.placed.end(), run.placed.begin(), run.placed.end());
        found.terminations.insert(found.terminations.end(), run.terminations.begin(), run.terminations.end());
        found.senders.insert(found.senders.end(), run.senders.begin(), run.senders.end());
        // Keyed by the netlist an atom is in, so check_hierarchical_connections can take one
        // netlist's atoms without another walk.
        for (const CDB_ATOM_NODE *atom : run.ports_and_boxes)
            found.ports_and_boxes[atom->get_parent_netlist()].push_back(atom);
        // A child that hangs under two black boxes is walked twice, which would put its ports and
        // boxes in the map twice; the second insert fails and clears the flag. The insert stands
        // before && so that it is made for each child.
        for (const CDB_ATOM_NETLIST *child : run.children)
            found.by_netlist = children.insert(child).second && found.by_netlist;
    }
    // Only the map is given up here. The cleared flag sends check_hierarchical_connections to
    // local walks, while the other lists stay in use.
    if (!found.by_netlist)
        found.ports_and_boxes.clear();
    return &found;
}

// Goes from an input to its source within the netlist, then to that source's partner input across
// the boundary, until a source or a partner is missing. Meeting any earlier input again is a loop,
// even if it does not lead back to the start: the inputs A, B, C, B are caught at the second B.
bool is_free_of_wire_loop(const CDB_ATOM_ITERM *iterm)
{
    std::unordered_set<const CDB_ATOM_ITERM *> visited{iterm};
    std::vector<const CDB_ATOM_OTERM *> path;
    for (const CDB_ATOM_ITERM *current = iterm; current != nullptr;)
    {
        const CDB_ATOM_OTERM *source = current->get_source(CDB_TRAVERSE::LOCAL);
        if (source == nullptr)
            return true;
        const CDB_ATOM_ITERM *next = cdb_hier_get_equivalent_iterm(source);
        if (next != nullptr && visited.count(next) != 0)
        {
            khd_print_debug(k_level, "A wireloop is detected going through these ports in this order:");
            for (const CDB_ATOM_OTERM *passed : path)
            {
                if (passed->get_instance_name() != nullptr)
                    khd_print_debug(k_level, " .. oterm: %s", passed->get_instance_name()->get_short_hpath().c_str());
                else
                    khd_print_debug(k_level, " .. atom: %s", passed->get_atom()->get_hpath().c_str());
            }
            return false;
        }
        // On the last step next is null; it goes into the set without effect, as the loop then
        // ends.
        visited.insert(next);
        path.push_back(source);
        current = next;
    }
    return true;
}

bool KHD_DATABASE_UTILS::IMPL::check_for_wire_loopbacks(const KHD_PARTITION &top, bool suppress,
                                                        CHECKED_ATOMS_SCOPE *checked)
{
    if (!top.has_netlist())
        return true;
    std::vector<const CDB_ATOM_NODE *> own;
    const std::vector<const CDB_ATOM_NODE *> &outputs =
        checked_list(checked, top.get_netlist(), CHECKED_LIST::OUTPUT_PORTS, own);
    for (const CDB_ATOM_NODE *atom : outputs)
    {
        const CDB_ATOM_ITERM *iterm = atom->as_boundary_port()->get_inner_iterm();
        if (iterm == nullptr)
            MSG_INTERNAL_ERROR::report("output_bp_iterm", "KHD", __FILE__, __LINE__);
        const bool free = is_free_of_wire_loop(iterm);
        const CDB_ATOM_OTERM *source = iterm->get_source(CDB_TRAVERSE::LOCAL);
        // A loop met on the way is not enough: it is posted only for a port whose own source in
        // the same netlist is a boundary port too. An output that merely leads into a loop through
        // other atoms is passed over. The answer is false even when suppress lowers the message.
        if (!free && source != nullptr && source->get_atom()->is_boundary_port())
        {
            khd_post_finding(new_EKHD_PARTITION_HAS_WIRE_LOOPBACK(atom->get_hpath(),
                                                                  khd_netlist_label(atom->get_parent_netlist()),
                                                                  source->get_atom()->get_hpath()),
                             suppress);
            return false;
        }
    }
    return true;
}

bool check_hierarchical_connections(const CDB_ATOM_NETLIST &netlist, int &unmapped, int &undriven, int &ignored,
                                    bool tolerant, KHD_SNAPSHOT snapshot, KHD_CHECKED_ATOMS_SCOPE *scope)
{
    if (netlist.get_instance_name() == nullptr)
        return true;
    if (cfg_is_on("cdb_limit_to_local_traversal", false))
    {
        khd_print_debug(k_level, "Skipping dangling port check because cdb_limit_to_local_traversal INI is on.");
        return true;
    }
    const bool trace = khd_debug_high_enabled();
    // A child netlist is walked where its black box stands, before the rest
    // of its parent's atoms; the stack keeps the walk off the call stack.
    struct FRAME
    {
        const CDB_ATOM_NETLIST *netlist;
        std::vector<const CDB_ATOM_NODE *> atoms;
        size_t next;
        BOUNDARY_WALK walk;
    };
    // Only ports and black boxes have boundaries to check: the other atoms
    // are left out beforehand, beside each other.
    const KHD_DATABASE_UTILS::IMPL::CHECKED_ATOMS *checked = KHD_DATABASE_UTILS::IMPL::checked_atoms(scope, netlist);
    // A map that cannot be relied on per netlist is treated like no scope, and each netlist's
    // atoms are picked by a local walk when its frame is made.
    if (checked != nullptr && !checked->by_netlist)
        checked = nullptr;
    const auto own_ports_and_boxes = [checked](const CDB_ATOM_NETLIST &nl) {
        if (checked == nullptr)
            return KHD_DATABASE_UTILS::IMPL::select_atoms(nl.node_runs(CDB_TRAVERSE::LOCAL), [](const CDB_ATOM_NODE &atom) {
                return atom.is_boundary_port() || atom.is_blackbox();
            });
        const auto it = checked->ports_and_boxes.find(&nl);
        // A netlist that is missing from the map has no ports or black boxes and gets an empty
        // list, so its frame is popped at once.
        return it == checked->ports_and_boxes.end() ? std::vector<const CDB_ATOM_NODE *>() : it->second;
    };
    const auto frame_of = [&](const CDB_ATOM_NETLIST &nl) {
        return FRAME{&nl,
                     own_ports_and_boxes(nl),
                     0,
                     {khd_netlist_label(&nl), parent_label(nl), unmapped, undriven, ignored, tolerant, snapshot, trace}};
    };
    bool ok = true;
    std::vector<FRAME> stack;
    stack.push_back(frame_of(netlist));
    while (!stack.empty())
    {
        FRAME &frame = stack.back();
        if (frame.next == frame.atoms.size())
        {
            stack.pop_back();
            continue;
        }
        // The index moves on before the atom is handled, so the parent continues with its next
        // atom once the child's frame has been popped.
        const CDB_ATOM_NODE &atom = *frame.atoms[frame.next++];
        // The ports of a netlist under no black box have no other side to be compared with. Its
        // black boxes are still checked.
        const bool top = frame.netlist->get_blackbox() == nullptr;
        if (atom.is_boundary_port())
        {
            if (top)
                continue;
            if (is_emif_port(atom))
            {
                if (trace)
                    khd_print_debug(k_level, "Skipping dangling port check for EMIF port \"%s\"",
                                    atom.get_hpath().c_str());
                continue;
            }
        }
        else if (!atom.is_blackbox())
        {
            continue;
        }
        // A black box is checked from the parent's side here, and the ports inside its child from
        // theirs when the child's frame is walked.
        ok = check_boundary_atom(atom, frame.walk) && ok;
        const CDB_ATOM_BLACKBOX *box = atom.as_blackbox();
        // The push can move the frames in memory, so frame must not be used after it. The atom
        // belongs to the netlist and is not affected. A child netlist without an instance name is
        // not walked, as at the start of this function.
        if (box != nullptr && box->get_child_netlist() != nullptr &&
            box->get_child_netlist()->get_instance_name() != nullptr)
            stack.push_back(frame_of(*box->get_child_netlist()));
    }
    // The totals are the caller's counters, which this function adds to but does not reset.
    if (netlist.get_blackbox() == nullptr)
        khd_print_debug(k_level,
                        "check_hierarchical_connections found %d unmapped (excluding IO/VIOs), %d undriven and %d "
                        "ignored ports",
                        unmapped, undriven, ignored);
    return ok;
}

bool KHD_DATABASE_UTILS::IMPL::check_for_dangling_ports(const KHD_DESIGN &design, const CDB_CHIP_DB_ENTRY *chip,
                                                        KHD_SNAPSHOT snapshot, bool suppress,
                                                        CHECKED_ATOMS_SCOPE *checked)
{
    const KHD_PARTITION &top = design.get_top_partition();
    if (chip == nullptr || !top.has_netlist())
        return true;
    GEN_PROFILER profile("KHD", "KHD_DATABASE_UTILS::IMPL::check_for_dangling_ports", "Databases");
    const bool tolerant = cfg_is_on("khd_disable_dangling_port_checks", false) || suppress;
    for (const KHD_PARTITION &partition : design.get_partitions())
    {
        // A single partition with more than one state ends the check for the whole design, before
        // anything is counted or posted.
        if (partition.get_state_count() > 1)
            return true;
    }
    int unmapped = 0;
    int undriven = 0;
    int ignored = 0;
    const bool ok =
        check_hierarchical_connections(top.get_netlist(), unmapped, undriven, ignored, tolerant, snapshot, checked);
    if (!ok && tolerant)
    {
        khd_print_debug(k_level, "check_for_dangling_ports failed, but we're suppressing errors");
        return true;
    }
    return ok;
}

bool check_no_split_partition_bidirs(const KHD_DESIGN &design, bool errors_as_warnings,
                                     KHD_CHECKED_ATOMS_SCOPE *checked)
{
    const KHD_PARTITION &top = design.get_top_partition();
    if (!top.has_netlist())
    {
        khd_print_debug(k_level, "No netlist available; exiting check_no_split_partition_bidirs");
        return true;
    }
    std::vector<const CDB_ATOM_NODE *> own;
    const std::vector<const CDB_ATOM_NODE *> &bidirs = KHD_DATABASE_UTILS::IMPL::checked_list(
        checked, top.get_netlist(), KHD_DATABASE_UTILS::IMPL::CHECKED_LIST::BIDIR_PORTS, own);
    for (const CDB_ATOM_NODE *node : bidirs)
    {
        const CDB_ATOM_BOUNDARY_PORT &port = *node->as_boundary_port();
        const std::string path = port.get_hpath();
        const CDB_ATOM_OTERM *oterm = port.get_inner_oterm();
        const CDB_ATOM_ITERM *iterm = port.get_inner_iterm();
        if (oterm == nullptr)
            MSG_INTERNAL_ERROR::report_varg("KHD", __FILE__, __LINE__, "The boundary port '%s' does not have an oterm",
                                            path.c_str());
        if (iterm == nullptr)
            MSG_INTERNAL_ERROR::report_varg("KHD", __FILE__, __LINE__, "The boundary port '%s' does not have an iterm",
                                            path.c_str());
        // A port without loads, or without a driver on its input, does not have two sides that
        // could be split, so it is skipped.
        if (!oterm->has_fanout(CDB_TRAVERSE::FLATTEN) || !iterm->is_connected() || iterm->get_raw_source() == nullptr)
            continue;
        const bool driver_side = iterm->get_raw_source()->get_atom()->is_blackbox();
        const bool load_side = loads_reach_child_bidir(*oterm);
        // Driver and loads have to agree on whether they go down into a child. A driver on a black
        // box with loads that reach a child's bidirectional port gives true and true and passes,
        // as does false and false. A driver on a black box with loads that reach no such port
        // gives true and false, a split.
        if (driver_side != load_side)
        {
            khd_post_finding(new_EKHD_BIDIR_LOGIC_STRADDLES_PARTITION_BOUNDARY(path), errors_as_warnings);
            // Only the first split port is posted. errors_as_warnings changes the type of the
            // message, not the answer.
            return false;
        }
    }
    return true;
}
