// The clock delay control panel: each clock delay control atom with the pin
// that feeds it, its location and its delay-chain setting.
#include <memory>

#include "atomutils/atomutils_report.h"
#include "cellaccess/cellaccess.h"
#include "cellaccess/cellaccess_pll.h"
#include "instancetree/instancetree.h"
#include "netlistcore/netlistcore.h"
#include "netlistcore/netlistcore_io.h"
#include "netlistcore/netlistcore_pll.h"
#include "rpt_atom_iterator_sys.h"
#include "rpt_collector.h"
#include "rpt_common.h"
#include "rpt_pll_text.h"

namespace
{
// The atom's name: its preferred output terminal's instance name, else its
// own; an atom that a stored netlist left without one (a file can) shows
// its atom name rather than ending the report.
std::string atom_name(const CDB_ATOM_NODE *atom)
{
    // Both the terminal and its instance name are tested, because a terminal may exist without a
    // name. A terminal with no name falls through to the atom's instance name, and only when that
    // is null too is get_name used.
    const CDB_ATOM_OTERM *oterm = atom->get_preferred_oterm();
    const HDB_INSTANCE_NAME *iname = oterm != nullptr && oterm->get_instance_name() != nullptr
                                         ? oterm->get_instance_name()
                                         : atom->get_instance_name();
    return iname != nullptr ? iname->get_short_hpath(HDB_HPATH_FORMAT_SHORT) : std::string(atom->get_name());
}

// Walks backwards from the atom's clock input to the terminal that drives it and on to that
// terminal's atom, which has to be a pin. Each step is checked before the next one uses its
// result, so the order of the checks matters.
std::string source_io_name(const CDB_ATOM_NODE *atom)
{
    const CDB_ATOM_ITERM *iterm = atom->get_input_term_by_type(CDB_PORT_CLK_DELAY_CTRL_IN, 0);
    // An input tied to VCC or GND has no pin behind it to name, so it fails here along with a
    // missing or unconnected one.
    RPT_CHECK(iterm != nullptr && iterm->is_connected() && !iterm->is_tied_to_vcc() && !iterm->is_tied_to_gnd(),
              "::cdb_is_connected(iterm) && !iterm->is_vcc_or_gnd()");
    const CDB_ATOM_OTERM *src_oterm = iterm->get_source(CDB_TRAVERSE::FLATTEN);
    RPT_CHECK(::cdb_is_connected(src_oterm, CDB_TRAVERSE::FLATTEN), "::cdb_is_connected(src_oterm)");
    const CDB_ATOM_NODE *src_atom = src_oterm->get_atom();
    RPT_CHECK((src_atom != 0) && src_atom->is_pin(), "(src_atom != 0) && src_atom->is_pin()");
    return atom_name(src_atom);
}
} // namespace

// The four titles must stay in the order in which collect_clk_delay_ctrl fills its cells: name,
// source, location, setting. Assigning the list replaces whatever the vector held.
void RPT_COLLECTOR::make_clk_delay_ctrl_header(std::vector<std::string> &header) const
{
    header = {RDB_TBLE_HDR_NAME, RDB_TBLHDR_CLK_DELAY_CTRL_SOURCE_IO, RDB_TBLHDR_CLK_DELAY_CTRL_LOCATION,
              RDB_TBLHDR_CLK_DELAY_CTRL_DELAY_CHAIN_SETTING};
}

// Makes one pass over the flattened netlist, adding a row for each matching atom. Returns null
// when the design has none, and otherwise a table the caller owns.
RDB_OBJECT *RPT_COLLECTOR::collect_clk_delay_ctrl()
{
    rpt_debug_printf(2, "Entering CLK_DELAY_CTRL info collection");
    RPT_ASSERT(this->m_atom_netlist != NULL);
    std::unique_ptr<RDB_TABLE_OBJECT> table_object;
    for (auto it = m_atom_netlist->begin_node_list(CDB_TRAVERSE::FLATTEN),
              end = m_atom_netlist->end_node_list(CDB_TRAVERSE::FLATTEN);
         it != end; ++it)
    {
        const CDB_ATOM_NODE *atom = *it;
        RPT_ASSERT(atom != 0);
        if (!atom->is_clk_delay_ctrl())
            continue;
        // The table and its header are made at the first matching atom, so a design without one
        // never gets an empty panel.
        if (!table_object)
        {
            table_object.reset(rpt_new_table_object(RDB_CLK_DELAY_CTRL_TABLE_NAME));
            RPT_ASSERT(table_object != 0);
            std::vector<std::string> header;
            make_clk_delay_ctrl_header(header);
            table_object->add_row(rpt_make_string_row(header));
        }
        // The result of the read is not looked at; -1 marks a setting that was not filled in. If
        // the read leaves it alone the cell shows RPT_NOT_APPLICABLE, while a setting of 0 is a
        // real value and shows as 0.
        int setting = -1;
        cga_current_interface()->get_int_data(atom, CGA_INT_CLK_DELAY_CTRL_SETTING, setting);
        table_object->add_row(rpt_make_string_row({atom_name(atom), source_io_name(atom),
                                                   CUT_RPT_UTILITY::get_atom_location_name(atom, false, false),
                                                   setting == -1 ? RPT_NOT_APPLICABLE : std::to_string(setting)}));
    }
    return table_object.release();
}
