// Pin and global-signal queries: a pin's I/O standard and whether an atom
// drives a global clock network.
#include <unordered_set>
#include <vector>

#include "atomutils/atomutils.h"
#include "cellaccess/cellaccess.h"
#include "partnames/partnames_io.h"
#include "rpt_collector.h"
#include "rpt_common.h"

int rpt_get_pin_io_standard(const CDB_ATOM_NODE *atom)
{
    RPT_ASSERT(atom != NULL);
    RPT_ASSERT(atom->is_pin());
    KTL_ENUM_TYPE<DEV_IO_STANDARD_ENUM> standard;
    cga_current_interface()->get_enum_data(atom, CGA_ENUM_DATUM_IO_STANDARD, standard);
    return standard.get();
}

std::string rpt_get_pin_io_standard_name(const CDB_ATOM_NODE *atom)
{
    return dstr_get_user_string(static_cast<DEV_IO_STANDARD_ENUM>(rpt_get_pin_io_standard(atom)));
}

std::string rpt_atom_drives_global_text(const RPT_COLLECTOR *collector, const CDB_ATOM_NODE *atom)
{
    return rpt_atom_drives_global(collector, atom) ? RDB_YES : RDB_NO;
}

bool rpt_atom_drives_global(const RPT_COLLECTOR *collector, const CDB_ATOM_NODE *atom)
{
    if (atom == nullptr)
        return false;
    for (const CDB_ATOM_OTERM *oterm : atom->oterms())
    {
        if (rpt_oterm_reaches_global(collector, oterm))
            return true;
    }
    return false;
}

bool rpt_oterm_fans_out_to_global(const RPT_COLLECTOR *, const CDB_ATOM_OTERM *oterm)
{
    if (oterm == nullptr)
        return false;
    for (const CDB_ATOM_ITERM *iterm : oterm->fanout(CDB_TRAVERSE::FLATTEN))
    {
        if (iterm->is_global())
            return true;
    }
    return false;
}

// Router-created wires may form a loop in a broken design: the walk keeps a
// work list and visits each output terminal once, so a loop answers false
// instead of recursing without end. Whether some path reaches a global input
// does not depend on the visiting order, so loop-free answers are unchanged.
bool rpt_oterm_reaches_global(const RPT_COLLECTOR *collector, const CDB_ATOM_OTERM *start)
{
    if (start == nullptr)
        return false;
    std::vector<const CDB_ATOM_OTERM *> work{start};
    std::unordered_set<const CDB_ATOM_OTERM *> visited{start};
    while (!work.empty())
    {
        const CDB_ATOM_OTERM *oterm = work.back();
        work.pop_back();
        for (const CDB_ATOM_ITERM *iterm : oterm->fanout(CDB_TRAVERSE::FLATTEN))
        {
            if (iterm->is_global())
                return true;
            const CDB_ATOM_NODE *atom = iterm->get_atom();
            if (atom->is_clkbuf() && iterm->is_used_as(RPT_CLKBUF_INPUT_PORT_TYPE))
            {
                if (!CUT_CLKBUF_UTIL::does_clkbuf_use_clkselect(atom))
                {
                    const CDB_ATOM_OTERM *out = atom->get_output_term_by_type(RPT_CLKBUF_OUTPUT_PORT_TYPE, 0);
                    if (out != nullptr && rpt_oterm_fans_out_to_global(collector, out))
                        return true;
                }
            }
            else if (CUT_LCELL_UTIL::atom_is_router_created_wire(atom))
            {
                for (const CDB_ATOM_OTERM *wire_out : atom->oterms())
                {
                    if (visited.insert(wire_out).second)
                        work.push_back(wire_out);
                }
            }
        }
    }
    return false;
}
