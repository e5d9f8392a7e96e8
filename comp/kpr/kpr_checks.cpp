// Checks over the boundary ports of recompilable partitions: preserved wire
// LUTs, dangling, constant-driven and unregistered ports. The checks read a
// fitted netlist: every non-global port has its wire LUT inside the
// partition, and a netlist that breaks this is an internal error.
#include "kpr_checks.h"

#include <unordered_set>

#include "atomutils/atomutils.h"
#include "instancetree/instancetree.h"
#include "kpr_assignments.h"
#include "kpr_atom_text.h"
#include "kpr_msg.h"
#include "kpr_port_checks.h"
#include "kpr_utils.h"
#include "kpr_wireluts_sys.h"
#include "lutmaskkit/lutmaskkit.h"

namespace
{
using KPR::DETAIL::hpath;
using KPR::DETAIL::short_path;

constexpr const char *POST_FIT_WIRELUT =
    "Atom [ %s ] is not a PR wirelut but we assumed it should be. Please run the check on post-fit snapshots.";

// A null atom is no crossing, so is_dangling_oterm takes it as a use and returns before touching
// it.
bool is_crossing(const CDB_ATOM_NODE *atom)
{
    return atom != nullptr && (atom->is_blackbox() || atom->is_boundary_port());
}

// A recompilable child partition is an end point of its own: the signal counts as used there, and
// the search does not go inside. A blackbox without an instance name cannot be recognised as one.
bool is_pr_blackbox(const CDB_ATOM_NODE *atom)
{
    return atom->is_blackbox() && atom->get_instance_name() != nullptr &&
           KPR::ASSIGNMENTS::is_root_recompilable_partition(*atom->get_instance_name());
}

// Pads, registers, RAMs, DSPs and blackboxes end a search as real atoms. LUTs and boundary ports
// do not, so the searches walk on through them, wire LUTs included.
bool is_non_dangling_atom(const CDB_ATOM_NODE *atom)
{
    const int type = atom->get_atom_type();
    const bool real = type == CDB_ATOM_TYPE_IO_PAD || type == CDB_ATOM_TYPE_REGISTER || type == CDB_ATOM_TYPE_RAM ||
                      type == CDB_ATOM_TYPE_DSP || atom->is_blackbox();
    kpr_print_debug(MSG_D_LEVEL_4, real ? "\t\tAtom %s is not dangling with type %s." : "\t\tAtom %s is dangling with type %s.",
                    hpath(*atom).c_str(), cdb_atom_type_debug_string(type).c_str());
    return real;
}

// Selects the debug lines only; the result of is_constant_lut is the same for both values.
enum class CONSTANT_TRACE
{
    CONSTANT_DRIVEN, // says which constant, or neither
    FANIN,           // says only when constant
};

bool is_constant_lut(const CDB_ATOM_NODE *atom, CONSTANT_TRACE trace)
{
    if (atom->get_atom_type() != CDB_ATOM_TYPE_LUT)
    {
        return false;
    }
    CDB_LUTMASK mask;
    mask.set_value(6, atom->get_lut_mask());
    // A mask of all ones or all zeros gives the same output whatever the inputs are, so such a LUT
    // is a constant even with inputs connected.
    const bool constant = mask.is_vcc() || mask.is_gnd();
    if (trace == CONSTANT_TRACE::CONSTANT_DRIVEN)
    {
        kpr_print_debug(MSG_D_LEVEL_4,
                        mask.is_vcc()   ? "\t\tatom %s is VCC"
                        : mask.is_gnd() ? "\t\tatom %s is GND"
                                        : "\t\tatom %s is neither GND nor VCC",
                        hpath(*atom).c_str());
    }
    else if (constant)
    {
        kpr_print_debug(MSG_D_LEVEL_4, "\t\tatom %s is VCC/GND", hpath(*atom).c_str());
    }
    return constant;
}

// An output terminal whose signal, followed through partition crossings,
// reaches no atom, no recompilable child partition and no port of the top
// netlist. Terminals already examined are not examined again, so a wire
// loop through crossings reaches nothing.
bool is_dangling_oterm(const CDB_ATOM_OTERM *root)
{
    // Work list of terminals still to follow. The start is entered in seen as well, so a loop
    // leading back to it is not queued again.
    std::vector<const CDB_ATOM_OTERM *> pending{root};
    std::unordered_set<const CDB_ATOM_OTERM *> seen{root};
    while (!pending.empty())
    {
        const CDB_ATOM_OTERM *oterm = pending.back();
        pending.pop_back();
        for (const CDB_ATOM_ITERM *load : oterm->fanout(CDB_TRAVERSE::LOCAL))
        {
            const CDB_ATOM_NODE *atom = load->get_atom();
            // The order matters: is_pr_blackbox dereferences the atom, and a null one has already
            // been caught by the first half.
            if (!is_crossing(atom) || is_pr_blackbox(atom))
            {
                return false;
            }
            const CDB_ATOM_OTERM *beyond = cdb_hier_get_equivalent_oterm(load);
            if (beyond == nullptr)
            {
                // Nothing lies beyond this crossing. In a netlist without a parent blackbox, the
                // top one, that counts as a use; deeper down it is a dead end and the other loads
                // are still looked at.
                if (atom->get_parent_netlist()->get_parent_blackbox() == nullptr)
                {
                    return false;
                }
            }
            else if (seen.insert(beyond).second)
            {
                pending.push_back(beyond);
            }
        }
    }
    return true;
}

// An input is followed inwards from the port's own output terminal, an output outwards from the
// matching pin on the parent side. A port without that terminal is not reported, since there is no
// signal to follow.
bool is_dangling_pr_port(const CDB_ATOM_BOUNDARY_PORT &bp)
{
    if (bp.is_input())
    {
        const CDB_ATOM_OTERM *oterm = bp.get_first_valid_oterm();
        return oterm != nullptr && is_dangling_oterm(oterm);
    }
    const CDB_ATOM_OTERM *pin = cdb_hier_get_equivalent_oterm(bp.get_inner_iterm());
    return pin != nullptr && is_dangling_oterm(pin);
}

// Depth-first over LOCAL fan-outs: no atom reached from start is a real use
// of the signal.
bool is_start_of_dangling_atom_graph(const CDB_ATOM_NODE *start)
{
    // Unlike is_dangling_oterm this does not cross into other netlists: a blackbox already counts
    // as a real use, and a boundary port is just another atom to pass.
    std::vector<const CDB_ATOM_NODE *> stack{start};
    std::unordered_set<const CDB_ATOM_NODE *> visited;
    while (!stack.empty())
    {
        const CDB_ATOM_NODE *atom = stack.back();
        stack.pop_back();
        kpr_print_debug(MSG_D_LEVEL_4, "\tChecking atom %s", hpath(*atom).c_str());
        // Atoms are marked when popped, not when pushed, so one atom can be on the stack twice. If
        // A drives two inputs of B, B is pushed twice and the second copy is dropped here.
        if (visited.count(atom) != 0)
        {
            kpr_print_debug(MSG_D_LEVEL_4, "\t\tAtom %s was already visited", hpath(*atom).c_str());
            continue;
        }
        visited.insert(atom);
        if (is_non_dangling_atom(atom))
        {
            return false;
        }
        for (const CDB_ATOM_OTERM *oterm : atom->oterms())
        {
            for (const CDB_ATOM_ITERM *load : oterm->fanout(CDB_TRAVERSE::LOCAL))
            {
                if (visited.count(load->get_atom()) == 0)
                {
                    stack.push_back(load->get_atom());
                }
            }
        }
    }
    return true;
}

// Upstream along first inputs: reaches a constant or nothing before any real
// atom. A loop reaches nothing.
bool has_dangling_fanin(const CDB_ATOM_NODE *start)
{
    kpr_print_debug(MSG_D_LEVEL_3, "\tChecking if atom %s has a dangling fanin.", hpath(*start).c_str());
    std::unordered_set<const CDB_ATOM_NODE *> passed;
    // The walk ends on a missing source or on an atom met before; both fall through to the final
    // true.
    for (const CDB_ATOM_NODE *atom = start; atom != nullptr && passed.insert(atom).second;)
    {
        // Asked before the constant test, so a register or blackbox ends the walk with false
        // whatever feeds it.
        if (is_non_dangling_atom(atom))
        {
            return false;
        }
        if (is_constant_lut(atom, CONSTANT_TRACE::FANIN))
        {
            return true;
        }
        // A further input of the atom is not looked at. An atom without a valid input has nothing
        // driving it, which counts as dangling.
        const CDB_ATOM_ITERM *iterm = atom->get_first_valid_iterm();
        if (iterm == nullptr)
        {
            return true;
        }
        const CDB_ATOM_OTERM *source = iterm->get_source(CDB_TRAVERSE::LOCAL);
        atom = source == nullptr ? nullptr : source->get_atom();
    }
    return true;
}

// Looks at the parent side of an input port: from the port's inner terminal to the matching pin,
// and from there to its driver. An unmatched pin or a missing driver gives false, so an undriven
// port is not taken for a constant one.
bool is_pr_input_port_driven_by_constant(const CDB_ATOM_BOUNDARY_PORT *bp)
{
    if (!(bp != nullptr))
    {
        MSG_INTERNAL_ERROR::report("bp != nullptr", "KPR", __FILE__, __LINE__);
    }
    kpr_print_debug(MSG_D_LEVEL_4, "\tChecking if port %s is driven by constant", short_path(*bp).c_str());
    const CDB_ATOM_OTERM *port_oterm = bp->get_inner_oterm();
    if (!(port_oterm != nullptr))
    {
        MSG_INTERNAL_ERROR::report("port_oterm != nullptr", "KPR", __FILE__, __LINE__);
    }
    const CDB_ATOM_ITERM *pin = cdb_hier_get_equivalent_iterm(port_oterm);
    if (pin == nullptr)
    {
        return false;
    }
    // FLATTEN, where the other searches use LOCAL, so that a constant LUT on another level of the
    // hierarchy is found as the driver.
    const CDB_ATOM_OTERM *source = pin->get_source(CDB_TRAVERSE::FLATTEN);
    if (source == nullptr)
    {
        kpr_print_debug(MSG_D_LEVEL_4, "Cannot find fanin of input port %s", hpath(*bp).c_str());
        return false;
    }
    const CDB_ATOM_NODE *atom = source->get_atom();
    if (!(atom != nullptr))
    {
        MSG_INTERNAL_ERROR::report("atom != nullptr", "KPR", __FILE__, __LINE__);
    }
    return is_constant_lut(atom, CONSTANT_TRACE::FANIN);
}

bool is_lut_atom(const CDB_ATOM_NODE *atom)
{
    kpr_print_debug(MSG_D_LEVEL_4, "\t\tAtom basic type of %s is %s", hpath(*atom).c_str(),
                    cdb_atom_type_debug_string(atom->get_atom_type()).c_str());
    return atom->get_atom_type() == CDB_ATOM_TYPE_LUT;
}

// A LUT is combinational. Behind a blackbox or a boundary port no register can be seen from this
// netlist, so these count as unregistered too; registers, RAMs, DSPs and pads do not.
bool is_unregistered_neighbour(const CDB_ATOM_NODE *atom)
{
    return is_lut_atom(atom) || atom->is_blackbox() || atom->is_boundary_port();
}

void require_pr_wirelut(const CDB_ATOM_NODE *atom)
{
    // Either direction will do, as the callers serve input and output ports alike.
    if (!KPR::WIRELUTS::is_pr_input_wirelut(atom) && !KPR::WIRELUTS::is_pr_output_wirelut(atom))
    {
        MSG_INTERNAL_ERROR::report_varg("KPR", __FILE__, __LINE__, POST_FIT_WIRELUT, short_path(*atom).c_str());
    }
}

// Judges the atom driving oterm. With through_wirelut set, it first steps back over the wire LUT:
// the wire LUT is itself a LUT, so judging it directly would make the port look unregistered
// whatever lies behind it. With register, wire LUT, port in a row, the register is judged and the
// answer is false.
bool is_unregistered_fanin(const CDB_ATOM_OTERM *oterm, bool through_wirelut)
{
    if (!(oterm != nullptr))
    {
        MSG_INTERNAL_ERROR::report("oterm != nullptr", "KPR", __FILE__, __LINE__);
    }
    const CDB_ATOM_NODE *atom = oterm->get_atom();
    if (!(atom != nullptr))
    {
        MSG_INTERNAL_ERROR::report("atom != nullptr", "KPR", __FILE__, __LINE__);
    }
    kpr_print_debug(MSG_D_LEVEL_4, "\tChecking atom %s as a fanin", hpath(*atom).c_str());
    if (through_wirelut)
    {
        require_pr_wirelut(atom);
        const CDB_ATOM_ITERM *iterm = CUT_LCELL_UTIL::get_wire_lut_iterm(atom);
        // A broken chain behind the wire LUT is no finding: without an input or a source there is
        // no neighbour to call unregistered.
        if (iterm == nullptr)
        {
            kpr_print_debug(MSG_D_LEVEL_4, "\tWirelut's iterm is null when checking fanin of %s", hpath(*atom).c_str());
            return false;
        }
        const CDB_ATOM_OTERM *source = iterm->get_source(CDB_TRAVERSE::LOCAL);
        if (source == nullptr)
        {
            kpr_print_debug(MSG_D_LEVEL_4, "\tCannot find the fanin oterm of wirelut %s", hpath(*atom).c_str());
            return false;
        }
        const CDB_ATOM_NODE *prev_atom = source->get_atom();
        if (!(prev_atom != nullptr))
        {
            MSG_INTERNAL_ERROR::report("prev_atom != nullptr", "KPR", __FILE__, __LINE__);
        }
        atom = prev_atom;
    }
    return is_unregistered_neighbour(atom);
}

// The counterpart of is_unregistered_fanin for a load. Here the wire LUT can drive several atoms,
// and one unregistered atom among them is enough.
bool is_unregistered_fanout(const CDB_ATOM_ITERM *iterm, bool through_wirelut)
{
    if (!(iterm != nullptr))
    {
        MSG_INTERNAL_ERROR::report("iterm != nullptr", "KPR", __FILE__, __LINE__);
    }
    const CDB_ATOM_NODE *atom = iterm->get_atom();
    if (!(atom != nullptr))
    {
        MSG_INTERNAL_ERROR::report("atom != nullptr", "KPR", __FILE__, __LINE__);
    }
    kpr_print_debug(MSG_D_LEVEL_4, "\tChecking atom %s as a fanout", hpath(*atom).c_str());
    if (!through_wirelut)
    {
        return is_unregistered_neighbour(atom);
    }
    require_pr_wirelut(atom);
    const CDB_ATOM_OTERM *oterm = atom->get_first_valid_oterm();
    if (oterm == nullptr)
    {
        kpr_print_debug(MSG_D_LEVEL_4, "\tCannot find oterm of wirelut %s", hpath(*atom).c_str());
        return false;
    }
    for (const CDB_ATOM_ITERM *load : oterm->fanout(CDB_TRAVERSE::LOCAL))
    {
        // Passing false judges the load itself, so the recursion goes one level deep and exactly
        // one wire LUT is skipped.
        if (is_unregistered_fanout(load, false))
        {
            return true;
        }
    }
    return false;
}

// True at the first non-global boundary port that lacks a wire LUT on the side named by in_parent.
// Ports with a global source are passed over, as they get none.
bool netlist_misses_wireluts(const CDB_ATOM_NETLIST &netlist, bool in_parent)
{
    for (const CDB_ATOM_NODE *atom : netlist.nodes(CDB_TRAVERSE::LOCAL))
    {
        const CDB_ATOM_BOUNDARY_PORT *bp = atom->as_boundary_port();
        if (bp != nullptr && !KPR::UTILS::has_global_source(bp) &&
            KPR::UTILS::has_no_pre_existing_wirelut(bp, in_parent))
        {
            return true;
        }
    }
    return false;
}
} // namespace

