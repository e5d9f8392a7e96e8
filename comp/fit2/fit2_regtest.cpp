// Regression-test mode: the harness's named test values are read and the
// fitter's results written back under the same names.
#include <algorithm>
#include <string>
#include <vector>

#include <tcl.h>

#include "cmp_facade.h"
#include "fit2_commands.h"
#include "fit2_env.h"
#include "fit2_msg.h"
#include "fit2_tcl.h"
#include "instancetree/instancetree.h"
#include "kcu_utility_sys.h"
#include "chipstate/chipstate.h"
#include "netlistcore/netlistcore.h"
#include "netlistcore/netlistcore_regs.h"
#include "settingsbook/settingsbook.h"
#include "trialharness/trialharness.h"
#include "workspacectl/workspacectl.h"

namespace
{
using fit2::k_module;
// Every value this file reads or writes is under this section.
constexpr const char *k_section = "General Section";
constexpr unsigned k_processing_flags = 4;

// The string starts empty, so a name for which the harness stores nothing reads as empty, which
// the callers treat as not requested.
std::string test_value(const char *name)
{
    std::string value;
    tst_get_value(k_section, name, value);
    return value;
}

// Null when the facade has no chip entry or the entry no netlist; both callers then stop without
// writing atom lines.
CDB_ATOM_NETLIST *netlist_of(CMP_FACADE *facade)
{
    CDB_CHIP_DB_ENTRY *chip = kcu_get_chip_entry(facade);
    return chip != nullptr ? chip->get_atom_netlist() : nullptr;
}

// Atoms in node-list order (black boxes with contents replaced by them).
std::vector<CDB_ATOM_NODE *> atoms_of(CDB_ATOM_NETLIST &netlist)
{
    return netlist.nodes(CDB_TRAVERSE::FLATTEN);
}

// Looks one option up at three levels: the revision section, each named atom and each named output
// terminal. All answers go back under CMP_LIST_OPTIONS, and the suffix tells the level: " CAPI"
// for the revision, " ATOM " plus the path for an atom.
void list_options(CMP_FACADE *facade)
{
    if (!tst_is_regtest_mode())
        return;
    const std::string name = test_value("CMP_LIST_OPTIONS");
    if (name.empty())
        return;
    const ACF_VARIABLE_TYPE_ENUM variable = acf_string_to_variable_type(name);
    fit2_debug_printf(MSG_D_LEVEL_2, "Listing all options for %s", name.c_str());
    // The requested name is echoed before it is checked, so an unknown option still leaves this
    // one value.
    tst_set_value(k_section, "CMP_LIST_OPTIONS", name);
    // A name that is no variable looks nothing up.
    if (variable == ACF_VARIABLE_TYPE_INVALID)
        return;
    MSG_ASSERT(k_module, facade != NULL);
    if (const HDB_OPTION *option =
            HDB_OPTION::get_option(facade->get_revision_section(), variable, true, k_processing_flags))
    {
        tst_set_value(k_section, "CMP_LIST_OPTIONS", option->get_string_value() + " CAPI");
    }
    CDB_ATOM_NETLIST *netlist = netlist_of(facade);
    if (netlist == nullptr)
        return;
    for (CDB_ATOM_NODE *atom : atoms_of(*netlist))
    {
        MSG_ASSERT(k_module, atom != 0);
        HDB_INSTANCE_NAME *iname = atom->get_instance_name();
        // Atoms without an instance name are passed over here, but their output terminals are
        // still visited below.
        if (iname != nullptr)
        {
            if (const HDB_OPTION *o = HDB_OPTION::get_option(iname, variable, true, k_processing_flags))
                tst_set_value(k_section, "CMP_LIST_OPTIONS", o->get_string_value() + " ATOM " + iname->get_short_hpath());
        }
        for (const CDB_ATOM_OTERM *oterm : atom->oterms())
        {
            HDB_INSTANCE_NAME *oname = oterm->get_instance_name();
            if (oname == nullptr)
                continue;
            if (const HDB_OPTION *o = HDB_OPTION::get_option(oname, variable, true, k_processing_flags))
            {
                tst_set_value(k_section, "CMP_LIST_OPTIONS",
                              o->get_string_value() + " ATOM OTERM" + oname->get_short_hpath());
            }
        }
    }
}

// A port that is not connected through an input terminal of this type counts as not external.
bool external_flag(const CDB_ATOM_NODE *atom, int port_type)
{
    const CDB_ATOM_ITERM *iterm = atom->get_input_term_by_type(port_type);
    return iterm != nullptr && (cdb_get_iterm_flags(iterm) & CDB_ITERM_FLAG_EXTERNAL) != 0;
}

// Writes one line per matching register, in the order of the given list. A register on u1 that
// powers up high and has an external clear but no external preset gives "Pin u1 has peripheral
// register; power-up HIGH; CLEAR".
void register_dump(const std::vector<CDB_ATOM_NODE *> &sorted, const char *name)
{
    // The comparison is exact: "on" or an empty value writes nothing.
    if (test_value(name) != "ON")
        return;
    for (const CDB_ATOM_NODE *atom : sorted)
    {
        MSG_ASSERT(k_module, atom != 0);
        // Any one of the three bits is enough, but the atom must be a register as well.
        if (!cdb_is_register(atom) || !(atom->test_bit(15) || atom->test_bit(14) || atom->test_bit(13)))
            continue;
        MSG_ASSERT(k_module, atom->get_instance_name() != 0);
        std::string line = "Pin " + atom->get_instance_name()->get_short_hpath() + " has peripheral register; power-up" +
                           (cdb_is_power_up_high(atom) ? " HIGH" : " LOW");
        if (external_flag(atom, CDB_REGISTER_PORT_CLEAR))
            line += "; CLEAR";
        if (external_flag(atom, CDB_REGISTER_PORT_PRESET))
            line += "; PRESET";
        tst_set_value(k_section, name, line);
    }
}

// Both register dumps share one sorted list, so their lines come in path order whatever order the
// netlist keeps its nodes in.
void dump_atoms(CMP_FACADE *facade)
{
    if (!tst_is_regtest_mode())
        return;
    MSG_ASSERT(k_module, facade != 0);
    CDB_ATOM_NETLIST *netlist = netlist_of(facade);
    if (netlist == nullptr)
        return;
    std::vector<CDB_ATOM_NODE *> sorted = atoms_of(*netlist);
    // The stable sort leaves atoms with equal paths in node-list order, which keeps the output
    // repeatable. The comparison reads the instance name of both atoms, so unlike the option
    // listing it needs every atom to have one.
    std::stable_sort(sorted.begin(), sorted.end(), [](const CDB_ATOM_NODE *lhs, const CDB_ATOM_NODE *rhs) {
        MSG_ASSERT(k_module, lhs != 0);
        MSG_ASSERT(k_module, rhs != 0);
        MSG_ASSERT(k_module, lhs->get_instance_name() != 0);
        MSG_ASSERT(k_module, rhs->get_instance_name() != 0);
        return lhs->get_instance_name()->get_short_hpath() < rhs->get_instance_name()->get_short_hpath();
    });
    register_dump(sorted, "CMP_PERIPH_REG");
    register_dump(sorted, "CMP_TDC_IO");
    if (test_value("CMP_TEST_NOTPUSH_FITTER") == "ON")
        tst_set_value(k_section, "CMP_TEST_NOTPUSH_FITTER", "Atom\t\tClear\t\tPreset\t\tAload\t\tClk_Enable");
}
} // namespace

