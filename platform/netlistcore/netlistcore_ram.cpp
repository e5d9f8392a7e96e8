// Memory facts of the atom netlist.
#include "netlistcore/netlistcore_ram.h"

#include "netlistcore/netlistcore.h"

bool cdb_is_ram_atom(const CDB_ATOM_NODE *atom)
{
    return atom != nullptr && atom->is_ram_block() && !atom->is_lutram();
}

// Counts the earlier terminals of the same port type: with port types 41, 42, 41 in order, the
// third terminal gets index 1.
int cdb_get_literal_index(const CDB_ATOM_OTERM *oterm)
{
    if (oterm == nullptr)
        return -1;
    int index = 0;
    for (const CDB_ATOM_OTERM *o : oterm->get_atom()->oterms())
    {
        // Tested before counting, so the terminal does not count itself.
        if (o == oterm)
            return index;
        if (o->get_port_type() == oterm->get_port_type())
            ++index;
    }
    // Reached only when the atom does not list the terminal.
    return -1;
}

std::string cdb_ram_slice_trait(int oterm_slot)
{
    return "ram:slice:" + std::to_string(oterm_slot);
}

std::string cdb_ram_mode_trait(int port)
{
    return "ram:mode:" + std::to_string(port);
}