namespace KPR::DETAIL
{
// The caller supplies the text for the failed root test, so the internal error quotes the
// condition as that caller states it. A name space without a root fails the same test.
void require_pr_netlist(const CDB_ATOM_NETLIST &netlist, const char *root_expression)
{
    const HDB_NAMESPACE *nspace = netlist.get_namespace();
    if (!(nspace != nullptr))
    {
        MSG_INTERNAL_ERROR::report("nspace != nullptr", "KPR", __FILE__, __LINE__);
    }
    if (nspace->get_root() == nullptr || !KPR::ASSIGNMENTS::is_root_recompilable_partition(*nspace->get_root()))
    {
        MSG_INTERNAL_ERROR::report(root_expression, "KPR", __FILE__, __LINE__);
    }
}

// True if either side of the port meets an unregistered neighbour. The parent side is tried first
// and settles the answer if it hits.
bool is_unregistered_pr_input_port(const CDB_ATOM_BOUNDARY_PORT *bp)
{
    kpr_print_debug(MSG_D_LEVEL_3, "%s", "");
    kpr_print_debug(MSG_D_LEVEL_3, "Checking if input boundary port %s is unregistered ...", short_path(*bp).c_str());
    const KPR::WIRELUTS::WIRELUT_INFO info(*bp, false);
    // Ports that expect no wire LUT, such as clock inputs, leave early; the fan-out check further
    // down would raise an internal error on them.
    if (!info.is_wirelut_expected())
    {
        return false;
    }
    const CDB_ATOM_OTERM *port_oterm = bp->get_inner_oterm();
    if (!(port_oterm != nullptr))
    {
        MSG_INTERNAL_ERROR::report("port_oterm != nullptr", "KPR", __FILE__, __LINE__);
    }
    const CDB_ATOM_ITERM *pin = cdb_hier_get_equivalent_iterm(port_oterm);
    // The null test has to come first, since is_global is called on the pin. Ports driven by a
    // constant are left out, although a constant LUT would otherwise pass for an unregistered
    // source.
    if (pin == nullptr || pin->is_global() || is_pr_input_port_driven_by_constant(bp))
    {
        return false;
    }
    const CDB_ATOM_OTERM *source = pin->get_source(CDB_TRAVERSE::LOCAL);
    // The wire LUT sits inside the partition, so outside the source is judged directly, while
    // inside the loads are judged through the wire LUT.
    if (source != nullptr && is_unregistered_fanin(source, false))
    {
        return true;
    }
    for (const CDB_ATOM_ITERM *load : port_oterm->fanout(CDB_TRAVERSE::LOCAL))
    {
        if (is_unregistered_fanout(load, true))
        {
            return true;
        }
    }
    return false;
}

// The input check mirrored: the wire LUT now lies on the source side, so the inner source is
// judged through it and the outer loads directly. Here there is no exemption for global or
// constant signals.
bool is_unregistered_pr_output_port(const CDB_ATOM_BOUNDARY_PORT *bp)
{
    kpr_print_debug(MSG_D_LEVEL_3, "%s", "");
    kpr_print_debug(MSG_D_LEVEL_3, "Checking if output boundary port %s is unregistered ...", short_path(*bp).c_str());
    const CDB_ATOM_ITERM *port_iterm = bp->get_inner_iterm();
    if (!(port_iterm != nullptr))
    {
        MSG_INTERNAL_ERROR::report("port_iterm != nullptr", "KPR", __FILE__, __LINE__);
    }
    const CDB_ATOM_OTERM *source = port_iterm->get_source(CDB_TRAVERSE::LOCAL);
    const CDB_ATOM_OTERM *pin = cdb_hier_get_equivalent_oterm(port_iterm);
    if (source != nullptr && is_unregistered_fanin(source, true))
    {
        return true;
    }
    // Tested only after the inner side, so an output without a matching pin outside can still be
    // reported for its source.
    if (pin == nullptr)
    {
        return false;
    }
    for (const CDB_ATOM_ITERM *load : pin->fanout(CDB_TRAVERSE::LOCAL))
    {
        if (is_unregistered_fanout(load, false))
        {
            return true;
        }
    }
    return false;
}
} // namespace KPR::DETAIL

