/*
 * Checks an atom netlist for repeated names, repeated output ports and LUTs with too many inputs,
 * and keeps a table from atoms to their user pin names. The checks treat a null netlist as legal.
 * Name and LUT failures are posted as messages through one helper, while the output port check
 * only returns its result. The LUT check takes its message limit from the caller, for which the
 * limit lookup gives a value.
 */
#include "atomutils/atomutils_checks.h"

#include <map>
#include <set>

#include "atomutils/atomutils_report.h"
#include "instancetree/instancetree.h"
#include "noticeboard/noticeboard.h"

namespace
{
constexpr int DRC_DETAIL_LIMIT_VARIABLE = 1455;
constexpr int DEFAULT_DRC_DETAIL_LIMIT = 100;

// The keys are atom addresses and the table does not own the atoms or names, so entries have to be
// removed before their atoms go away.
std::map<const CDB_ATOM_NODE *, HDB_INSTANCE_NAME *> &user_pins()
{
    static std::map<const CDB_ATOM_NODE *, HDB_INSTANCE_NAME *> pins;
    return pins;
}

// Takes over msg and deletes it after posting, so callers pass a fresh object and do not use it
// again.
void post(MSG_POST *msg, uint32_t id, const char *tmpl, const std::string &a, const std::string &b = std::string())
{
    msg->set_id(id);
    msg->fill_args(tmpl, a.c_str(), b.c_str());
    msg->post();
    delete msg;
}
} // namespace

HDB_INSTANCE_NAME *CUT_ATOM_IO::get_user_pin_iname(const CDB_ATOM_NODE *atom)
{
    auto it = user_pins().find(atom);
    return it == user_pins().end() ? nullptr : it->second;
}

void CUT_ATOM_IO::set_user_pin_iname(const CDB_ATOM_NODE *atom, HDB_INSTANCE_NAME *iname)
{
    if (iname == nullptr)
        user_pins().erase(atom);
    else
        user_pins()[atom] = iname;
}

void CUT_ATOM_IO::clear_user_pin_inames()
{
    user_pins().clear();
}

void CUT_UTIL::create_duplicate_atom_names(CMP_FACADE *, CDB_ATOM_NETLIST *netlist)
{
    // The line below takes the front atom, which needs at least one.
    if (netlist == nullptr || netlist->empty())
        return;
    const std::string name(netlist->raw_nodes().front()->get_name());
    netlist->add_atom(name);
}

bool CUT_UTIL::check_duplicate_atom_names(const CDB_ATOM_NETLIST *netlist)
{
    if (netlist == nullptr)
        return true;
    std::set<std::string> seen;
    std::set<std::string> reported;
    bool ok = true;
    for (const CDB_ATOM_NODE *atom : netlist->raw_nodes())
    {
        // Gives one message per name. With three atoms called x, the first enters seen, the second
        // enters reported and is posted, and the third fails both inserts and is skipped.
        if (seen.emplace(atom->get_name()).second || !reported.emplace(atom->get_name()).second)
            continue;
        ok = false;
        post(new MSG_E(), ECUT_DUPLICATE_ATOM_NAME, "Atom name \"%1!s!\" is used by more than one atom/ECUT_DUPLICATE_ATOM_NAME",
             std::string(atom->get_name()));
    }
    return ok;
}

bool CUT_UTIL::check_duplicate_oterm_names(const CDB_ATOM_NETLIST *netlist)
{
    if (netlist == nullptr)
        return true;
    for (const CDB_ATOM_NODE *atom : netlist->raw_nodes())
    {
        // The set is made anew for each atom, so two atoms may use the same port type and index.
        std::set<std::pair<int, int>> ports;
        for (const CDB_ATOM_OTERM *oterm : atom->oterms())
        {
            if (!ports.insert({oterm->get_port_type(), oterm->get_index()}).second)
                return false;
        }
    }
    return true;
}

int cut_get_drc_detail_message_limit_from_global_namespace(const HDB_NAMESPACE *name_space)
{
    if (name_space == nullptr)
        return DEFAULT_DRC_DETAIL_LIMIT;
    const HDB_OPTION *option = name_space->find_single_option(DRC_DETAIL_LIMIT_VARIABLE);
    if (option == nullptr)
        return DEFAULT_DRC_DETAIL_LIMIT;
    try
    {
        // stoi throws on text without a leading number or out of int range, and the default then
        // applies; "25x" still reads as 25.
        return std::stoi(option->get_string_value());
    }
    catch (const std::exception &)
    {
        return DEFAULT_DRC_DETAIL_LIMIT;
    }
}

bool cut_legality_check_atom_netlist(DEV_FAMILY_ENUM, int detail_limit, const CDB_ATOM_NETLIST *netlist, bool *out,
                                     bool, bool)
{
    int illegal = 0;
    if (netlist != nullptr)
    {
        for (const CDB_ATOM_NODE *atom : netlist->raw_nodes())
        {
            const int inputs = static_cast<int>(atom->iterms().size());
            if (!atom->is_lut() || inputs <= CUT_LUT_MAX_INPUTS)
                continue;
            // The count goes up for every offender, also past the limit. With a limit of 2 and 5
            // illegal LUTs, two errors are posted and the warning below reports 3 more.
            if (illegal++ < detail_limit)
            {
                post(new MSG_E(), ECUT_ILLEGAL_LUT_INPUTS,
                     "LUT atom \"%1!s!\" has %2!s! inputs; at most 6 are legal/ECUT_ILLEGAL_LUT_INPUTS",
                     std::string(atom->get_name()), std::to_string(inputs));
            }
        }
    }
    if (illegal > detail_limit)
    {
        post(new MSG_W(), WCUT_LEGALITY_DETAILS_SUPPRESSED,
             "%1!s! further illegal atoms are not listed/WCUT_LEGALITY_DETAILS_SUPPRESSED",
             std::to_string(illegal - detail_limit));
    }
    // out is the opposite of the return value: true means something was illegal.
    if (out != nullptr)
        *out = illegal > 0;
    return illegal == 0;
}