// Checks run from the environment to the project to the active revision, and only then is the mode
// looked at. A missing project is therefore an error even outside regression-test mode, where the
// command otherwise succeeds and does nothing.
int fit2_tcl_fit_process_regtest_mode(void *, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    FIT2_PARSE_OR_RETURN(fit_process_regtest_mode, args);
    if (!FIT2_ENV::exists(interp))
        return TCL_ERROR;
    const std::shared_ptr<PJC_PROJECT> project = PJC_PROJECT::get_current_project();
    if (project == nullptr)
        return stcl_error_msg_impl(interp, "ERROR: You must open a project before you can use this command.");
    // With a project but no active revision the user is told which command selects one.
    if (project->get_active_revision() == nullptr)
    {
        return stcl_error_msg_impl(interp, "ERROR: Unable to find active revision. Specify an active revision name "
                                           "using \"set_current_revision <revision name>\".");
    }
    if (!tst_is_regtest_mode())
    {
        fit2_debug_printf(MSG_D_LEVEL_2, "Skipping regtest mode");
        return TCL_OK;
    }
    fit2_debug_printf(MSG_D_LEVEL_2, "Preparing to run regtest mode");
    // An environment whose first create_fitter_netlist was refused holds no
    // design to dump.
    CMP_FACADE *facade = FIT2_ENV::get(nullptr)->get_facade();
    if (facade == nullptr)
    {
        return stcl_error_msg_impl(
            interp, "ERROR: The fitter netlist has not been loaded. Run \"create_fitter_netlist\" to load it.");
    }
    // The option listing comes first and keeps netlist order; the atom dump sorts a list of its
    // own, so neither affects the other.
    list_options(facade);
    dump_atoms(facade);
    return TCL_OK;
}