namespace KPR::CHECKS
{
// Returns false if a netlist lacks wire LUTs that can no longer be added in the child partition,
// and posts one message for each such netlist. An empty list gives true.
bool verify_wireluts_inserted_properly_for_pr_cots_fusa(
    const std::vector<std::reference_wrapper<const CDB_ATOM_NETLIST>> &netlists)
{
    bool result = true;
    for (const CDB_ATOM_NETLIST &netlist : netlists)
    {
        const std::optional<KPR::UTILS::INSERT_WIRELUT_REQ> req = KPR::UTILS::get_insert_wl_in_parent_partition(netlist);
        // The order matters: req is read only once it is known to hold a value, and the walk over
        // the ports comes last, for the netlists that need it.
        if (!req || req->can_insert_in_child || !netlist_misses_wireluts(netlist, req->insert_in_parent))
        {
            continue;
        }
        const HDB_INSTANCE_NAME *iname = netlist.get_instance_name();
        MSG_E *msg = new_EKPR_PRESERVED_PR_COTS_FUSA_PARTITION_MISSING_WIRELUT(
            KPR::ASSIGNMENTS::get_recompilable_partition_type(*netlist.get_namespace()),
            iname != nullptr ? iname->get_short_hpath(HDB_HPATH_FORMAT_SHORT) : std::string());
        msg->set_report(nullptr);
        msg->post();
        delete msg;
        // The loop goes on after a failure, so one run reports all the netlists concerned.
        result = false;
    }
    return result;
}

std::vector<const CDB_ATOM_BOUNDARY_PORT *> get_dangling_pr_ports(const CDB_ATOM_NETLIST &netlist)
{
    // A netlist that is not the root of a recompilable partition is an internal error here and not
    // an empty result.
    KPR::DETAIL::require_pr_netlist(netlist, "ASSIGNMENTS::is_root_recompilable_partition(*nspace->get_root())");
    return KPR::DETAIL::ports_where(netlist, [](const CDB_ATOM_BOUNDARY_PORT &bp) { return is_dangling_pr_port(bp); });
}

// A port is reported when two things hold: the atom behind its wire LUT is a constant LUT, and a
// load outside leads to a real atom. A constant that nobody uses is not reported.
bool is_constant_driven_pr_output_port(const CDB_ATOM_BOUNDARY_PORT *bp)
{
    if (!(bp != nullptr && bp->is_output()))
    {
        MSG_INTERNAL_ERROR::report("bp != nullptr && bp->is_output()", "KPR", __FILE__, __LINE__);
    }
    kpr_print_debug(MSG_D_LEVEL_3, "%s", "");
    kpr_print_debug(MSG_D_LEVEL_3, "Checking if output boundary port %s is driven by constant ...",
                    short_path(*bp).c_str());
    const CDB_ATOM_ITERM *bp_iterm = bp->get_inner_iterm();
    if (!(bp_iterm != nullptr))
    {
        MSG_INTERNAL_ERROR::report("bp_iterm != nullptr", "KPR", __FILE__, __LINE__);
    }
    // The walk goes from port to wire LUT to driver. A gap in it is an internal error, where
    // is_unregistered_fanin would simply answer false.
    const CDB_ATOM_OTERM *wirelut_oterm = bp_iterm->get_source(CDB_TRAVERSE::LOCAL);
    const CDB_ATOM_NODE *output_wirelut = wirelut_oterm == nullptr ? nullptr : wirelut_oterm->get_atom();
    if (!(output_wirelut != nullptr))
    {
        MSG_INTERNAL_ERROR::report("output_wirelut != nullptr", "KPR", __FILE__, __LINE__);
    }
    const CDB_ATOM_OTERM *pin = cdb_hier_get_equivalent_oterm(bp_iterm);
    if (!KPR::WIRELUTS::is_pr_output_wirelut(output_wirelut))
    {
        MSG_INTERNAL_ERROR::report_varg("KPR", __FILE__, __LINE__,
                                        "Atom [ %s ] is not a PR output wirelut but we assumed it should be. Please "
                                        "run the check on post-fit snapshots.",
                                        short_path(*output_wirelut).c_str());
    }
    const CDB_ATOM_ITERM *wirelut_iterm = CUT_LCELL_UTIL::get_wire_lut_iterm(output_wirelut);
    if (wirelut_iterm == nullptr)
    {
        MSG_INTERNAL_ERROR::report_varg("KPR", __FILE__, __LINE__, "The iterm of wirelut %s is null.",
                                        short_path(*output_wirelut).c_str());
    }
    const CDB_ATOM_OTERM *fanin = wirelut_iterm->get_source(CDB_TRAVERSE::LOCAL);
    if (fanin == nullptr)
    {
        MSG_INTERNAL_ERROR::report_varg("KPR", __FILE__, __LINE__, "The fanin of wirelut %s is null.",
                                        short_path(*output_wirelut).c_str());
    }
    const CDB_ATOM_NODE *driver = fanin->get_atom();
    if (driver == nullptr)
    {
        MSG_INTERNAL_ERROR::report_varg("KPR", __FILE__, __LINE__, "Cannot find the atom driving wirelut %s.",
                                        short_path(*output_wirelut).c_str());
    }
    // Without a matching pin there are no outside loads to ask, so the port is not reported even
    // if its driver is constant.
    if (is_constant_lut(driver, CONSTANT_TRACE::CONSTANT_DRIVEN) && pin != nullptr)
    {
        for (const CDB_ATOM_ITERM *load : pin->fanout(CDB_TRAVERSE::LOCAL))
        {
            const CDB_ATOM_NODE *fanout_atom = load->get_atom();
            if (!(fanout_atom != nullptr))
            {
                MSG_INTERNAL_ERROR::report("fanout_atom != nullptr", "KPR", __FILE__, __LINE__);
            }
            kpr_print_debug(MSG_D_LEVEL_4, "\tChecking if atom %s starts a dangling atom tree",
                            hpath(*fanout_atom).c_str());
            // One live load is enough. With a load that ends in an unconnected LUT and another
            // that reaches a register, the port is reported.
            if (!is_start_of_dangling_atom_graph(fanout_atom))
            {
                kpr_print_debug(MSG_D_LEVEL_2, "Found output port %s driven by constant", short_path(*bp).c_str());
                return true;
            }
        }
    }
    kpr_print_debug(MSG_D_LEVEL_4, "Output port %s is not driven by constant", short_path(*bp).c_str());
    return false;
}

// Reports an input that has a real driver outside but leads to no real atom inside. Both halves
// are needed: a port undriven and unused at once is not a violation.
bool is_dangling_pr_input_port_for_drc(const CDB_ATOM_BOUNDARY_PORT *bp)
{
    if (!(bp != nullptr && bp->is_input()))
    {
        MSG_INTERNAL_ERROR::report("bp != nullptr && bp->is_input()", "KPR", __FILE__, __LINE__);
    }
    kpr_print_debug(MSG_D_LEVEL_3, "%s", "");
    kpr_print_debug(MSG_D_LEVEL_3, "Checking if input boundary port %s is dangling ...", short_path(*bp).c_str());
    const KPR::WIRELUTS::WIRELUT_INFO info(*bp, false);
    if (!info.is_wirelut_expected())
    {
        kpr_print_debug(MSG_D_LEVEL_3, "\tPort %s is a Clock input, skip the checking", short_path(*bp).c_str());
        return false;
    }
    const CDB_ATOM_OTERM *bp_oterm = bp->get_inner_oterm();
    if (!(bp_oterm != nullptr))
    {
        MSG_INTERNAL_ERROR::report("bp_oterm != nullptr", "KPR", __FILE__, __LINE__);
    }
    // With exactly one fan-out, the first load taken below is known to be the input wire LUT, and
    // no other branch can be missed.
    if (bp_oterm->get_number_of_local_fanouts() != 1)
    {
        MSG_INTERNAL_ERROR::report_varg("KPR", __FILE__, __LINE__,
                                        "Input port %s should only connect to a single fanout which is the input "
                                        "wirelut.",
                                        short_path(*bp).c_str());
    }
    const CDB_ATOM_NODE *wirelut = bp_oterm->get_first_fanout(CDB_TRAVERSE::LOCAL)->get_atom();
    if (!KPR::WIRELUTS::is_pr_input_wirelut(wirelut))
    {
        MSG_INTERNAL_ERROR::report_varg("KPR", __FILE__, __LINE__, POST_FIT_WIRELUT, short_path(*wirelut).c_str());
    }
    // The wire LUT is a LUT and so no real use itself; the search goes on to what it drives.
    if (!is_start_of_dangling_atom_graph(wirelut))
    {
        kpr_print_debug(MSG_D_LEVEL_3, "\tis_start_of_dangling_atom_graph returns false");
        return false;
    }
    kpr_print_debug(MSG_D_LEVEL_3, "\tis_start_of_dangling_atom_graph returns true");
    const CDB_ATOM_ITERM *pin = cdb_hier_get_equivalent_iterm(bp_oterm);
    // A missing pin, a global pin or a missing source leaves no driver to examine, so the port is
    // passed over.
    if (pin == nullptr || pin->is_global())
    {
        return false;
    }
    const CDB_ATOM_OTERM *source = pin->get_source(CDB_TRAVERSE::LOCAL);
    if (source == nullptr || source->get_atom() == nullptr)
    {
        return false;
    }
    // If the driver goes back to a constant or to nothing, no signal is lost. A register outside
    // feeding a port whose wire LUT drives nothing gets past this test and is the violation.
    if (has_dangling_fanin(source->get_atom()))
    {
        return false;
    }
    kpr_print_debug(MSG_D_LEVEL_3, "\t\tAtom %s has a non-dangling fanin - found a violation.",
                    hpath(*source->get_atom()).c_str());
    return true;
}
} // namespace KPR::CHECKS
